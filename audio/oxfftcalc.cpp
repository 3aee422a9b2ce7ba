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
                const std::complex<double> t = tw[k * step] * x[start + k + half];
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

struct OxFFTCalc::Tables
{
    alignas(64) double input[N];
    alignas(64) std::complex<double> work[N];
    alignas(64) std::complex<double> twiddle[N / 2];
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
    for (int k = 0; k < N / 2; ++k) {
        const double a = k * (-2 * _pi) / N;
        _tables->twiddle[k] = {std::cos(a), std::sin(a)};
    }
}

OxFFTCalc::~OxFFTCalc()
{
    delete _tables;
}

void OxFFTCalc::transformReal(const double* samples, std::complex<double>* bins)
{
    for (int i = 0; i < N; ++i)
        _tables->work[i] = samples[i];
    radix2InPlace(_tables->work, N, _tables->twiddle);
    std::copy(_tables->work, _tables->work + N / 2 + 1, bins);
}

void OxFFTCalc::onAudioProbed(const QAudioBuffer& audiobuffer)
{
    if (!readFirstChannel(audiobuffer))
        return;
    fft2048();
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

void OxFFTCalc::fft2048()
{
    for (int i = 0; i < N; ++i)
        _tables->work[i] = _tables->input[i];
    radix2InPlace(_tables->work, N, _tables->twiddle);
}

void OxFFTCalc::writeSpectrum()
{
    if (!_spectrum.isDetached())
        std::swap(_spectrum, _spareSpectrum);
    float* out = _spectrum.data();
    for (int k = 0; k < SpectrumSize; ++k) {
        const double v = _logScale * std::log(std::abs(_tables->work[k]));
        out[k] = v > 1 ? 1.0f : v > 0 ? float(v) : 0.0f;
    }
}
