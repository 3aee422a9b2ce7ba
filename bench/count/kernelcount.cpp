// Runs the transform kernel N times on one windowed buffer, for instruction counts on each
// processor (tools/countkernel.sh): kernelcount N [wide]
#include "audio/oxfftkernel.h"

#include <cmath>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 0;
    std::vector<double> in(OxFFTKernel::Size);
    for (int i = 0; i < OxFFTKernel::Size; ++i)
        in[i] = std::sin(i * 0.01) * (0.5 - 0.5 * std::cos(2 * M_PI * i / OxFFTKernel::Size));
    OxFFTKernel kernel(argc > 2);
    std::vector<double> power(OxFFTKernel::Half);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        kernel.transform(in.data());
        kernel.power(power.data());
        sum += power[7];
    }
    return sum > 1e300 ? 1 : 0;
}
