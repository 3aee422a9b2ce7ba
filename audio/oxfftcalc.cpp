#include "audio/oxfftcalc.h"

#include <QAudioFormat>
#include <QMetaType>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int N = OxFFTCalc::FFTSize;

// Radix-2 decimation in time on x[0..n), twiddle table tw[j] = e^(-2 pi i j / n), j < n / 2.
void radix2InPlace(std::complex<double>* x, int n, const std::complex<double>* tw)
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
        const int step = n / len;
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
template <typename T> T load(const uchar* p, bool bigEndian)
{
    return bigEndian ? qFromBigEndian<T>(p) : qFromLittleEndian<T>(p);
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

template <SampleKind K> double readSample(const uchar* p, bool bigEndian)
{
    if constexpr (K == SampleKind::S8)
        return static_cast<qint8>(*p) * (1.0 / 128);
    else if constexpr (K == SampleKind::U8)
        return (int(*p) - 128) * (1.0 / 128);
    else if constexpr (K == SampleKind::S16)
        return xpcmToReal(load<qint16>(p, bigEndian));
    else if constexpr (K == SampleKind::U16)
        return (int(load<quint16>(p, bigEndian)) - 32768) * (1.0 / 32768);
    else if constexpr (K == SampleKind::S32)
        return load<qint32>(p, bigEndian) * (1.0 / 2147483648.0);
    else if constexpr (K == SampleKind::U32)
        return (qint64(load<quint32>(p, bigEndian)) - 2147483648LL) * (1.0 / 2147483648.0);
    else if constexpr (K == SampleKind::F32)
        return clampFloat(load<float>(p, bigEndian));
    else
        return clampFloat(load<double>(p, bigEndian));
}

template <SampleKind K>
void readWindowed(const uchar* data, int frames, int stride, bool bigEndian, const float* window, double* out)
{
    for (int i = 0; i < frames; ++i)
        out[i] = window[i] * readSample<K>(data + qsizetype(i) * stride, bigEndian);
}

}  // namespace

namespace {

constexpr int Half = N / 2;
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
    return v2d{a[0], b[0]};
}

inline v2d highs(v2d a, v2d b)
{
    return v2d{a[1], b[1]};
}

inline v2d swapped(v2d a)
{
    return v2d{a[1], a[0]};
}

inline v2d select(v2u mask, v2d a, v2d b)
{
    return (v2d)(((v2u)a & mask) | ((v2u)b & ~mask));
}

