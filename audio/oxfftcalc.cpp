#include "audio/oxfftcalc.h"

#include "audio/oxfftkernel.h"

#include <QAudioFormat>
#include <QMetaType>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

using namespace OxLanes;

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
template <typename T, bool Big> T loadSample(const uchar* p)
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
        return xpcmToReal(loadSample<qint16, Big>(p));
    else if constexpr (K == SampleKind::U16)
        return (int(loadSample<quint16, Big>(p)) - 32768) * (1.0 / 32768);
    else if constexpr (K == SampleKind::S32)
        return loadSample<qint32, Big>(p) * (1.0 / 2147483648.0);
    else if constexpr (K == SampleKind::U32)
        return (qint64(loadSample<quint32, Big>(p)) - 2147483648LL) * (1.0 / 2147483648.0);
    else if constexpr (K == SampleKind::F32)
        return clampFloat(loadSample<float, Big>(p));
    else
        return clampFloat(loadSample<double, Big>(p));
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

std::atomic<bool> wideKernelAllowed{true};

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

}  // namespace

// Work storage of the analysis, made once; one analysis allocates nothing.
struct OxFFTCalc::Tables
{
    explicit Tables(bool wide) : kernel(wide) {}
    OxFFTKernel kernel;
    alignas(64) double input[N];                    // windowed first-channel samples
    alignas(64) double power[N / 2];                // |X[k]|^2
    alignas(16) double logTable[2 * LogTableSize];  // 1 / c and 0.085 ln c, side by side
};

void OxFFTCalc::setWideKernelAllowed(bool allowed)
{
    wideKernelAllowed = allowed;
}

bool OxFFTCalc::usesWideKernel() const
{
    return _tables->kernel.isWide();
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
      _tables(std::make_unique<Tables>(wideKernelAllowed))
{
    oxRegisterValVec();
    for (int i = 0; i < N; ++i)
        _window[i] = float(0.5 * (1 - std::cos(2 * _pi * i / (N - 1))));
    std::fill(std::begin(_tables->input), std::end(_tables->input), 0.0);
    for (int i = 0; i < LogTableSize; ++i) {
        const double c = 1 + (i + 0.5) / LogTableSize;
        _tables->logTable[2 * i] = 1 / c;
        _tables->logTable[2 * i + 1] = _logScale / 2 * std::log(c);
    }
}

OxFFTCalc::~OxFFTCalc() = default;

void OxFFTCalc::transformReal(const double* samples, std::complex<double>* bins)
{
    Q_ASSERT(QThread::currentThread() == thread());  // the kernel's work storage, as below
    _tables->kernel.transform(samples);
    // std::complex<double> is two doubles, real part first.
    _tables->kernel.bins(reinterpret_cast<double*>(bins));
}

void OxFFTCalc::onAudioProbed(const QAudioBuffer& audiobuffer)
{
    // The work storage is not shared: buffers are analysed on the calculator's own thread only.
    Q_ASSERT(QThread::currentThread() == thread());
    if (!readFirstChannel(audiobuffer))
        return;
    _tables->kernel.transform(_tables->input);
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

void OxFFTCalc::writeSpectrum()
{
    Tables& t = *_tables;
    double* power = t.power;
    t.kernel.power(power);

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
