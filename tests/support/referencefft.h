#pragma once

// The textbook recursive radix-2 transform, written out plainly: the reference the spectrum
// analysis is checked against, and the baseline the benchmark measures it against.

#include <cmath>
#include <complex>
#include <vector>

inline void referenceFFT(std::vector<std::complex<double>>& x)
{
    constexpr double Pi = 3.141592653589793;
    const size_t n = x.size();
    if (n <= 1)
        return;
    std::vector<std::complex<double>> even(n / 2), odd(n / 2);
    for (size_t i = 0; i < n / 2; ++i) {
        even[i] = x[2 * i];
        odd[i] = x[2 * i + 1];
    }
    referenceFFT(even);
    referenceFFT(odd);
    for (size_t k = 0; k < n / 2; ++k) {
        const double a = k * (-2 * Pi) / n;
        const std::complex<double> t = std::complex<double>(std::cos(a), std::sin(a)) * odd[k];
        x[k] = even[k] + t;
        x[k + n / 2] = even[k] - t;
    }
}