// Natural logarithm of positive finite values, within 1e-9; garbage (never NaN) for 0.
inline v2d logarithm(v2d x)
{
    const v2u bits = (v2u)x;
    v2d f = (v2d)((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    // 2^52 + biased exponent as a double, minus 2^52 + 1023.
    v2d e = (v2d)((bits >> 52) | 0x4330000000000000ull) - 4503599627371519.0;
    const v2u big = (v2u)(f > 1.4142135623730951);
    f = select(big, f * 0.5, f);
    e += (v2d)((v2u)(v2d{1.0, 1.0}) & big);
    // ln f = 2 atanh s, |s| <= 0.1716.
    const v2d s = (f - 1.0) / (f + 1.0);
    const v2d s2 = s * s;
    v2d p = s2 * (1.0 / 9) + 1.0 / 7;
    p = p * s2 + 0.2;
    p = p * s2 + 1.0 / 3;
    p = p * s2 + 1.0;
    return e * 0.6931471805599453 + 2.0 * s * p;
}

// First pass of the 2048-point transform: 8-point transforms of the interleaved pairs
// z[m] = in[2m] + i in[2m + 1], written to their bit-reversed places in re and im.
void firstPass(const double* in, double* re, double* im, const quint16* place)
{
    constexpr double r = 0.7071067811865476;
    for (int h = 0; h < 256; h += 2) {
        v2d yr[8], yi[8];
        for (int t = 0; t < 8; ++t) {
            const double* p = in + 2 * (t * 256 + h);
            const v2d a = load(p), b = load(p + 2);
            yr[t] = lows(a, b);
            yi[t] = highs(a, b);
        }
        const v2d a0r = yr[0] + yr[4], a0i = yi[0] + yi[4], a1r = yr[0] - yr[4], a1i = yi[0] - yi[4];
        const v2d a2r = yr[2] + yr[6], a2i = yi[2] + yi[6], a3r = yr[2] - yr[6], a3i = yi[2] - yi[6];
        const v2d a4r = yr[1] + yr[5], a4i = yi[1] + yi[5], a5r = yr[1] - yr[5], a5i = yi[1] - yi[5];
        const v2d a6r = yr[3] + yr[7], a6i = yi[3] + yi[7], a7r = yr[3] - yr[7], a7i = yi[3] - yi[7];
        const v2d e0r = a0r + a2r, e0i = a0i + a2i, e2r = a0r - a2r, e2i = a0i - a2i;
        const v2d e1r = a1r + a3i, e1i = a1i - a3r, e3r = a1r - a3i, e3i = a1i + a3r;
        const v2d o0r = a4r + a6r, o0i = a4i + a6i, o2r = a4r - a6r, o2i = a4i - a6i;
        const v2d o1r = a5r + a7i, o1i = a5i - a7r, o3r = a5r - a7i, o3i = a5i + a7r;
        const v2d w1r = (o1r + o1i) * r, w1i = (o1i - o1r) * r;
        const v2d w3r = (o3i - o3r) * r, w3i = -(o3r + o3i) * r;
        const v2d xr[8] = {e0r + o0r, e1r + w1r, e2r + o2i, e3r + w3r,
                           e0r - o0r, e1r - w1r, e2r - o2i, e3r - w3r};
        const v2d xi[8] = {e0i + o0i, e1i + w1i, e2i - o2r, e3i + w3i,
                           e0i - o0i, e1i - w1i, e2i + o2r, e3i - w3i};
        // Lane 1 belongs to group h + 1, whose place is 1024 further on.
        double* r0 = re + place[h];
        double* i0 = im + place[h];
        for (int k = 0; k < 8; ++k) {
            r0[k] = xr[k][0];
            i0[k] = xi[k][0];
            r0[k + 1024] = xr[k][1];
            i0[k + 1024] = xi[k][1];
        }
    }
}

// One radix-4 decimation-in-time pass over blocks of 4L, two butterflies at a time. The
// sub-transforms lie in bit-reversed order: the one at L is the even-odd one, the one at 2L the odd-even.
void radix4Pass(double* re, double* im, int L, const double* w)
{
    for (int base = 0; base < Half; base += 4 * L) {
        double* r = re + base;
        double* i = im + base;
        const double* t = w;
        for (int j = 0; j < L; j += 2, t += 12) {
            const v2d ar = load(r + j), ai = load(i + j);
            const v2d br = load(r + j + L), bi = load(i + j + L);
            const v2d cr = load(r + j + 2 * L), ci = load(i + j + 2 * L);
            const v2d dr = load(r + j + 3 * L), di = load(i + j + 3 * L);
            const v2d w1r = load(t), w1i = load(t + 2), w2r = load(t + 4), w2i = load(t + 6);
            const v2d w3r = load(t + 8), w3i = load(t + 10);
            const v2d pr = cr * w1r - ci * w1i, pi = cr * w1i + ci * w1r;
            const v2d qr = br * w2r - bi * w2i, qi = br * w2i + bi * w2r;
            const v2d sr = dr * w3r - di * w3i, si = dr * w3i + di * w3r;
            const v2d t0r = ar + qr, t0i = ai + qi, t1r = ar - qr, t1i = ai - qi;
            const v2d t2r = pr + sr, t2i = pi + si, t3r = pr - sr, t3i = pi - si;
            store(r + j, t0r + t2r);
            store(i + j, t0i + t2i);
            store(r + j + 2 * L, t0r - t2r);
            store(i + j + 2 * L, t0i - t2i);
            store(r + j + L, t1r + t3i);
            store(i + j + L, t1i - t3r);
            store(r + j + 3 * L, t1r - t3i);
            store(i + j + 3 * L, t1i + t3r);
        }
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
    alignas(64) double im[Half];
    alignas(64) double twiddles[TwiddleCount];  // radix-4 passes, per pair of butterflies
    alignas(64) double splitRe[Half / 2 + 2];   // e^(-2 pi i k / 4096)
    alignas(64) double splitIm[Half / 2 + 2];
    quint16 place[256];  // where first-pass group h goes: 8 × (h with its 8 bits reversed)
};
void oxRegisterValVec()
{
    qRegisterMetaType<OxValVec>("OxValVec");
    qRegisterMetaType<QAudioBuffer>("QAudioBuffer");
}

double xpcmToReal(short sample)
{
    return sample * 0.000030517578125;
}

void bareFFT(std::vector<std::complex<double>>& x)
{
    const int n = int(x.size());
    if (n <= 1)
        return;
    std::vector<std::complex<double>> tw(n / 2);
    for (int k = 0; k < n / 2; ++k) {
        const double a = k * (-2 * 3.141592653589793) / n;
        tw[k] = {std::cos(a), std::sin(a)};
    }
    radix2InPlace(x.data(), n, tw.data());
}

OxFFTCalc::OxFFTCalc(QObject* parent)
    : QObject(parent), _window(N), _spectrum(SpectrumSize, 0.0f), _spareSpectrum(SpectrumSize, 0.0f),
      _tables(new Tables)
{
    oxRegisterValVec();
    for (int i = 0; i < N; ++i)
        _window[i] = float(0.5 * (1 - std::cos(2 * _pi * i / (N - 1))));
    std::fill(std::begin(_tables->input), std::end(_tables->input), 0.0);
    double* t = _tables->twiddles;
    for (int L = 8; L < Half; L *= 4) {
        for (int j = 0; j < L; ++j) {
            for (int m = 1; m <= 3; ++m) {
                const double a = (-2 * _pi) * (m * j) / (4 * L);
                t[(j / 2) * 12 + (m - 1) * 4 + j % 2] = std::cos(a);
                t[(j / 2) * 12 + (m - 1) * 4 + 2 + j % 2] = std::sin(a);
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
}

OxFFTCalc::~OxFFTCalc()
{
    delete _tables;
}

void OxFFTCalc::transformReal(const double* samples, std::complex<double>* bins)
{
    fft2048(samples);
    Tables& t = *_tables;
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
    const int stride = format.channelCount() * (format.sampleSize() / 8);
    // Never trust the frame count beyond the bytes that are really there.
    const qint64 whole = buffer.byteCount() / stride;
    const int frames = int(std::min<qint64>({qint64(buffer.frameCount()), whole, qint64(N)}));
    const auto* data = static_cast<const uchar*>(buffer.constData());
    const bool big = format.byteOrder() == QAudioFormat::BigEndian;
    double* out = _tables->input;
    const float* w = _window.constData();
    switch (kind) {
    case SampleKind::S8:
        readWindowed<SampleKind::S8>(data, frames, stride, big, w, out);
        break;
    case SampleKind::U8:
        readWindowed<SampleKind::U8>(data, frames, stride, big, w, out);
        break;
    case SampleKind::S16:
        readWindowed<SampleKind::S16>(data, frames, stride, big, w, out);
        break;
    case SampleKind::U16:
        readWindowed<SampleKind::U16>(data, frames, stride, big, w, out);
        break;
    case SampleKind::S32:
        readWindowed<SampleKind::S32>(data, frames, stride, big, w, out);
        break;
    case SampleKind::U32:
        readWindowed<SampleKind::U32>(data, frames, stride, big, w, out);
        break;
    case SampleKind::F32:
        readWindowed<SampleKind::F32>(data, frames, stride, big, w, out);
        break;
    case SampleKind::F64:
        readWindowed<SampleKind::F64>(data, frames, stride, big, w, out);
        break;
    case SampleKind::None:
        return false;
    }
    std::fill(out + std::max(frames, 0), out + N, 0.0);
    return true;
}

void OxFFTCalc::fft2048(const double* samples)
{
    Tables& t = *_tables;
    firstPass(samples, t.re, t.im, t.place);
    const double* w = t.twiddles;
    for (int L = 8; L < Half; L *= 4) {
        radix4Pass(t.re, t.im, L, w);
        w += 6 * L;
    }
}

void OxFFTCalc::writeSpectrum()
{
    // A queued receiver may still hold the last spectrum: write into the other one.
    if (!_spectrum.isDetached())
        std::swap(_spectrum, _spareSpectrum);
    float* out = _spectrum.data();
    // With v = 0.17 ln |X| = 0.085 ln |X|^2: |X|^2 <= 1 gives 0 and |X|^2 >= e^(2 / 0.17) gives 1
    // without a logarithm.
    const double halfScale = _logScale / 2;
    const double top = std::exp(1 / halfScale);
    auto level = [halfScale, top](v2d m2) -> v2f {
        if (m2[0] <= 1 && m2[1] <= 1)
            return v2f{0.0f, 0.0f};
        if (m2[0] >= top && m2[1] >= top)
            return v2f{1.0f, 1.0f};
        v2d v = halfScale * logarithm(m2);
        v = select((v2u)(v > 1.0), v2d{1.0, 1.0}, v);
        v = select((v2u)(v > 0.0), v, v2d{0.0, 0.0});
        return __builtin_convertvector(v, v2f);
    };
    const Tables& t = *_tables;
    splitBins(
        t.re, t.im, t.splitRe, t.splitIm,
        [out, &level](int k, v2d xr, v2d xi, v2d yr, v2d yi) {
            const v2f a = level(xr * xr + xi * xi);
            const v2f b = level(yr * yr + yi * yi);
            std::memcpy(out + k, &a, sizeof a);
            const v2f c{b[1], b[0]};
            std::memcpy(out + 2047 - k, &c, sizeof c);
        },
        [out, this](int k, double xr, double xi) {
            const double v = _logScale * std::log(std::sqrt(xr * xr + xi * xi));
            out[k] = v > 1 ? 1.0f : v > 0 ? float(v) : 0.0f;
        });
}
