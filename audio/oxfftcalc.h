#pragma once

// Spectrum of decoded audio for the bar display, computed in the player page's worker thread.

#include <QAudioBuffer>
#include <QObject>
#include <QVector>

#include <complex>
#include <memory>
#include <vector>

// Spectra and bar values; travels through queued connections under the name "OxValVec".
using OxValVec = QVector<float>;

// Registers OxValVec (and QAudioBuffer) with the meta-type system for queued connections.
// Safe to call more than once.
void oxRegisterValVec();

// A signed 16-bit sample as a value in [-1, 1).
inline double xpcmToReal(short sample)
{
    return sample * 0.000030517578125;
}

// Forward, unnormalised discrete Fourier transform in place. The length must be a power of two;
// lengths 0 and 1 are left as they are.
void bareFFT(std::vector<std::complex<double>>& x);

// Turns every probed audio buffer into 2048 values in [0, 1]: the first channel's first 4096
// samples (8-, 16-, 32-bit integers or floats of either byte order, any channel count),
// Hann-windowed, transformed, as logarithmic magnitudes of bins 0 to 2047.
class OxFFTCalc : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(OxFFTCalc)

public:
    static constexpr int FFTSize = 4096;
    static constexpr int SpectrumSize = FFTSize / 2;

    explicit OxFFTCalc(QObject* parent = nullptr);
    ~OxFFTCalc() override;

    const QVector<float>& window() const { return _window; }
    // The spectrum emitted last (all zeros before the first buffer).
    const OxValVec& spectrum() const { return _spectrum; }

    // The transform the analysis uses: 4096 real samples in, bins 0 to 2048 out (2049 values),
    // forward and unnormalised. Allocates nothing. On the calculator's thread only, as the analysis.
    void transformReal(const double* samples, std::complex<double>* bins);

    // Whether calculators made from now on may run the transform on four lanes where the processor
    // has them (x86 with AVX2; default true). The two-lane kernel is the one ARM boards run; tests
    // and benchmarks switch this off to check it here.
    static void setWideKernelAllowed(bool allowed);
    bool usesWideKernel() const;

signals:
    void spectrumReady(const OxValVec& spectrum);

public slots:
    // Analyses one buffer and emits spectrumReady once; drops buffers with an invalid format or
    // samples it cannot read (unknown type, 24-bit, ...). Reads no byte past the buffer's end.
    void onAudioProbed(const QAudioBuffer& audiobuffer);

private:
    bool readFirstChannel(const QAudioBuffer& buffer);
    void writeSpectrum();

    double _pi = 3.141592653589793;
    double _logScale = 0.17;
    QVector<float> _window;
    OxValVec _spectrum;
    // Taken when the receiver of the last spectrum still holds _spectrum, so that writing the
    // next one need not detach (allocate) it.
    OxValVec _spareSpectrum;

    struct Tables;
    std::unique_ptr<Tables> _tables;
};
