// One probed audio buffer of any format and any bytes: the analysis drops the formats it cannot
// read and otherwise emits the spectrum that a plain reader of the first channel and the plain
// reference transform give, and never reads past the buffer.
// Input: type, sample size, channel count, byte order (one byte each), then the samples.

#include "audio/oxfftcalc.h"
#include "support/referencefft.h"

#include <QAudioBuffer>
#include <QAudioFormat>
#include <QByteArray>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr double Pi = 3.141592653589793;

bool readable(QAudioFormat::SampleType type, int bits)
{
    switch (type) {
    case QAudioFormat::SignedInt:
    case QAudioFormat::UnSignedInt:
        return bits == 8 || bits == 16 || bits == 32;
    case QAudioFormat::Float:
        return bits == 32 || bits == 64;
    default:
        return false;
    }
}

// A sample as a plain reader sees it: the bytes put together in their order, then scaled to
// [-1, 1); floats kept there and NaN as silence.
double plainSample(const uint8_t* p, QAudioFormat::SampleType type, int bits, bool big)
{
    const int bytes = bits / 8;
    uint64_t raw = 0;
    for (int i = 0; i < bytes; ++i)
        raw |= uint64_t(p[big ? bytes - 1 - i : i]) << (8 * i);
    const double half = std::ldexp(1.0, bits - 1);
    if (type == QAudioFormat::SignedInt) {
        const int64_t signedRaw = raw >= uint64_t(half) ? int64_t(raw) - int64_t(2 * half) : int64_t(raw);
        return double(signedRaw) / half;
    }
    if (type == QAudioFormat::UnSignedInt)
        return (double(raw) - half) / half;
    double v = 0;
    if (bits == 32) {
        float f = 0;
        const uint32_t word = uint32_t(raw);
        std::memcpy(&f, &word, sizeof f);
        v = f;
    } else {
        std::memcpy(&v, &raw, sizeof v);
    }
    if (std::isnan(v))
        return 0;
    return v < -1 ? -1 : v >= 1 ? 1 - std::ldexp(1.0, -53) : v;
}

OxValVec referenceSpectrum(const std::vector<double>& samples)
{
    std::vector<std::complex<double>> x(4096);
    for (size_t i = 0; i < samples.size() && i < 4096; ++i) {
        const float w = float(0.5 * (1 - std::cos(2 * Pi * double(i) / 4095)));
        x[i] = std::complex<double>(w * samples[i], 0);
    }
    referenceFFT(x);
    OxValVec spectrum(2048);
    for (int k = 0; k < 2048; ++k) {
        const double v = 0.17 * std::log(std::abs(x[size_t(k)]));
        spectrum[k] = v > 1 ? 1.0f : v > 0 ? float(v) : 0.0f;
    }
    return spectrum;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static const QAudioFormat::SampleType types[] = {QAudioFormat::Unknown, QAudioFormat::SignedInt,
                                                     QAudioFormat::UnSignedInt, QAudioFormat::Float};
    static const int sizes[] = {8, 16, 24, 32, 64};
    const QAudioFormat::SampleType type = types[data[0] % 4];
    const int bits = sizes[data[1] % 5];
    const int channels = data[2] % 8 + 1;
    const bool big = data[3] & 1;
    QAudioFormat format;
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setSampleRate(44100);
    format.setSampleType(type);
    format.setSampleSize(bits);
    format.setChannelCount(channels);
    format.setByteOrder(big ? QAudioFormat::BigEndian : QAudioFormat::LittleEndian);
    // The buffer keeps a copy of exactly its bytes, so a read past them is caught.
    const QByteArray bytes(reinterpret_cast<const char*>(data + 4), int(size - 4));
    const QAudioBuffer buffer(bytes, format);

    static OxFFTCalc calc;  // one for the whole run: nothing may carry over between buffers
    int emitted = 0;
    OxValVec spectrum;
    const QMetaObject::Connection connection =
        QObject::connect(&calc, &OxFFTCalc::spectrumReady, [&](const OxValVec& s) {
            ++emitted;
            spectrum = s;
        });
    calc.onAudioProbed(buffer);
    QObject::disconnect(connection);

    const size_t stride = size_t(channels) * size_t(bits / 8);
    const size_t frames = std::min<size_t>((size - 4) / stride, 4096);
    // Qt makes no valid buffer of less than one frame: it has no format then.
    if (!readable(type, bits) || !buffer.isValid()) {
        if (emitted != 0)
            std::abort();  // a buffer the analysis cannot read must be dropped
        return 0;
    }
    if (emitted != 1 || spectrum.size() != 2048)
        std::abort();
    std::vector<double> samples;
    for (size_t i = 0; i < frames; ++i)
        samples.push_back(plainSample(data + 4 + i * stride, type, bits, big));
    const OxValVec expected = referenceSpectrum(samples);
    for (int k = 0; k < 2048; ++k) {
        if (!(std::abs(double(spectrum[k]) - double(expected[k])) <= 1e-6))
            std::abort();
    }
    return 0;
}
