#include "audio/oxfftcalc.h"

#include <QAudioFormat>
#include <QMetaType>
#include <QtEndian>

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

constexpr int N = OxFFTCalc::FFTSize;

// Radix-2 decimation in time on x[0..n); tw[j * spread] = e^(-2 pi i j / n), j < n / 2.
void radix2InPlace(std::complex<double>* x, int n, const std::complex<double>* tw, int spread)
{
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (int len = 2; len <= n; len <<= 1) {
        const int half = len / 2;
        const int step = n / len * spread;
        for (int start = 0; start < n; start += len) {
            for (int k = 0; k < half; ++k) {
                // Written out: the library's complex product checks for infinities on every call.
                const std::complex<double> w = tw[k * step], b = x[start + k + half];
                const std::complex<double> t(w.real() * b.real() - w.imag() * b.imag(),
                                             w.real() * b.imag() + w.imag() * b.real());
                x[start + k + half] = x[start + k] - t;
                x[start + k] += t;
            }
        }
    }
}

// Sample readers: the first sample of a frame as a double in [-1, 1).
template <typename T, bool Big> T load(const uchar* p)
{
    return Big ? qFromBigEndian<T>(p) : qFromLittleEndian<T>(p);
}

enum class SampleKind
{
    None,
    S8,
    U8,
    S16,
    U16,
    S32,
    U32,
    F32,
    F64
};

SampleKind sampleKind(const QAudioFormat& format)
{
    switch (format.sampleType()) {
    case QAudioFormat::SignedInt:
        switch (format.sampleSize()) {
        case 8:
            return SampleKind::S8;
        case 16:
            return SampleKind::S16;
        case 32:
            return SampleKind::S32;
        }
        break;
    case QAudioFormat::UnSignedInt:
        switch (format.sampleSize()) {
        case 8:
            return SampleKind::U8;
        case 16:
            return SampleKind::U16;
        case 32:
            return SampleKind::U32;
        }
        break;
    case QAudioFormat::Float:
        switch (format.sampleSize()) {
        case 32:
            return SampleKind::F32;
        case 64:
            return SampleKind::F64;
        }
        break;
    case QAudioFormat::Unknown:
        break;
    }
    return SampleKind::None;
}

// Float samples may overshoot or be garbage: keep them in [-1, 1) and turn NaN into silence.
double clampFloat(double v)
{
    constexpr double below1 = 1.0 - 1.0 / 9007199254740992.0;
    if (!(v >= -1.0))
        return v < -1.0 ? -1.0 : 0.0;
    return v > below1 ? below1 : v;
}

template <SampleKind K, bool Big> double readSample(const uchar* p)
{
    if constexpr (K == SampleKind::S8)
        return static_cast<qint8>(*p) * (1.0 / 128);
    else if constexpr (K == SampleKind::U8)
        return (int(*p) - 128) * (1.0 / 128);
    else if constexpr (K == SampleKind::S16)
        return xpcmToReal(load<qint16, Big>(p));
    else if constexpr (K == SampleKind::U16)
        return (int(load<quint16, Big>(p)) - 32768) * (1.0 / 32768);
    else if constexpr (K == SampleKind::S32)
        return load<qint32, Big>(p) * (1.0 / 2147483648.0);
    else if constexpr (K == SampleKind::U32)
        return (qint64(load<quint32, Big>(p)) - 2147483648LL) * (1.0 / 2147483648.0);
    else if constexpr (K == SampleKind::F32)
        return clampFloat(load<float, Big>(p));
    else
        return clampFloat(load<double, Big>(p));
}

// Windowed first-channel samples of `frames` frames, `stride` bytes apart.
using Reader = void (*)(const uchar* data, int frames, qint64 stride, const float* window, double* out);

template <SampleKind K, bool Big>
void readWindowed(const uchar* data, int frames, qint64 stride, const float* window, double* out)
{
    for (int i = 0; i < frames; ++i)
        out[i] = window[i] * readSample<K, Big>(data + i * stride);
}

template <SampleKind K> Reader reader(bool big)
{
    return big ? &readWindowed<K, true> : &readWindowed<K, false>;
}

Reader reader(SampleKind kind, bool big)
{
    switch (kind) {
    case SampleKind::S8:
        return reader<SampleKind::S8>(big);
    case SampleKind::U8:
        return reader<SampleKind::U8>(big);
    case SampleKind::S16:
        return reader<SampleKind::S16>(big);
    case SampleKind::U16:
        return reader<SampleKind::U16>(big);
    case SampleKind::S32:
        return reader<SampleKind::S32>(big);
    case SampleKind::U32:
        return reader<SampleKind::U32>(big);
    case SampleKind::F32:
        return reader<SampleKind::F32>(big);
    case SampleKind::F64:
        return reader<SampleKind::F64>(big);
    case SampleKind::None:
        break;
    }
    return nullptr;
}

