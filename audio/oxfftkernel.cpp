#include "audio/oxfftkernel.h"

#include <cmath>

using namespace OxLanes;

namespace {

constexpr int Half = OxFFTKernel::Half;
constexpr int TwiddleCount = 6 * (8 + 32 + 128 + 512);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <typename V> inline __attribute__((always_inline)) V loadLanes(const double* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V> inline __attribute__((always_inline)) void storeLanes(double* p, const V& v)
{
    std::memcpy(p, &v, sizeof v);
}

// A complex value in each lane.
template <typename V> struct C
{
    V r, i;
};

template <typename V> inline __attribute__((always_inline)) C<V> operator+(const C<V>& a, const C<V>& b)
{
    return {a.r + b.r, a.i + b.i};
}

template <typename V> inline __attribute__((always_inline)) C<V> operator-(const C<V>& a, const C<V>& b)
{
    return {a.r - b.r, a.i - b.i};
}

// The 8-point transform x = DFT(y), forward.
template <typename V> inline __attribute__((always_inline)) void dft8(const C<V>* y, C<V>* x)
{
    constexpr double r = 0.7071067811865476;
    const C<V> a0 = y[0] + y[4], a1 = y[0] - y[4], a2 = y[2] + y[6], a3 = y[2] - y[6];
    const C<V> a4 = y[1] + y[5], a5 = y[1] - y[5], a6 = y[3] + y[7], a7 = y[3] - y[7];
    const C<V> e0 = a0 + a2, e2 = a0 - a2, e1{a1.r + a3.i, a1.i - a3.r}, e3{a1.r - a3.i, a1.i + a3.r};
    const C<V> o0 = a4 + a6, o2 = a4 - a6, o1{a5.r + a7.i, a5.i - a7.r}, o3{a5.r - a7.i, a5.i + a7.r};
    const C<V> w1{(o1.r + o1.i) * r, (o1.i - o1.r) * r}, w2{o2.i, -o2.r};
    const C<V> w3{(o3.i - o3.r) * r, -(o3.r + o3.i) * r};
    x[0] = e0 + o0;
    x[1] = e1 + w1;
    x[2] = e2 + w2;
    x[3] = e3 + w3;
    x[4] = e0 - o0;
    x[5] = e1 - w1;
    x[6] = e2 - w2;
    x[7] = e3 - w3;
}

// First pass of the 2048-point transform: 8-point transforms of the interleaved pairs
// z[m] = in[2m] + i in[2m + 1], group h taking z[h], z[h + 256], ... z[h + 1792], written to
// their bit-reversed places in re and im. Lane l holds group h + l; for h a multiple of 4 those
// lie 1024, 512 and 1536 after group h's.
template <typename V>
inline __attribute__((always_inline)) void firstPassLanes(const double* in, double* re, double* im,
                                                          const quint16* place)
{
    constexpr int W = sizeof(V) / sizeof(double);
    for (int h = 0; h < 256; h += W) {
        auto pairAt = [ in, h ](int t) __attribute__((always_inline))
        {
            const V a = loadLanes<V>(in + 2 * h + 512 * t), b = loadLanes<V>(in + 2 * h + 512 * t + W);
            if constexpr (W == 2)
                return C<V>{__builtin_shufflevector(a, b, 0, 2), __builtin_shufflevector(a, b, 1, 3)};
            else
                return C<V>{__builtin_shufflevector(a, b, 0, 2, 4, 6),
                            __builtin_shufflevector(a, b, 1, 3, 5, 7)};
        };
        // Spelt out rather than looped, so that the compiler keeps them all in registers.
        const C<V> y[8] = {pairAt(0), pairAt(1), pairAt(2), pairAt(3),
                           pairAt(4), pairAt(5), pairAt(6), pairAt(7)};
        C<V> x[8];
        dft8(y, x);
        double* r0 = re + place[h];
        double* i0 = im + place[h];
        if constexpr (W == 2) {
            for (int k = 0; k < 8; k += 2) {
                storeLanes(r0 + k, V(__builtin_shufflevector(x[k].r, x[k + 1].r, 0, 2)));
                storeLanes(i0 + k, V(__builtin_shufflevector(x[k].i, x[k + 1].i, 0, 2)));
                storeLanes(r0 + k + 1024, V(__builtin_shufflevector(x[k].r, x[k + 1].r, 1, 3)));
                storeLanes(i0 + k + 1024, V(__builtin_shufflevector(x[k].i, x[k + 1].i, 1, 3)));
            }
        } else {
            // 4 x 4 transposes: lane l of x[k ... k + 3] goes to group h + l.
            auto transposed = [](double* at, const V& x0, const V& x1, const V& x2, const V& x3)
                __attribute__((always_inline))
            {
                const V t0 = __builtin_shufflevector(x0, x1, 0, 4, 2, 6),
                        t1 = __builtin_shufflevector(x0, x1, 1, 5, 3, 7);
                const V t2 = __builtin_shufflevector(x2, x3, 0, 4, 2, 6),
                        t3 = __builtin_shufflevector(x2, x3, 1, 5, 3, 7);
                storeLanes(at, V(__builtin_shufflevector(t0, t2, 0, 1, 4, 5)));
                storeLanes(at + 1024, V(__builtin_shufflevector(t1, t3, 0, 1, 4, 5)));
                storeLanes(at + 512, V(__builtin_shufflevector(t0, t2, 2, 3, 6, 7)));
                storeLanes(at + 1536, V(__builtin_shufflevector(t1, t3, 2, 3, 6, 7)));
            };
            transposed(r0, x[0].r, x[1].r, x[2].r, x[3].r);
            transposed(i0, x[0].i, x[1].i, x[2].i, x[3].i);
            transposed(r0 + 4, x[4].r, x[5].r, x[6].r, x[7].r);
            transposed(i0 + 4, x[4].i, x[5].i, x[6].i, x[7].i);
        }
    }
}

// One radix-4 decimation-in-time pass over blocks of 4L, W butterflies at a time (W lanes of V).
// The sub-transforms lie in bit-reversed order: the one at L is the even-odd one, the one at 2L
// the odd-even one. Twiddles e^(-2 pi i m j / 4L) for m = 1, 2, 3 come W lanes of real parts,
// then W of imaginary parts, per m, per W butterflies.
template <typename V>
inline __attribute__((always_inline)) void radix4Lanes(double* re, double* im, int L, const double* w)
{
    constexpr int W = sizeof(V) / sizeof(double);
    for (int base = 0; base < Half; base += 4 * L) {
        double* r = re + base;
        double* i = im + base;
        const double* t = w;
        for (int j = 0; j < L; j += W, t += 6 * W) {
            const V ar = loadLanes<V>(r + j), ai = loadLanes<V>(i + j);
            const V br = loadLanes<V>(r + j + L), bi = loadLanes<V>(i + j + L);
            const V cr = loadLanes<V>(r + j + 2 * L), ci = loadLanes<V>(i + j + 2 * L);
            const V dr = loadLanes<V>(r + j + 3 * L), di = loadLanes<V>(i + j + 3 * L);
            const V w1r = loadLanes<V>(t), w1i = loadLanes<V>(t + W);
            const V w2r = loadLanes<V>(t + 2 * W), w2i = loadLanes<V>(t + 3 * W);
            const V w3r = loadLanes<V>(t + 4 * W), w3i = loadLanes<V>(t + 5 * W);
            const V pr = cr * w1r - ci * w1i, pi = cr * w1i + ci * w1r;
            const V qr = br * w2r - bi * w2i, qi = br * w2i + bi * w2r;
            const V sr = dr * w3r - di * w3i, si = dr * w3i + di * w3r;
            const V t0r = ar + qr, t0i = ai + qi, t1r = ar - qr, t1i = ai - qi;
            const V t2r = pr + sr, t2i = pi + si, t3r = pr - sr, t3i = pi - si;
            storeLanes(r + j, t0r + t2r);
            storeLanes(i + j, t0i + t2i);
            storeLanes(r + j + 2 * L, t0r - t2r);
            storeLanes(i + j + 2 * L, t0i - t2i);
            storeLanes(r + j + L, t1r + t3i);
            storeLanes(i + j + L, t1i - t3r);
            storeLanes(r + j + 3 * L, t1r - t3i);
            storeLanes(i + j + 3 * L, t1i + t3r);
        }
    }
}

#pragma GCC diagnostic pop

// The passes, on two lanes: SSE2 on x86-64, NEON on 64-bit ARM.
void passes(const double* in, double* re, double* im, const quint16* place, const double* w)
{
    firstPassLanes<v2d>(in, re, im, place);
    for (int L = 8; L < Half; w += 6 * L, L *= 4)
        radix4Lanes<v2d>(re, im, L, w);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define TONVIK_WIDE_KERNEL 1
// The same on four lanes, for x86 processors with AVX2, chosen at run time. AVX2 alone (no FMA)
// leaves every operation as it is, so the results equal the two-lane ones bit for bit.
using v4d = double __attribute__((vector_size(32)));
__attribute__((target("avx2"))) void passesWide(const double* in, double* re, double* im,
                                                const quint16* place, const double* w)
{
    firstPassLanes<v4d>(in, re, im, place);
    for (int L = 8; L < Half; w += 6 * L, L *= 4)
        radix4Lanes<v4d>(re, im, L, w);
}
#endif

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// Bins k and 2048 - k of the 4096-point real transform from bins k and 2048 - k of the
// 2048-point transform of its interleaved pairs (k = 1 ... 1023); works on scalars and vectors.
template <typename T>
inline __attribute__((always_inline)) void splitPair(const T& ar, const T& ai, const T& br, const T& bi,
                                                     const T& wr, const T& wi, T& xr, T& xi, T& yr, T& yi)
{
    const T er = (ar + br) * 0.5, ei = (ai - bi) * 0.5;
    const T fr = (ar - br) * 0.5, fi = (ai + bi) * 0.5;
    const T pr = wr * fr - wi * fi, pi = wr * fi + wi * fr;
    xr = er + pi;
    xi = ei - pr;
    yr = er - pi;
    yi = -ei - pr;
}

// The split step over all bins, W lanes of V at a time: bins k ... k + W - 1 in x and bins
// 2048 - k down to 2049 - k - W in y, whose lanes therefore run backwards. Sink::pair(k, x, y)
// takes them, Sink::single(k, re, im) the bins 0, 1024 and those next to them that the
// vectors leave out.
template <typename V, typename Sink>
inline __attribute__((always_inline)) void splitLanes(const double* re, const double* im, const double* wr,
                                                      const double* wi, Sink& sink)
{
    constexpr int W = sizeof(V) / sizeof(double);
    sink.single(0, re[0] + im[0], 0.0);
    sink.single(1024, re[1024], -im[1024]);
    for (int k = 1; k < W; ++k) {
        double xr, xi, yr, yi;
        splitPair(re[k], im[k], re[2048 - k], im[2048 - k], wr[k], wi[k], xr, xi, yr, yi);
        sink.single(k, xr, xi);
        sink.single(2048 - k, yr, yi);
    }
    for (int k = W; k < 1024; k += W) {
        V br = loadLanes<V>(re + 2049 - k - W), bi = loadLanes<V>(im + 2049 - k - W);
        if constexpr (W == 2) {
            br = __builtin_shufflevector(br, br, 1, 0);
            bi = __builtin_shufflevector(bi, bi, 1, 0);
        } else {
            br = __builtin_shufflevector(br, br, 3, 2, 1, 0);
            bi = __builtin_shufflevector(bi, bi, 3, 2, 1, 0);
        }
        V xr, xi, yr, yi;
        splitPair(loadLanes<V>(re + k), loadLanes<V>(im + k), br, bi, loadLanes<V>(wr + k),
                  loadLanes<V>(wi + k), xr, xi, yr, yi);
        sink.pair(k, xr, xi, yr, yi);
    }
}

// Squared magnitudes, in bin order.
struct PowerSink
{
    double* power;
    inline __attribute__((always_inline)) void single(int k, double re, double im)
    {
        power[k] = re * re + im * im;
    }
    template <typename V>
    inline __attribute__((always_inline)) void pair(int k, const V& xr, const V& xi, const V& yr, const V& yi)
    {
        constexpr int W = sizeof(V) / sizeof(double);
        V y = yr * yr + yi * yi;
        if constexpr (W == 2)
            y = __builtin_shufflevector(y, y, 1, 0);
        else
            y = __builtin_shufflevector(y, y, 3, 2, 1, 0);
        storeLanes(power + k, V(xr * xr + xi * xi));
        storeLanes(power + 2049 - k - W, y);
    }
};

// Complex bins, real and imaginary parts side by side.
struct BinSink
{
    double* bins;
    inline __attribute__((always_inline)) void single(int k, double re, double im)
    {
        bins[2 * k] = re;
        bins[2 * k + 1] = im;
    }
    template <typename V>
    inline __attribute__((always_inline)) void pair(int k, const V& xr, const V& xi, const V& yr, const V& yi)
    {
        constexpr int W = sizeof(V) / sizeof(double);
        double* x = bins + 2 * k;
        double* y = bins + 2 * (2049 - k - W);
        if constexpr (W == 2) {
            storeLanes(x, V(__builtin_shufflevector(xr, xi, 0, 2)));
            storeLanes(x + 2, V(__builtin_shufflevector(xr, xi, 1, 3)));
            storeLanes(y, V(__builtin_shufflevector(yr, yi, 1, 3)));
            storeLanes(y + 2, V(__builtin_shufflevector(yr, yi, 0, 2)));
        } else {
            storeLanes(x, V(__builtin_shufflevector(xr, xi, 0, 4, 1, 5)));
            storeLanes(x + 4, V(__builtin_shufflevector(xr, xi, 2, 6, 3, 7)));
            storeLanes(y, V(__builtin_shufflevector(yr, yi, 3, 7, 2, 6)));
            storeLanes(y + 4, V(__builtin_shufflevector(yr, yi, 1, 5, 0, 4)));
        }
    }
};
#pragma GCC diagnostic pop

void splitPower(const double* re, const double* im, const double* wr, const double* wi, double* power)
{
    PowerSink sink{power};
    splitLanes<v2d>(re, im, wr, wi, sink);
}

void splitBins(const double* re, const double* im, const double* wr, const double* wi, double* bins)
{
    BinSink sink{bins};
    splitLanes<v2d>(re, im, wr, wi, sink);
}

#ifdef TONVIK_WIDE_KERNEL
__attribute__((target("avx2"))) void splitPowerWide(const double* re, const double* im, const double* wr,
                                                    const double* wi, double* power)
{
    PowerSink sink{power};
    splitLanes<v4d>(re, im, wr, wi, sink);
}

__attribute__((target("avx2"))) void splitBinsWide(const double* re, const double* im, const double* wr,
                                                   const double* wi, double* bins)
{
    BinSink sink{bins};
    splitLanes<v4d>(re, im, wr, wi, sink);
}
#endif

}  // namespace

// Work storage and tables, made once.
struct OxFFTKernel::Work
{
    alignas(64) double re[Half];  // the 2048-point transform of the interleaved pairs
    double gap[8];                // keeps re[j] and im[j] off the same cache set
    double im[Half];
    alignas(64) double twiddles[TwiddleCount];  // radix-4 passes, per pair of butterflies
    alignas(64) double splitRe[Half / 2 + 2];   // e^(-2 pi i k / 4096)
    alignas(64) double splitIm[Half / 2 + 2];
    int lanes = 2;       // of the radix-4 passes, and of the twiddle table's layout
    quint16 place[256];  // where first-pass group h goes: 8 × (h with its 8 bits reversed)
};

OxFFTKernel::OxFFTKernel(bool wide) : _work(std::make_unique<Work>())
{
    constexpr double pi = 3.141592653589793;
#ifdef TONVIK_WIDE_KERNEL
    __builtin_cpu_init();
    if (wide && __builtin_cpu_supports("avx2"))
        _work->lanes = 4;
#else
    Q_UNUSED(wide);
#endif
    // Radix-4 passes over blocks of 32, 128, 512 and 2048: e^(-2 pi i m j / 4L), m = 1, 2, 3, laid
    // out for the lanes of the kernel in use.
    double* t = _work->twiddles;
    for (int L = 8; L < Half; L *= 4) {
        for (int j = 0; j < L; ++j) {
            for (int m = 1; m <= 3; ++m) {
                const double a = (-2 * pi) * (m * j) / (4 * L);
                const int W = _work->lanes;
                double* lane = t + (j / W) * 6 * W + (m - 1) * 2 * W + j % W;
                lane[0] = std::cos(a);
                lane[W] = std::sin(a);
            }
        }
        t += 6 * L;
    }
    for (int k = 0; k < Half / 2 + 2; ++k) {
        const double a = k * (-2 * pi) / Size;
        _work->splitRe[k] = std::cos(a);
        _work->splitIm[k] = std::sin(a);
    }
    for (int h = 0; h < 256; ++h) {
        int reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            reversed |= ((h >> bit) & 1) << (7 - bit);
        _work->place[h] = quint16(8 * reversed);
    }
}

OxFFTKernel::~OxFFTKernel() = default;

bool OxFFTKernel::isWide() const
{
    return _work->lanes == 4;
}

void OxFFTKernel::transform(const double* samples)
{
    Work& w = *_work;
#ifdef TONVIK_WIDE_KERNEL
    if (w.lanes == 4) {
        passesWide(samples, w.re, w.im, w.place, w.twiddles);
        return;
    }
#endif
    passes(samples, w.re, w.im, w.place, w.twiddles);
}

void OxFFTKernel::power(double* out) const
{
    const Work& w = *_work;
#ifdef TONVIK_WIDE_KERNEL
    if (w.lanes == 4) {
        splitPowerWide(w.re, w.im, w.splitRe, w.splitIm, out);
        return;
    }
#endif
    splitPower(w.re, w.im, w.splitRe, w.splitIm, out);
}

void OxFFTKernel::bins(double* out) const
{
    const Work& w = *_work;
    out[2 * Half] = w.re[0] - w.im[0];
    out[2 * Half + 1] = 0.0;
#ifdef TONVIK_WIDE_KERNEL
    if (w.lanes == 4) {
        splitBinsWide(w.re, w.im, w.splitRe, w.splitIm, out);
        return;
    }
#endif
    splitBins(w.re, w.im, w.splitRe, w.splitIm, out);
}
