// Spectrum analysis of one 4096-sample buffer: our transform against FFTW, KissFFT and the plain
// recursive transform, and our whole analysis against the plain one. Prints the ratios at the end.

#include "audio/oxfftcalc.h"
#include "support/referencefft.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QtEndian>

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int N = 4096;
constexpr double Pi = 3.141592653589793;
using CArray = std::vector<std::complex<double>>;

// The analysis as first designed: 16-bit stereo only, a fresh work array per buffer.
struct LiteralCalc
{
    // The cosine is 1 at both ends, so the weight is 0 at i = 0 and again at i = 4095, and comes
    // close to 1 in the middle. The table is worked out once, so the timed calls only multiply by
    // it.
    LiteralCalc() : window(N), spectrum(N / 2, 0.0f), samples(N)
    {
        for (int i = 0; i < N; ++i)
            window[i] = float(0.5 * (1 - std::cos(2 * pi * i / (N - 1))));
    }
    void onAudioProbed(const QAudioBuffer& buffer)
    {
        const QAudioFormat format = buffer.format();
        if (!format.isValid() || format.channelCount() != 2 || format.sampleType() == QAudioFormat::Unknown)
            return;
        // The new array starts as zeros, so a buffer of fewer than N frames is padded with
        // silence; frames past N are dropped by the min below.
        samples = CArray(N);
        const int n = std::min(buffer.frameCount(), N);
        const auto* data = buffer.constData<qint16>();
        // Stereo frames are interleaved, so index 2 * i picks the first channel and the second is
        // never read.
        for (int i = 0; i < n; ++i)
            samples[i] = std::complex<double>(window[i] * xpcmToReal(data[2 * i]), 0);
        referenceFFT(samples);
        for (int k = 0; k < N / 2; ++k) {
            // A magnitude of 1 gives 0, 10 gives about 0.39, and anything above about 359 is cut
            // to 1. A silent bin has the logarithm minus infinity, which fails both comparisons
            // and ends as 0.
            const double v = logScale * std::log(std::abs(samples[k]));
            spectrum[k] = v > 1 ? 1.0f : v > 0 ? float(v) : 0.0f;
        }
        benchmark::DoNotOptimize(spectrum.data());
    }
    double pi = 3.141592653589793;
    double logScale = 0.17;
    QVector<float> window;
    OxValVec spectrum;
    CArray samples;
};

// Something like music: a chord with harmonics and an envelope over a bass, and a drum hit.
std::vector<double> music()
{
    // The fixed seed makes each call return the same samples, so all the benchmarks work on equal
    // input.
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> out(N);
    for (int i = 0; i < N; ++i) {
        const double t = i / 44100.0;
        double v = 0.2 * std::sin(2 * Pi * 110 * t);
        // Each note rises over the first 1/80 s, about 551 samples, while it decays. The highest
        // partial, 6 * 329.63 Hz, is about 1978 Hz, far below half the sample rate.
        for (double f : {220.0, 277.18, 329.63})
            for (int h = 1; h <= 6; ++h)
                v += 0.08 / h * std::min(1.0, t * 80) * std::exp(-t * 3) * std::sin(2 * Pi * f * h * t);
        v += 0.25 * noise(random) * std::exp(-t * 40);
        // Keeps the sum inside the range that musicBuffer scales to 16 bits: 0.999 becomes 32734
        // and -1 becomes -32767.
        out[i] = std::clamp(v, -1.0, 0.999);
    }
    return out;
}

// The window is applied here, outside the timed loops, so the transform benchmarks measure the
// transform and not the windowing.
std::vector<double> windowedMusic()
{
    std::vector<double> x = music();
    for (int i = 0; i < N; ++i)
        x[i] *= 0.5 * (1 - std::cos(2 * Pi * i / (N - 1)));
    return x;
}

QAudioBuffer musicBuffer()
{
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(2);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    const std::vector<double> left = music();
    // One frame is two 16-bit samples, 4 bytes, so the buffer holds exactly N frames.
    QByteArray data(N * 4, '\0');
    auto* p = reinterpret_cast<uchar*>(data.data());
    for (int i = 0; i < N; ++i, p += 4) {
        qToLittleEndian<qint16>(qint16(std::lround(left[i] * 32767)), p);
        // The second channel is the first played backwards, so the two differ while needing no
        // second signal.
        qToLittleEndian<qint16>(qint16(std::lround(left[N - 1 - i] * 32767)), p + 2);
    }
    return QAudioBuffer(data, format);
}