constexpr int Half = N / 2;

std::atomic<bool> wideKernelAllowed{true};
constexpr int TwiddleCount = 6 * (8 + 32 + 128 + 512);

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

inline v2d swapped(v2d a)
{
    return __builtin_shufflevector(a, a, 1, 0);
}

inline v2d select(v2u mask, v2d a, v2d b)
{
    return (v2d)(((v2u)a & mask) | ((v2u)b & ~mask));
}

constexpr int LogTableBits = 7;
constexpr int LogTableSize = 1 << LogTableBits;

// The spectrum level 0.085 ln x of two positive finite values, within 3e-9: x = 2^e f with f in
// [1, 2); the top mantissa bits pick c near f from a table of 1 / c and 0.085 ln c, and
// ln(f / c) is a short series since |f / c - 1| < 1 / 256. Very negative for 0 and subnormals.
inline v2d level(const double* x, const double* table, double scale)
{
    quint64 b0, b1;
    std::memcpy(&b0, x, 8);
    std::memcpy(&b1, x + 1, 8);
    const double* c0 = table + 2 * (unsigned(b0 >> (52 - LogTableBits)) & (LogTableSize - 1));
    const double* c1 = table + 2 * (unsigned(b1 >> (52 - LogTableBits)) & (LogTableSize - 1));
    const v2d t0 = load(c0), t1 = load(c1);
    const v2u bits{b0, b1};
    const v2d f = (v2d)((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    // 2^52 + biased exponent as a double, minus 2^52 + 1023.
    const v2d e = (v2d)((bits >> 52) | 0x4330000000000000ull) - 4503599627371519.0;
    const v2d r = f * lows(t0, t1) - 1.0;
    return e * (scale * 0.6931471805599453) + highs(t0, t1) + r * (scale - (scale * 0.5) * r);
}

// A complex value in each lane.
struct C
{
    v2d r, i;
};

inline C operator+(C a, C b)
{
    return {a.r + b.r, a.i + b.i};
}

inline C operator-(C a, C b)
{
    return {a.r - b.r, a.i - b.i};
}

// The 8-point transform x = DFT(y), forward.
inline void dft8(C y0, C y1, C y2, C y3, C y4, C y5, C y6, C y7, C* x)
{
    constexpr double r = 0.7071067811865476;
    const C a0 = y0 + y4, a1 = y0 - y4, a2 = y2 + y6, a3 = y2 - y6;
    const C a4 = y1 + y5, a5 = y1 - y5, a6 = y3 + y7, a7 = y3 - y7;
    const C e0 = a0 + a2, e2 = a0 - a2, e1{a1.r + a3.i, a1.i - a3.r}, e3{a1.r - a3.i, a1.i + a3.r};
    const C o0 = a4 + a6, o2 = a4 - a6, o1{a5.r + a7.i, a5.i - a7.r}, o3{a5.r - a7.i, a5.i + a7.r};
    const C w1{(o1.r + o1.i) * r, (o1.i - o1.r) * r}, w2{o2.i, -o2.r};
    const C w3{(o3.i - o3.r) * r, -(o3.r + o3.i) * r};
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
// z[m] = in[2m] + i in[2m + 1], written to their bit-reversed places in re and im.
void firstPass(const double* in, double* re, double* im, const quint16* place)
{
    for (int h = 0; h < 256; h += 2) {
        // Pair t of the group: z[t * 256 + h] and z[t * 256 + h + 1], as real and imaginary lanes.
        const double* base = in + 2 * h;
        auto pairAt = [base](int t) {
            const v2d a = load(base + 512 * t), b = load(base + 512 * t + 2);
            return C{lows(a, b), highs(a, b)};
        };
        C x[8];
        dft8(pairAt(0), pairAt(1), pairAt(2), pairAt(3), pairAt(4), pairAt(5), pairAt(6), pairAt(7), x);
        // Lane 1 belongs to group h + 1, whose place is 1024 further on.
        double* r0 = re + place[h];
        double* i0 = im + place[h];
        for (int k = 0; k < 8; k += 2) {
            store(r0 + k, lows(x[k].r, x[k + 1].r));
            store(i0 + k, lows(x[k].i, x[k + 1].i));
            store(r0 + k + 1024, highs(x[k].r, x[k + 1].r));
            store(i0 + k + 1024, highs(x[k].i, x[k + 1].i));
        }
    }
}

// Always inlined, so four-lane vectors never cross a call: no ABI question.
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

// The passes after the first, on two lanes: SSE2 on x86-64, NEON on 64-bit ARM.
void radix4Passes(double* re, double* im, const double* w)
{
    for (int L = 8; L < Half; w += 6 * L, L *= 4)
        radix4Lanes<v2d>(re, im, L, w);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define TONVIK_WIDE_KERNEL 1
// The same on four lanes, for x86 processors with AVX2, chosen at run time. AVX2 alone (no FMA)
// leaves every operation as it is, so the results equal the two-lane ones bit for bit.
using v4d = double __attribute__((vector_size(32)));
__attribute__((target("avx2"))) void radix4PassesWide(double* re, double* im, const double* w)
{
    for (int L = 8; L < Half; w += 6 * L, L *= 4)
        radix4Lanes<v4d>(re, im, L, w);
}
#endif

using v4i = int __attribute__((vector_size(16)));
using v4u = unsigned __attribute__((vector_size(16)));

// The common case, native-order 16-bit stereo, four frames at a time (and mono one by one).
void readNative16(const uchar* data, int frames, qint64 stride, const float* window, double* out)
{
    int i = 0;
    if (stride == 4) {
        for (; i + 4 <= frames; i += 4) {
            v4i s;
            std::memcpy(&s, data + 4 * i, sizeof s);
            s = (v4i)((v4u)s << 16) >> 16;
            const v2d s01 = __builtin_convertvector(__builtin_shufflevector(s, s, 0, 1), v2d);
            const v2d s23 = __builtin_convertvector(__builtin_shufflevector(s, s, 2, 3), v2d);
            v2f w01, w23;
            std::memcpy(&w01, window + i, sizeof w01);
            std::memcpy(&w23, window + i + 2, sizeof w23);
            store(out + i, __builtin_convertvector(w01, v2d) * (s01 * 0.000030517578125));
            store(out + i + 2, __builtin_convertvector(w23, v2d) * (s23 * 0.000030517578125));
        }
    }
    for (; i < frames; ++i) {
        qint16 v;
        std::memcpy(&v, data + i * stride, sizeof v);
        out[i] = window[i] * xpcmToReal(v);
    }
}

// Bins k and 2048 - k of the 4096-point real transform from bins k and 2048 - k of the
// 2048-point transform of its interleaved pairs (k = 1 ... 1023); works on scalars and vectors.
template <typename T> inline void splitPair(T ar, T ai, T br, T bi, T wr, T wi, T& xr, T& xi, T& yr, T& yi)
{
    const T er = (ar + br) * 0.5, ei = (ai - bi) * 0.5;
    const T fr = (ar - br) * 0.5, fi = (ai + bi) * 0.5;
    const T pr = wr * fr - wi * fi, pi = wr * fi + wi * fr;
    xr = er + pi;
    xi = ei - pr;
    yr = er - pi;
    yi = -ei - pr;
}

// Calls pair(k, xk, xk1, x(2048-k), x(2047-k)) for k = 2, 4, ... 1022 with vectors and
// single(k, re, im) for bins 0, 1, 1024 and 2047.
template <typename Pair, typename Single>
void splitBins(const double* re, const double* im, const double* wr, const double* wi, Pair pair,
               Single single)
{
    single(0, re[0] + im[0], 0.0);
    single(1024, re[1024], -im[1024]);
    {
        double xr, xi, yr, yi;
        splitPair(re[1], im[1], re[2047], im[2047], wr[1], wi[1], xr, xi, yr, yi);
        single(1, xr, xi);
        single(2047, yr, yi);
    }
    for (int k = 2; k < 1024; k += 2) {
        const v2d br = swapped(load(re + 2047 - k)), bi = swapped(load(im + 2047 - k));
        v2d xr, xi, yr, yi;
        splitPair(load(re + k), load(im + k), br, bi, load(wr + k), load(wi + k), xr, xi, yr, yi);
        pair(k, xr, xi, yr, yi);
    }
}

}  // namespace

// Work storage and tables of the real transform, made once; one analysis allocates nothing.
struct OxFFTCalc::Tables
{
    alignas(64) double input[N];  // windowed first-channel samples
    alignas(64) double re[Half];  // the 2048-point transform of the interleaved pairs
    double gap[8];                // keeps re[j] and im[j] off the same cache set
    double im[Half];
    alignas(64) double twiddles[TwiddleCount];  // radix-4 passes, per pair of butterflies
    alignas(64) double splitRe[Half / 2 + 2];   // e^(-2 pi i k / 4096)
    alignas(64) double splitIm[Half / 2 + 2];
    alignas(64) double power[Half];  // |X[k]|^2
    int lanes = 2;                   // of the radix-4 passes, and of the twiddle table's layout
    quint16 place[256];              // where first-pass group h goes: 8 × (h with its 8 bits reversed)
    alignas(16) double logTable[2 * LogTableSize];  // 1 / c and 0.085 ln c, side by side
};

void OxFFTCalc::setWideKernelAllowed(bool allowed)
{
    wideKernelAllowed = allowed;
}

bool OxFFTCalc::usesWideKernel() const
{
    return _tables->lanes == 4;
}

void oxRegisterValVec()
{
    qRegisterMetaType<OxValVec>("OxValVec");
    qRegisterMetaType<QAudioBuffer>("QAudioBuffer");
}

void bareFFT(std::vector<std::complex<double>>& x)
{
    const int n = int(x.size());
    if (n <= 1)
        return;
    // Twiddles of 4096 points serve every shorter length; longer ones get their own.
    constexpr int Shared = 4096;
    static const std::vector<std::complex<double>> shared = [] {
        std::vector<std::complex<double>> tw(Shared / 2);
        for (int k = 0; k < Shared / 2; ++k) {
            const double a = k * (-2 * 3.141592653589793) / Shared;
            tw[k] = {std::cos(a), std::sin(a)};
        }
        return tw;
    }();
    if (n <= Shared) {
        radix2InPlace(x.data(), n, shared.data(), Shared / n);
        return;
    }
    std::vector<std::complex<double>> tw(n / 2);
    for (int k = 0; k < n / 2; ++k) {
        const double a = k * (-2 * 3.141592653589793) / n;
        tw[k] = {std::cos(a), std::sin(a)};
    }
    radix2InPlace(x.data(), n, tw.data(), 1);
}

OxFFTCalc::OxFFTCalc(QObject* parent)
    : QObject(parent), _window(N), _spectrum(SpectrumSize, 0.0f), _spareSpectrum(SpectrumSize, 0.0f),
      _tables(std::make_unique<Tables>())
{
    oxRegisterValVec();
    for (int i = 0; i < N; ++i)
        _window[i] = float(0.5 * (1 - std::cos(2 * _pi * i / (N - 1))));
    std::fill(std::begin(_tables->input), std::end(_tables->input), 0.0);
#ifdef TONVIK_WIDE_KERNEL
    __builtin_cpu_init();
    if (wideKernelAllowed && __builtin_cpu_supports("avx2"))
        _tables->lanes = 4;
#endif
    // Radix-4 passes over blocks of 32, 128, 512 and 2048: e^(-2 pi i m j / 4L), m = 1, 2, 3, laid
    // out for the lanes of the kernel in use.
    double* t = _tables->twiddles;
    for (int L = 8; L < Half; L *= 4) {
        for (int j = 0; j < L; ++j) {
            for (int m = 1; m <= 3; ++m) {
                const double a = (-2 * _pi) * (m * j) / (4 * L);
                const int W = _tables->lanes;
                double* lane = t + (j / W) * 6 * W + (m - 1) * 2 * W + j % W;
                lane[0] = std::cos(a);
                lane[W] = std::sin(a);
            }
        }
        t += 6 * L;
    }
    for (int k = 0; k < Half / 2 + 2; ++k) {
        const double a = k * (-2 * _pi) / N;
        _tables->splitRe[k] = std::cos(a);
        _tables->splitIm[k] = std::sin(a);
    }
    for (int h = 0; h < 256; ++h) {
        int reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            reversed |= ((h >> bit) & 1) << (7 - bit);
        _tables->place[h] = quint16(8 * reversed);
    }
    for (int i = 0; i < LogTableSize; ++i) {
        const double c = 1 + (i + 0.5) / LogTableSize;
        _tables->logTable[2 * i] = 1 / c;
        _tables->logTable[2 * i + 1] = _logScale / 2 * std::log(c);
    }
}

OxFFTCalc::~OxFFTCalc() = default;

void OxFFTCalc::transformReal(const double* samples, std::complex<double>* bins)
{
    fft2048(samples);
    const Tables& t = *_tables;
    bins[2048] = {t.re[0] - t.im[0], 0.0};
    splitBins(
        t.re, t.im, t.splitRe, t.splitIm,
        [bins](int k, v2d xr, v2d xi, v2d yr, v2d yi) {
            bins[k] = {xr[0], xi[0]};
            bins[k + 1] = {xr[1], xi[1]};
            bins[2048 - k] = {yr[0], yi[0]};
            bins[2047 - k] = {yr[1], yi[1]};
        },
        [bins](int k, double xr, double xi) {
            bins[k] = {xr, xi};
        });
}

void OxFFTCalc::onAudioProbed(const QAudioBuffer& audiobuffer)
{
    if (!readFirstChannel(audiobuffer))
        return;
    fft2048(_tables->input);
    writeSpectrum();
    emit spectrumReady(_spectrum);
}

bool OxFFTCalc::readFirstChannel(const QAudioBuffer& buffer)
{
    const QAudioFormat format = buffer.format();
    const SampleKind kind = sampleKind(format);
    if (!format.isValid() || kind == SampleKind::None || format.channelCount() < 1)
        return false;
    const qint64 stride = qint64(format.channelCount()) * (format.sampleSize() / 8);
    // Never trust the frame count beyond the bytes that are really there.
    const qint64 whole = buffer.byteCount() / stride;
    const int frames = int(std::min<qint64>({qint64(buffer.frameCount()), whole, qint64(N)}));
    const bool big = format.byteOrder() == QAudioFormat::BigEndian;
    Reader read = reader(kind, big);
    if (kind == SampleKind::S16 && big == (Q_BYTE_ORDER == Q_BIG_ENDIAN) && (stride == 2 || stride == 4))
        read = &readNative16;
    double* out = _tables->input;
    read(static_cast<const uchar*>(buffer.constData()), frames, stride, _window.constData(), out);
    std::fill(out + std::max(frames, 0), out + N, 0.0);
    return true;
}

void OxFFTCalc::fft2048(const double* samples)
{
    Tables& t = *_tables;
    firstPass(samples, t.re, t.im, t.place);
#ifdef TONVIK_WIDE_KERNEL
    if (t.lanes == 4) {
        radix4PassesWide(t.re, t.im, t.twiddles);
        return;
    }
#endif
    radix4Passes(t.re, t.im, t.twiddles);
}

void OxFFTCalc::writeSpectrum()
{
    Tables& t = *_tables;
    double* power = t.power;
    splitBins(
        t.re, t.im, t.splitRe, t.splitIm,
        [power](int k, v2d xr, v2d xi, v2d yr, v2d yi) {
            store(power + k, xr * xr + xi * xi);
            store(power + 2047 - k, swapped(yr * yr + yi * yi));
        },
        [power](int k, double xr, double xi) { power[k] = xr * xr + xi * xi; });

    // A queued receiver may still hold the last spectrum: write into the other one.
    if (!_spectrum.isDetached())
        std::swap(_spectrum, _spareSpectrum);
    float* out = _spectrum.data();
    // v = 0.17 ln |X| = 0.085 ln |X|^2: |X|^2 <= 1 gives 0 and |X|^2 >= e^(1 / 0.085) gives 1,
    // so a run of bins that all lie outside that range needs no logarithm.
    const double halfScale = _logScale / 2;
    const v2d one{1.0, 1.0}, zero{0.0, 0.0}, top = one * std::exp(1 / halfScale);
    auto put = [out](int k, v2d v) {
        const v2f f = __builtin_convertvector(v, v2f);
        std::memcpy(out + k, &f, sizeof f);
    };
    for (int k = 0; k < SpectrumSize; k += 8) {
        const double* p = power + k;
        const v2d m0 = load(p), m1 = load(p + 2), m2 = load(p + 4), m3 = load(p + 6);
        const auto decided = ((m0 >= top) | (m0 <= one)) & ((m1 >= top) | (m1 <= one)) &
                             ((m2 >= top) | (m2 <= one)) & ((m3 >= top) | (m3 <= one));
        if (decided[0] & decided[1]) {
            put(k, m0 >= top ? one : zero);
            put(k + 2, m1 >= top ? one : zero);
            put(k + 4, m2 >= top ? one : zero);
            put(k + 6, m3 >= top ? one : zero);
        } else {
            // Clamped to [0, 1] (minpd and maxpd where there are such instructions).
            auto clamped = [&](int j) {
                const v2d v = level(p + j, t.logTable, halfScale);
                const v2d below1 = v < one ? v : one;
                return below1 > zero ? below1 : zero;
            };
            put(k, clamped(0));
            put(k + 2, clamped(2));
            put(k + 4, clamped(4));
            put(k + 6, clamped(6));
        }
    }
}
