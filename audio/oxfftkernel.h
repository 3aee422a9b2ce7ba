#pragma once

// The transform kernels behind the spectrum: the 4096-point real, forward, unnormalised
// transform of one windowed buffer, done as a 2048-point complex transform of its interleaved
// sample pairs (one radix-8 pass, four radix-4 passes) and a split step.
//
// What the kernels promise:
// - Input: 4096 doubles, the windowed samples in time order. Nothing is read past them.
// - The two-lane kernel (SSE2 on x86-64, NEON on 64-bit ARM, plain scalars elsewhere) is the one
//   every processor has; on x86 with AVX2 a four-lane kernel is chosen at run time. Both run the
//   same operations in the same order (no fused multiply-add), so their results are equal bit
//   for bit, and a Pi computes exactly what the tests check here.
// - No allocation after construction.

#include <QtGlobal>

#include <cstring>
#include <memory>

class OxFFTKernel
{
public:
    static constexpr int Size = 4096;
    static constexpr int Half = Size / 2;

    // With wide false, the two-lane kernel even where the processor has four lanes.
    explicit OxFFTKernel(bool wide);
    ~OxFFTKernel();
    OxFFTKernel(const OxFFTKernel&) = delete;
    OxFFTKernel& operator=(const OxFFTKernel&) = delete;

    bool isWide() const;

    // Transforms Size samples; the results stay until the next call.
    void transform(const double* samples);
    // |X[k]|^2 of the last transform, k = 0 ... Half - 1.
    void power(double* out) const;
    // X[0] ... X[Half] of the last transform, real and imaginary parts side by side.
    void bins(double* out) const;

private:
    struct Work;
    std::unique_ptr<Work> _work;
};

namespace OxLanes {
// Two doubles side by side: SSE2 on x86-64, NEON on 64-bit ARM, plain scalars elsewhere.
using v2d = double __attribute__((vector_size(16)));
using v2u = unsigned long long __attribute__((vector_size(16)));
using v2f = float __attribute__((vector_size(8)));

inline v2d load(const double* p)
{
    v2d v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(double* p, v2d v)
{
    std::memcpy(p, &v, sizeof v);
}

inline v2d lows(v2d a, v2d b)
{
    return __builtin_shufflevector(a, b, 0, 2);
}

inline v2d highs(v2d a, v2d b)
{
    return __builtin_shufflevector(a, b, 1, 3);
}

}  // namespace OxLanes