// Ours as this processor runs it, and with the two-lane kernel that ARM boards run.
void transformOurs(benchmark::State& state, bool wide)
{
    // The switch is static, shared by all instances, and the kernel is picked while calc is
    // constructed. It must be set before that line and is put back to true right after, or the
    // benchmarks that follow would inherit it.
    OxFFTCalc::setWideKernelAllowed(wide);
    OxFFTCalc calc;
    OxFFTCalc::setWideKernelAllowed(true);
    const std::vector<double> in = windowedMusic();
    // Real input gives a spectrum whose upper half mirrors the lower, so N / 2 + 1 = 2049 bins
    // hold it all.
    std::vector<std::complex<double>> out(N / 2 + 1);
    for (auto _ : state) {
        calc.transformReal(in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void transformFFTW(benchmark::State& state)
{
    double* in = fftw_alloc_real(N);
    fftw_complex* out = fftw_alloc_complex(N / 2 + 1);
    // Planning with FFTW_MEASURE runs trial transforms that overwrite both arrays, so the samples
    // may only be copied in afterwards. The plan is tied to these two arrays.
    fftw_plan plan = fftw_plan_dft_r2c_1d(N, in, out, FFTW_MEASURE);
    const std::vector<double> samples = windowedMusic();
    std::copy(samples.begin(), samples.end(), in);
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}

void transformKiss(benchmark::State& state)
{
    // The 0 asks for the forward transform, and the null pointers let the library allocate its own
    // state, which is freed below.
    kiss_fftr_cfg config = kiss_fftr_alloc(N, 0, nullptr, nullptr);
    const std::vector<double> samples = windowedMusic();
    std::vector<kiss_fft_scalar> in(samples.begin(), samples.end());
    std::vector<kiss_fft_cpx> out(N / 2 + 1);
    for (auto _ : state) {
        kiss_fftr(config, in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    kiss_fftr_free(config);
}

void transformLiteral(benchmark::State& state)
{
    const std::vector<double> samples = windowedMusic();
    for (auto _ : state) {
        // The transform works in place, so each iteration needs a new copy; its allocation and
        // filling are part of the measured time.
        CArray x(samples.begin(), samples.end());
        referenceFFT(x);
        benchmark::DoNotOptimize(x.data());
    }
}

void transformBareFFT(benchmark::State& state)
{
    const std::vector<double> samples = windowedMusic();
    CArray x(N);
    for (auto _ : state) {
        // Refills the same array each time, so the copy is timed but no allocation is.
        std::copy(samples.begin(), samples.end(), x.begin());
        bareFFT(x);
        benchmark::DoNotOptimize(x.data());
    }
}

void analysisOurs(benchmark::State& state, bool wide)
{
    OxFFTCalc::setWideKernelAllowed(wide);
    OxFFTCalc calc;
    OxFFTCalc::setWideKernelAllowed(true);
    const QAudioBuffer buffer = musicBuffer();
    for (auto _ : state) {
        calc.onAudioProbed(buffer);
        benchmark::DoNotOptimize(calc.spectrum().constData());
    }
}

void analysisLiteral(benchmark::State& state)
{
    LiteralCalc calc;
    const QAudioBuffer buffer = musicBuffer();
    for (auto _ : state)
        calc.onAudioProbed(buffer);
}

// Console output as usual; also keeps the fastest repetition of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        // The key is the bare name, such as "transformOurs/best", without the suffixes for
        // repetitions and minimum time, and main looks the times up by it. Only the "min"
        // aggregate that repeated() registers is kept.
        for (const Run& run : reports)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                times[run.run_name.function_name] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(reports);
    }
    std::map<std::string, double> times;
};

// Every benchmark runs in repetitions that interleave with the others' (see main), so that the
// load of a shared machine falls on all alike; the ratios use the fastest repetition.
void repeated(benchmark::internal::Benchmark* b)
{
    // The shared unit matters: the adjusted times are in each benchmark's own unit, and main
    // divides them without converting.
    b->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true)->MinTime(0.05);
    b->ComputeStatistics("min",
                         [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

}  // namespace

BENCHMARK_CAPTURE(transformOurs, best, true)->Apply(repeated);
BENCHMARK_CAPTURE(transformOurs, twoLanes, false)->Apply(repeated);
BENCHMARK(transformFFTW)->Apply(repeated);
BENCHMARK(transformKiss)->Apply(repeated);
BENCHMARK(transformLiteral)->Apply(repeated);
BENCHMARK(transformBareFFT)->Apply(repeated);
BENCHMARK_CAPTURE(analysisOurs, best, true)->Apply(repeated);
BENCHMARK_CAPTURE(analysisOurs, twoLanes, false)->Apply(repeated);
BENCHMARK(analysisLiteral)->Apply(repeated);

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    // Placed straight after the program name, so the same flag given by the user comes later and
    // wins.
    args.insert(args.begin() + 1, interleave);
    argc = int(args.size());
    // From here argv points into args, which therefore must not grow or go away while the
    // arguments are parsed.
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& t = reporter.times;
    auto ratio = [&t](const char* label, const char* a, const char* b, const char* target) {
        // A benchmark left out by a filter has no entry, and its ratio is skipped. Counting first
        // also keeps t[...] from inserting an empty one. Times of 12 and 10 print as 1.20.
        if (t.count(a) && t.count(b) && t[b] > 0)
            std::printf("%-44s %8.2f   (%s)\n", label, t[a] / t[b], target);
    };
    OxFFTCalc probe;
    std::printf("\nCPU time ratios (fastest repetitions), one 4096-sample buffer; 'ours' runs %s:\n",
                probe.usesWideKernel() ? "four lanes (AVX2)" : "two lanes");
    ratio("transform: ours / FFTW (double, r2c, MEASURE)", "transformOurs/best", "transformFFTW",
          "target <= 1.5");
    ratio("transform: ours / KissFFT (float, kiss_fftr)", "transformOurs/best", "transformKiss",
          "target < 1");
    ratio("transform: two lanes / FFTW", "transformOurs/twoLanes", "transformFFTW", "as on ARM");
    ratio("transform: two lanes / KissFFT", "transformOurs/twoLanes", "transformKiss", "as on ARM");
    // Here ours is the divisor, so larger is better, the reverse of the ratios above.
    ratio("transform: recursive / ours", "transformLiteral", "transformOurs/best", "speed-up");
    ratio("transform: bareFFT (complex 4096) / ours", "transformBareFFT", "transformOurs/best",
          "information");
    ratio("analysis: recursive / ours", "analysisLiteral", "analysisOurs/best", "target >= 30");
    ratio("analysis: recursive / two lanes", "analysisLiteral", "analysisOurs/twoLanes", "as on ARM");
    return 0;
}
