/*
 * Tests OxFFTCalc and the free functions bareFFT and xpcmToReal by comparing them with a slow,
 * plain reference transform. A typical test generates samples as doubles, packs them into a
 * QAudioBuffer, sends it through onAudioProbed and compares the emitted spectrum with
 * referenceSpectrum within 1e-6. The reference must be fed the values the buffer really holds, so
 * samples are first rounded to the format's steps. Further tests replace or hook the heap
 * functions to prove that analysis neither allocates nor reads past the samples. The counting
 * switches are per thread and must be turned off again before test macros run, as those may
 * allocate too.
 */
#include "audio/oxfftcalc.h"
#include "support/referencefft.h"
#include "support/testmain.h"

#include <QAudioDecoder>
#include <QAudioFormat>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#if defined(TONVIK_UNDER_ASAN)
// AddressSanitizer owns malloc: its hooks count the allocations, and the red zones around every
// block catch a read past the end, so every block counts as guarded.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
static thread_local bool countAllocations = false;
static thread_local int allocations = 0;
// Present so that the same test code builds with either allocator; the hooks here don't read it.
static thread_local size_t guardSize = 0;
static bool isGuarded(const void*)
{
    return true;
}
// Runs for every allocation in the process, but the flag and the counter are thread-local, so only
// a thread that switched counting on adds to its own count.
static void countMalloc(const volatile void*, size_t)
{
    if (countAllocations)
        ++allocations;
}
// Hooks are installed as a pair, so a free hook is needed even though frees aren't counted.
static void countFree(const volatile void*) {}
// A static initialiser installs the hooks during start-up, before any test can switch counting on.
// The variable exists only to run that call.
[[maybe_unused]] static const int hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks(countMalloc, countFree);
#define TONVIK_COUNTS_ALLOCATIONS 1
#elif defined(__GLIBC__)
#include <sys/mman.h>
#include <unistd.h>

// Counts the heap allocations of the calling thread while counting is on, to show that the
// analysis of a buffer allocates nothing. Qt's containers allocate with malloc, not new.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);
// Thread-local, so allocations made by other threads, such as decoder threads, can't disturb a
// test's count.
static thread_local bool countAllocations = false;
static thread_local int allocations = 0;

// While guardSize is set, the calling thread's next block of exactly that size ends right before
// a page that must not be touched: reading one byte past it crashes the test. Sizes that are a
// multiple of 16 keep the block aligned.
static thread_local size_t guardSize = 0;
// Bookkeeping for one guarded mapping. A null user marks the slot as free; otherwise user is the
// address handed to the caller, which lies inside the mapping, so map and span are kept for
// munmap.
struct GuardedBlock
{
    std::atomic<void*> user{nullptr};
    void* map = nullptr;
    size_t span = 0;
};
// A fixed array, because this table is used from inside malloc and free and must not itself need
// the heap.
static GuardedBlock guardedBlocks[8];

// Maps whole pages for the block plus one more, makes the last page inaccessible and places the
// block so that its end touches it. With 4096-byte pages and 6016 bytes, span is 8192 + 4096 =
// 12288, the guard starts at offset 8192 and the block at 8192 - 6016 = 2176, a multiple of 16.
// Returns null if the mapping fails or all slots are taken, and malloc then falls back to an
// ordinary block.
static void* guardedAlloc(size_t size)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Rounds size up to whole pages, then adds the guard page.
    const size_t span = (size + page - 1) / page * page + page;
    void* map = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        return nullptr;
    char* guard = static_cast<char*>(map) + span - page;
    mprotect(guard, page, PROT_NONE);
    for (GuardedBlock& block : guardedBlocks) {
        if (!block.user.load()) {
            block.map = map;
            block.span = span;
            // Stored last: once user is set, free and isGuarded treat the slot as live, so map and
            // span must already be valid.
            block.user = guard - size;
            return guard - size;
        }
    }
    munmap(map, span);
    return nullptr;
}

// The test uses this to confirm that its samples really landed in a guarded block. A null pointer
// is never guarded, although free slots also hold null.
static bool isGuarded(const void* p)
{
    for (GuardedBlock& block : guardedBlocks)
        if (p && block.user.load() == p)
            return true;
    return false;
}

extern "C" void* malloc(size_t size)
{
    if (countAllocations)
        ++allocations;
    // Only an exact match is diverted, and the request is cleared before the mapping is made, so
    // one setting of guardSize guards at most one block.
    if (guardSize && size == guardSize) {
        guardSize = 0;
        if (void* p = guardedAlloc(size))
            return p;
    }
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    if (countAllocations)
        ++allocations;
    // Counted but never guarded: only malloc honours guardSize.
    return __libc_calloc(count, size);
}
// Every pointer freed in the process comes through here. Guarded ones came from mmap and must go
// back through munmap, since glibc's free knows nothing of them; all others pass straight on.
extern "C" void free(void* p)
{
    for (GuardedBlock& block : guardedBlocks) {
        if (p && block.user.load() == p) {
            munmap(block.map, block.span);
            // Cleared after munmap has used map and span, because from here on guardedAlloc may
            // fill the slot again.
            block.user = nullptr;
            return;
        }
    }
    __libc_free(p);
}
extern "C" void* realloc(void* p, size_t size)
{
    if (countAllocations)
        ++allocations;
    // glibc can't resize a mapped block, so the contents move to an ordinary one. __libc_malloc is
    // called directly so that this counts as one allocation, not two.
    if (isGuarded(p)) {
        void* q = __libc_malloc(size);
        // Copies the new size, not the old one, which is why the new size must not exceed the
        // block: a larger one would read into the guard page.
        if (q)
            std::memcpy(q, p, size);  // only shrinking reallocations are expected here
        // Must be the free defined above, which recognises the guarded address and unmaps it.
        free(p);
        return q;
    }
    return __libc_realloc(p, size);
}
#define TONVIK_COUNTS_ALLOCATIONS 1
#endif

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double Rate = 44100;

using CArray = std::vector<std::complex<double>>;

// The spectrum of up to 4096 first-channel samples, computed the plain way.
OxValVec referenceSpectrum(const std::vector<double>& samples)
{
    // The elements start at zero, so input shorter than 4096 samples is zero-padded; anything
    // beyond 4096 is ignored by the loop below.
    CArray x(4096);
    for (size_t i = 0; i < std::min<size_t>(samples.size(), 4096); ++i) {
        // Rounded to float because the calculator's window is stored as float; keeping it in
        // double would add a small difference of its own to every comparison.
        const float w = float(0.5 * (1 - std::cos(2 * Pi * i / 4095)));
        x[i] = std::complex<double>(w * samples[i], 0);
    }
    referenceFFT(x);
    OxValVec spectrum(2048);
    for (int k = 0; k < 2048; ++k) {
        // Magnitudes up to 1 give a logarithm of 0 or less and are shown as 0; the value reaches 1
        // at e^(1/0.17), about 359. A zero bin gives minus infinity, which also ends as 0. A
        // full-scale sine centred on a bin has magnitude of about 4096 / 4 = 1024, giving 0.17 *
        // 6.93 = 1.18, shown as 1.
        const double v = 0.17 * std::log(std::abs(x[k]));
        spectrum[k] = v > 1 ? 1.0f : v > 0 ? float(v) : 0.0f;
    }
    return spectrum;
}

double maxDifference(const OxValVec& a, const OxValVec& b)
{
    // Infinity fails every tolerance check, so the empty vector that analyse returns on failure
    // can't pass as a match.
    if (a.size() != b.size())
        return INFINITY;
    double worst = 0;
    for (int i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(double(a[i]) - double(b[i])));
    return worst;
}

// Chords with harmonics and envelopes over a bass line, with noise bursts as drums.
std::vector<double> music(int frames, int offset, unsigned seed)
{
    // The fixed seed makes a call repeatable: tests call this twice with the same arguments, once
    // for the buffer and once for the reference.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 1);
    const double chords[3][3] = {{220.0, 277.18, 329.63}, {196.0, 246.94, 293.66}, {174.61, 220.0, 261.63}};
    std::vector<double> out(frames);
    for (int i = 0; i < frames; ++i) {
        // The offset selects where in the tune the excerpt starts. 22050 gives t = 0.5 s, the
        // start of beat 2, which is even and so opens with a noise burst; 52000 gives 1.18 s, well
        // into the decay of beat 4.
        const double t = (i + offset) / Rate;
        const int beat = int(t * 4);
        const double sinceBeat = t - beat / 4.0;
        // A beat lasts a quarter of a second and a chord eight beats, so the harmony changes every
        // 2 seconds and repeats after 6.
        const double* chord = chords[(beat / 8) % 3];
        double v = 0;
        // Rises linearly over the first 1/80 s (12.5 ms) of a beat, then follows the exponential
        // decay.
        const double envelope = std::min(1.0, sinceBeat * 80) * std::exp(-sinceBeat * 3);
        for (int note = 0; note < 3; ++note)
            for (int h = 1; h <= 6; ++h)
                v += 0.08 / h * envelope * std::sin(2 * Pi * chord[note] * h * t + note);
        v += 0.2 * std::sin(2 * Pi * chord[0] / 2 * t) * std::exp(-sinceBeat * 6);
        if (beat % 2 == 0)
            v += 0.25 * noise(random) * std::exp(-sinceBeat * 40);
        // The top is kept below 1 because signed PCM has no sample for +1.
        out[i] = std::clamp(v, -1.0, 0.999);
    }
    return out;
}

std::vector<double> tone(int frames, double frequency, double amplitude)
{
    std::vector<double> out(frames);
    for (int i = 0; i < frames; ++i)
        out[i] = amplitude * std::sin(2 * Pi * frequency * i / Rate);
    return out;
}

std::vector<double> whiteNoise(int frames, double amplitude, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-amplitude, amplitude);
    std::vector<double> out(frames);
    for (double& v : out)
        v = uniform(random);
    return out;
}

// Rounds to what the sample format can hold (steps of 2^-bits), in [-1, 1).
std::vector<double> quantised(std::vector<double> samples, int bits)
{
    // With 8 bits the scale is 128: 0.3 becomes round(38.4) / 128 = 0.296875, and 1.0 is capped at
    // 127 / 128, the largest value a signed sample can hold.
    const double scale = std::ldexp(1.0, bits - 1);
    for (double& v : samples)
        v = std::clamp(std::round(v * scale), -scale, scale - 1) / scale;
    return samples;
}

QAudioFormat audioFormat(QAudioFormat::SampleType type, int bits, int channels,
                         QAudioFormat::Endian order = QAudioFormat::LittleEndian)
{
    QAudioFormat format;
    format.setSampleRate(int(Rate));
    format.setChannelCount(channels);
    format.setSampleSize(bits);
    format.setSampleType(type);
    format.setByteOrder(order);
    format.setCodec(QStringLiteral("audio/pcm"));
    return format;
}

// Writes byte by byte through Qt's endian helpers, so p needs no alignment and the result doesn't
// depend on the host's byte order.
template <typename T> void put(uchar* p, T value, bool big)
{
    if (big)
        qToBigEndian(value, p);
    else
        qToLittleEndian(value, p);
}

// Writes one sample in the given format. The integer casts truncate rather than round, so a value
// survives exactly only if it is a multiple of the format's step; makeBuffer's callers therefore
// pass samples quantised to 8 bits when they compare integer formats. An input of +1 would not fit
// an integer format.
void encode(uchar* p, double v, const QAudioFormat& format)
{
    const bool big = format.byteOrder() == QAudioFormat::BigEndian;
    const int bits = format.sampleSize();
    const double scale = std::ldexp(1.0, bits - 1);
    switch (format.sampleType()) {
    case QAudioFormat::SignedInt:
        if (bits == 8)
            *p = uchar(qint8(v * scale));
        else if (bits == 16)
            put<qint16>(p, qint16(v * scale), big);
        else
            put<qint32>(p, qint32(v * scale), big);
        break;
    case QAudioFormat::UnSignedInt:
        // Unsigned samples are offset by half the range: in 8 bits 0 is stored as 128, -1 as 0 and
        // 0.5 as 64 + 128 = 192.
        if (bits == 8)
            *p = uchar(v * scale + scale);
        else if (bits == 16)
            put<quint16>(p, quint16(v * scale + scale), big);
        else
            put<quint32>(p, quint32(v * scale + scale), big);
        break;
    case QAudioFormat::Float:
        if (bits == 32)
            put<float>(p, float(v), big);
        else
            put<double>(p, v, big);
        break;
    default:
        break;
    }
}

// A buffer whose first channel holds `first`; the other channels hold loud noise.
QAudioBuffer makeBuffer(const std::vector<double>& first, const QAudioFormat& format, int extraBytes = 0)
{
    const int bytes = format.sampleSize() / 8;
    const int channels = format.channelCount();
    // The extra bytes follow the last whole frame and stay zero; they imitate a buffer that ends
    // in the middle of a frame.
    QByteArray data(int(first.size()) * channels * bytes + extraBytes, '\0');
    auto* p = reinterpret_cast<uchar*>(data.data());
    std::mt19937 random(7);
    // Gives -1.00 to 0.99, which fits every integer format: in 8 bits 0.99 * 128 = 126.72 is still
    // below 127. If a calculator mixed in another channel, this noise would upset the comparison.
    std::uniform_int_distribution<int> other(-100, 99);
    for (size_t i = 0; i < first.size(); ++i) {
        encode(p, first[i], format);
        p += bytes;
        for (int c = 1; c < channels; ++c, p += bytes)
            encode(p, other(random) / 100.0, format);
    }
    return QAudioBuffer(data, format);
}

// The length comes from the left channel: a shorter right channel is filled with silence and a
// longer one is cut off.
QAudioBuffer stereo16(const std::vector<double>& left, const std::vector<double>& right = {})
{
    const QAudioFormat format = audioFormat(QAudioFormat::SignedInt, 16, 2);
    QByteArray data(int(left.size()) * 4, '\0');
    auto* p = reinterpret_cast<uchar*>(data.data());
    // Rounds and clamps just as quantised(samples, 16) does, so the quantised samples are exactly
    // what the calculator reads back and are the right input for the reference.
    auto sample = [](double v) { return qint16(std::clamp<long>(std::lround(v * 32768), -32768, 32767)); };
    for (size_t i = 0; i < left.size(); ++i, p += 4) {
        put<qint16>(p, sample(left[i]), false);
        put<qint16>(p + 2, i < right.size() ? sample(right[i]) : qint16(0), false);
    }
    return QAudioBuffer(data, format);
}

// A 16-bit PCM WAV file of the given samples, every channel the same.
bool writeWav(const QString& path, const std::vector<double>& samples, int channels)
{
    QByteArray data;
    for (double v : samples) {
        uchar bytes[2];
        // 0.99997 * 32768 = 32767.02 rounds to 32767, the largest 16-bit sample; an upper limit of
        // 1 would overflow to 32768.
        qToLittleEndian<qint16>(qint16(std::lround(std::clamp(v, -1.0, 0.99997) * 32768)), bytes);
        for (int c = 0; c < channels; ++c)
            data.append(reinterpret_cast<const char*>(bytes), 2);
    }
    QByteArray header("RIFF");
    auto u32 = [&header](quint32 v) {
        uchar b[4];
        qToLittleEndian(v, b);
        header.append(reinterpret_cast<const char*>(b), 4);
    };
    auto u16 = [&header](quint16 v) {
        uchar b[2];
        qToLittleEndian(v, b);
        header.append(reinterpret_cast<const char*>(b), 2);
    };
    // The size of everything after this field: 4 bytes for WAVE, 8 + 16 for the format chunk and 8
    // for the data chunk's header make 36, plus the samples. The fields must be appended in
    // exactly this order.
    u32(36 + data.size());
    header.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(quint16(channels));
    u32(quint32(Rate));
    // Bytes per second: for stereo 44100 * 2 * 2 = 176400.
    u32(quint32(Rate) * 2 * channels);
    u16(quint16(2 * channels));
    u16(16);
    header.append("data");
    u32(quint32(data.size()));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(header + data) == header.size() + data.size();
}

// The first channel of a decoded buffer, read independently of the calculator.
std::vector<double> firstChannel(const QAudioBuffer& buffer)
{
    const QAudioFormat format = buffer.format();
    std::vector<double> out;
    const int frames = buffer.frameCount();
    const int channels = format.channelCount();
    // Handles signed 16-bit and 32-bit float. Any other format gives an empty vector, which the
    // decoding test skips without counting the buffer.
    if (format.sampleType() == QAudioFormat::SignedInt && format.sampleSize() == 16) {
        const qint16* data = buffer.constData<qint16>();
        for (int i = 0; i < frames; ++i)
            out.push_back(data[i * channels] / 32768.0);
    } else if (format.sampleType() == QAudioFormat::Float && format.sampleSize() == 32) {
        const float* data = buffer.constData<float>();
        for (int i = 0; i < frames; ++i)
            out.push_back(data[i * channels]);
    }
    return out;
}

// Sends one buffer through the calculator in the calling thread and returns the emitted spectrum.
// Anything but exactly one signal gives an empty vector, which maxDifference then reports as
// infinitely far from the reference.
OxValVec analyse(OxFFTCalc& calc, const QAudioBuffer& buffer)
{
    QSignalSpy spy(&calc, &OxFFTCalc::spectrumReady);
    calc.onAudioProbed(buffer);
    if (spy.count() != 1)
        return {};
    return spy.at(0).at(0).value<OxValVec>();
}

}  // namespace

// Lets sample vectors be used as columns of test data, which are stored by metatype.
Q_DECLARE_METATYPE(std::vector<double>)

class Sender : public QObject
{
    Q_OBJECT
signals:
    void audioBufferProbed(const QAudioBuffer& buffer);
};

// Collects spectra in the order they arrive. It lives in the test's thread, so spectra may be read
// there without a lock while the calculator works in another.
class Receiver : public QObject
{
    Q_OBJECT
public slots:
    void onSpectrumReady(const OxValVec& spectrum) { spectra.append(spectrum); }

public:
    QVector<OxValVec> spectra;
};

class TestOxFFTCalc : public QObject
{
    Q_OBJECT

private slots:
    void windowIsSymmetricHann()
    {
        OxFFTCalc calc;
        const QVector<float>& w = calc.window();
        QCOMPARE(w.size(), 4096);
        QCOMPARE(w.first(), 0.0f);
        QCOMPARE(w.last(), 0.0f);
        for (int i = 0; i < 4096; ++i) {
            // Dividing by 4095 rather than 4096 makes both ends zero: at i = 4095 the angle is a
            // full turn and the cosine is 1 again.
            QCOMPARE(w[i], float(0.5 * (1 - std::cos(2 * Pi * i / 4095))));
            QCOMPARE(w[i], w[4095 - i]);
        }
        // The peak lies at 2047.5, between two samples, so the largest value comes close to 1
        // without reaching it.
        QVERIFY(w[2047] > 0.9999f && w[2047] < 1.0f);
    }

    void xpcmToReal_data()
    {
        QTest::addColumn<int>("sample");
        QTest::addColumn<double>("value");
        QTest::addRow("zero") << 0 << 0.0;
        // 1 / 32768, the step of a 16-bit sample.
        QTest::addRow("smallest step") << 1 << 0.000030517578125;
        QTest::addRow("most negative is -1") << -32768 << -1.0;
        QTest::addRow("most positive stays below 1") << 32767 << 32767 / 32768.0;
        QTest::addRow("half") << -16384 << -0.5;
    }

    void xpcmToReal()
    {
        QFETCH(int, sample);
        QFETCH(double, value);
        // The leading :: selects the free function; without it the name would mean this test slot.
        QCOMPARE(::xpcmToReal(short(sample)), value);
    }

    void bareFFTSmallLengths()
    {
        std::vector<std::complex<double>> none;
        bareFFT(none);
        QVERIFY(none.empty());
        std::vector<std::complex<double>> one{{3, -4}};
        bareFFT(one);
        QCOMPARE(one[0], std::complex<double>(3, -4));
        // A two-point transform is the sum and the difference: (1 + 5, 2 - 7) = (6, -5) and (1 -
        // 5, 2 + 7) = (-4, 9).
        std::vector<std::complex<double>> two{{1, 2}, {5, -7}};
        bareFFT(two);
        QCOMPARE(two[0], std::complex<double>(6, -5));
        QCOMPARE(two[1], std::complex<double>(-4, 9));
    }

    void bareFFTMatchesReference_data()
    {
        QTest::addColumn<int>("length");
        for (int n : {4, 8, 16, 32, 128, 512, 2048, 4096, 8192})
            QTest::addRow("%d points", n) << n;
    }

    void bareFFTMatchesReference()
    {
        QFETCH(int, length);
        std::mt19937 random(length);
        std::uniform_real_distribution<double> uniform(-1, 1);
        CArray x(length);
        for (auto& v : x)
            v = {uniform(random), uniform(random)};
        CArray expected = x;
        referenceFFT(expected);
        bareFFT(x);
        // The tolerance grows with the length, as rounding errors add up over more terms: about
        // 4.1e-9 for 4096 points.
        for (int k = 0; k < length; ++k)
            QVERIFY2(std::abs(x[k] - expected[k]) < 1e-12 * length, qPrintable(QString::number(k)));
    }

    void transformRealMatchesReference()
    {
        std::vector<double> samples = whiteNoise(4096, 1.0, 3);
        CArray expected(samples.begin(), samples.end());
        referenceFFT(expected);
        for (bool wide : {false, true}) {
            // The switch is static, so it is set back to true straight after construction, before
            // a failing check could leave the function and carry it over to later tests. The
            // calculator is expected to keep the kernel it was built with.
            OxFFTCalc::setWideKernelAllowed(wide);
            OxFFTCalc calc;
            OxFFTCalc::setWideKernelAllowed(true);
            // Only the portable case can be asserted: with the wide kernel allowed, the processor
            // may still not have it.
            QVERIFY(wide || !calc.usesWideKernel());
            // Real input has a mirrored spectrum, so bins 0 to 2048, that is 4096 / 2 + 1 of them,
            // describe it fully.
            std::vector<std::complex<double>> bins(2049);
            calc.transformReal(samples.data(), bins.data());
            for (int k = 0; k <= 2048; ++k)
                QVERIFY2(std::abs(bins[k] - expected[k]) < 1e-10, qPrintable(QString::number(k)));
        }
    }

    // Every spectrum equals the plain algorithm's bin for bin.
    void spectrumMatchesReference_data()
    {
        QTest::addColumn<std::vector<double>>("left");
        QTest::addColumn<std::vector<double>>("right");
        QTest::addColumn<int>("saturatedBin");  // a bin that must show 1, or -1
        // True where every one of the 2048 values must be exactly 0, false where at least one must
        // be above it.
        QTest::addColumn<bool>("silent");
        const std::vector<double> none;
        QTest::addRow("silence") << std::vector<double>(4096, 0.0) << none << -1 << true;
        // A single frame meets the window's first value, which is 0, so even a loud sample gives
        // silence.
        QTest::addRow("one frame") << std::vector<double>{0.5} << none << -1 << true;
        QTest::addRow("right channel alone") << none << tone(4096, 1000, 0.9) << -1 << true;
        QTest::addRow("right channel alone, left silent")
            << std::vector<double>(4096, 0.0) << whiteNoise(4096, 0.9, 4) << -1 << true;
        // At this frequency exactly 100 periods fit into 4096 samples, so the energy is centred on
        // bin 100 and saturates it.
        QTest::addRow("full-scale sine at bin 100")
            << tone(4096, 100 * Rate / 4096, 0.99997) << none << 100 << false;
        QTest::addRow("sine between bins") << tone(4096, 1234.5, 0.5) << none << -1 << false;
        QTest::addRow("quiet sine") << tone(4096, 440, 0.002) << none << -1 << false;
        // The sign flips every 64 samples, a period of 128, so the fundamental falls on bin 4096 /
        // 128 = 32.
        std::vector<double> square(4096);
        for (int i = 0; i < 4096; ++i)
            square[i] = (i / 64) % 2 ? -1.0 : 0.99997;
        QTest::addRow("full-scale square") << square << none << 32 << false;
        QTest::addRow("white noise") << whiteNoise(4096, 1.0, 1) << whiteNoise(4096, 1.0, 2) << -1 << false;
        QTest::addRow("quiet noise") << whiteNoise(4096, 0.05, 5) << none << -1 << false;
        QTest::addRow("music, chord attack") << music(4096, 0, 11) << music(4096, 300, 12) << -1 << false;
        QTest::addRow("music, drum hit") << music(4096, 22050, 13) << none << -1 << false;
        QTest::addRow("music, decay") << music(4096, 52000, 14) << none << -1 << false;
        QTest::addRow("1001 frames, zero-padded") << music(1001, 8000, 15) << none << -1 << false;
        QTest::addRow("10000 frames, first 4096 used") << music(10000, 30000, 16) << none << -1 << false;
        QTest::addRow("1152 frames of an MP3 buffer") << tone(1152, 3000, 0.7) << none << -1 << false;
    }

    void spectrumMatchesReference()
    {
        QFETCH(std::vector<double>, left);
        QFETCH(std::vector<double>, right);
        QFETCH(int, saturatedBin);
        QFETCH(bool, silent);
        // stereo16 takes its length from the left channel, so without this the right channel's
        // samples would be dropped and the rows with sound on the right alone would test nothing.
        if (right.size() > left.size())
            left.resize(right.size(), 0.0);
        const std::vector<double> leftAsRead = quantised(left, 16);
        const OxValVec expected = referenceSpectrum(leftAsRead);
        // The portable kernel first, then the one this processor may have.
        OxFFTCalc::setWideKernelAllowed(false);
        OxFFTCalc portable;
        OxFFTCalc::setWideKernelAllowed(true);
        const OxValVec fromPortable = analyse(portable, stereo16(left, right));
        QVERIFY2(maxDifference(fromPortable, expected) <= 1e-6,
                 qPrintable(QString::number(maxDifference(fromPortable, expected))));
        OxFFTCalc calc;
        const OxValVec spectrum = analyse(calc, stereo16(left, right));
        QCOMPARE(spectrum.size(), 2048);
        // Exact equality, with no tolerance: a spectrum must not depend on which kernel computed
        // it.
        QCOMPARE(spectrum, fromPortable);
        QVERIFY2(maxDifference(spectrum, expected) <= 1e-6,
                 qPrintable(QString::number(maxDifference(spectrum, expected))));
        const bool allZero = std::all_of(spectrum.begin(), spectrum.end(), [](float v) { return v == 0.0f; });
        // Guards against a comparison that passes only because both sides are zero, and checks
        // that silence gives exact zeros.
        QCOMPARE(allZero, silent);
        if (saturatedBin >= 0)
            QCOMPARE(spectrum[saturatedBin], 1.0f);
        for (float v : spectrum)
            QVERIFY(v >= 0.0f && v <= 1.0f);
        QCOMPARE(calc.spectrum(), spectrum);
    }

    // The first channel of every supported sample format and channel count gives the same
    // spectrum; values are chosen so that every format holds them exactly.
    void formats_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("extraBytes");
        const int le = QAudioFormat::LittleEndian, be = QAudioFormat::BigEndian;
        const int s = QAudioFormat::SignedInt, u = QAudioFormat::UnSignedInt, f = QAudioFormat::Float;
        QTest::addRow("signed 8-bit stereo") << s << 8 << le << 2 << 0;
        QTest::addRow("unsigned 8-bit mono") << u << 8 << le << 1 << 0;
        QTest::addRow("unsigned 8-bit stereo") << u << 8 << le << 2 << 0;
        QTest::addRow("signed 16-bit mono") << s << 16 << le << 1 << 0;
        QTest::addRow("signed 16-bit big-endian stereo") << s << 16 << be << 2 << 0;
        QTest::addRow("signed 16-bit 5.1") << s << 16 << le << 6 << 0;
        QTest::addRow("unsigned 16-bit stereo") << u << 16 << le << 2 << 0;
        QTest::addRow("signed 32-bit stereo") << s << 32 << le << 2 << 0;
        QTest::addRow("signed 32-bit big-endian mono") << s << 32 << be << 1 << 0;
        QTest::addRow("unsigned 32-bit stereo") << u << 32 << le << 2 << 0;
        QTest::addRow("float stereo (Vorbis)") << f << 32 << le << 2 << 0;
        QTest::addRow("float big-endian mono") << f << 32 << be << 1 << 0;
        QTest::addRow("float 3 channels") << f << 32 << le << 3 << 0;
        QTest::addRow("double stereo") << f << 64 << le << 2 << 0;
        // A frame is 4 bytes here, so 2 extra bytes are half of one; in the next row a frame is 8
        // bytes and 7 are left over. Both must be ignored.
        QTest::addRow("signed 16-bit stereo, half a frame at the end") << s << 16 << le << 2 << 2;
        QTest::addRow("float stereo, 7 stray bytes at the end") << f << 32 << le << 2 << 7;
    }

    void formats()
    {
        QFETCH(int, type);
        QFETCH(int, bits);
        QFETCH(int, order);
        QFETCH(int, channels);
        QFETCH(int, extraBytes);
        const QAudioFormat format =
            audioFormat(QAudioFormat::SampleType(type), bits, channels, QAudioFormat::Endian(order));
        // Quantising to 8 bits makes every sample a multiple of 1/128, which all the formats above
        // store exactly, so one reference serves them all. 3000 frames also leave part of the
        // window to be zero-padded.
        const std::vector<double> first = quantised(music(3000, 20000, 21), 8);
        OxFFTCalc calc;
        const OxValVec spectrum = analyse(calc, makeBuffer(first, format, extraBytes));
        const OxValVec expected = referenceSpectrum(first);
        // Makes sure the reference has clearly visible bins; a nearly empty spectrum would prove
        // little about reading the format.
        QVERIFY(std::any_of(expected.begin(), expected.end(), [](float v) { return v > 0.5f; }));
        QVERIFY2(maxDifference(spectrum, expected) <= 1e-6,
                 qPrintable(QString::number(maxDifference(spectrum, expected))));
    }

#ifdef TONVIK_COUNTS_ALLOCATIONS
    // The buffer's samples end right before a page that must not be touched (the buffer keeps a
    // copy of exactly its whole frames): reading one byte too many crashes the test.
    void readsNothingPastTheEnd_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("channels");
        QTest::addRow("unsigned 8-bit stereo") << int(QAudioFormat::UnSignedInt) << 8 << 2;
        QTest::addRow("signed 8-bit mono") << int(QAudioFormat::SignedInt) << 8 << 1;
        QTest::addRow("16-bit stereo") << int(QAudioFormat::SignedInt) << 16 << 2;
        QTest::addRow("16-bit mono") << int(QAudioFormat::SignedInt) << 16 << 1;
        QTest::addRow("float 5.1") << int(QAudioFormat::Float) << 32 << 6;
        QTest::addRow("double mono") << int(QAudioFormat::Float) << 64 << 1;
    }

    void readsNothingPastTheEnd()
    {
        QFETCH(int, type);
        QFETCH(int, bits);
        QFETCH(int, channels);
        const QAudioFormat format = audioFormat(QAudioFormat::SampleType(type), bits, channels);
        // 1504 frames: a whole number of 16-byte steps in every format.
        const std::vector<double> first = quantised(music(1504, 4000, 61), 8);
        const QAudioBuffer made = makeBuffer(first, format);
        // An exact copy of the sample bytes, made before the guard is armed, so that its own
        // allocation can't take the guarded block.
        const QByteArray bytes(made.constData<char>(), made.byteCount());
        // Armed only around the constructor below, whose copy of the samples is the block to be
        // guarded. For 16-bit stereo that is 1504 * 4 = 6016 bytes.
        guardSize = size_t(bytes.size());
        const QAudioBuffer buffer(bytes, format);
        guardSize = 0;
        // Without this the test would pass unnoticed if the samples had ended up in an ordinary
        // block.
        QVERIFY(isGuarded(buffer.constData()));
        OxFFTCalc calc;
        const OxValVec spectrum = analyse(calc, buffer);
        QVERIFY(maxDifference(spectrum, referenceSpectrum(first)) <= 1e-6);
    }
#endif

    void floatSamplesOutsideRange()
    {
        // Overshoot is clipped, NaN is silence: the spectrum stays finite and in [0, 1].
        std::vector<double> first = tone(4096, 500, 1.5);
        first[100] = NAN;
        first[200] = INFINITY;
        first[300] = -INFINITY;
        std::vector<double> clipped = first;
        // NaN must be handled before the clamp, which would let it through. The upper limit is 1 -
        // 2^-24, the largest float below 1; the infinities end at the two limits.
        for (double& v : clipped)
            v = std::isnan(v) ? 0.0 : std::clamp(v, -1.0, 1.0 - 1.0 / 16777216);
        OxFFTCalc calc;
        const OxValVec spectrum = analyse(calc, makeBuffer(first, audioFormat(QAudioFormat::Float, 32, 2)));
        QVERIFY(maxDifference(spectrum, referenceSpectrum(clipped)) <= 1e-6);
    }

    void dropped_data()
    {
        QTest::addColumn<QAudioFormat>("format");
        QTest::addRow("unknown sample type") << audioFormat(QAudioFormat::Unknown, 16, 2);
        QTest::addRow("invalid format") << QAudioFormat();
        // Valid in every respect but the sample rate, so that alone must cause the buffer to be
        // dropped.
        QTest::addRow("no sample rate") << [] {
            QAudioFormat format = audioFormat(QAudioFormat::SignedInt, 16, 2);
            format.setSampleRate(-1);
            return format;
        }();
        QTest::addRow("24-bit samples") << audioFormat(QAudioFormat::SignedInt, 24, 2);
        QTest::addRow("12-bit samples") << audioFormat(QAudioFormat::SignedInt, 12, 2);
        QTest::addRow("16-bit float") << audioFormat(QAudioFormat::Float, 16, 2);
        QTest::addRow("no channels") << audioFormat(QAudioFormat::SignedInt, 16, 0);
    }

    void dropped()
    {
        QFETCH(QAudioFormat, format);
        OxFFTCalc calc;
        QSignalSpy spy(&calc, &OxFFTCalc::spectrumReady);
        // The bytes are not zero and would fill 4096 frames of up to 8 bytes each, so the format
        // is the only reason to drop the buffer. Dropping means no signal at all, not a silent
        // spectrum.
        calc.onAudioProbed(QAudioBuffer(QByteArray(4096 * 8, '\x40'), format));
        calc.onAudioProbed(QAudioBuffer());
        QCOMPARE(spy.count(), 0);
    }

    void buffersDoNotCarryOver()
    {
        OxFFTCalc calc;
        // Loud noise fills all 4096 places first. If the 500 frames that follow didn't have the
        // rest cleared behind them, the noise would show in their spectrum.
        analyse(calc, stereo16(whiteNoise(4096, 1.0, 9)));
        const OxValVec afterShort = analyse(calc, stereo16(tone(500, 800, 0.5)));
        QVERIFY(maxDifference(afterShort, referenceSpectrum(quantised(tone(500, 800, 0.5), 16))) <= 1e-6);
        const OxValVec silent = analyse(calc, stereo16(std::vector<double>(10, 0.0)));
        QCOMPARE(silent.size(), 2048);
        QVERIFY(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0.0f; }));
    }

#ifdef TONVIK_COUNTS_ALLOCATIONS
    void analysisAllocatesNothing()
    {
        OxFFTCalc calc;
        const QAudioBuffer loud = stereo16(music(4096, 22050, 31));
        const QAudioBuffer floats =
            makeBuffer(quantised(music(1024, 100, 32), 8), audioFormat(QAudioFormat::Float, 32, 2));
        // Run once before counting, so only the steady state is measured and there is a spectrum
        // to hold on to.
        calc.onAudioProbed(loud);
        // A receiver still holds the last spectrum, as a queued connection does.
        const OxValVec held = calc.spectrum();
        // The count sees an allocation at all (with the sanitizer's hooks as with our malloc).
        allocations = 0;
        countAllocations = true;
        // If this allocation went uncounted, the zeros checked below would mean nothing.
        const QByteArray probe(64, 'x');
        countAllocations = false;
        QVERIFY(allocations > 0);
        // The list copies its buffers before counting starts. The loud buffer comes last, so the
        // final spectrum must equal the one held from the first run on that same buffer.
        for (const QAudioBuffer& buffer : {floats, loud}) {
            allocations = 0;
            countAllocations = true;
            calc.onAudioProbed(buffer);
            // Counting stops before QCOMPARE, whose own work must not be counted.
            countAllocations = false;
            QCOMPARE(allocations, 0);
        }
        QCOMPARE(held, calc.spectrum());
        QVERIFY(maxDifference(held, referenceSpectrum(quantised(music(4096, 22050, 31), 16))) <= 1e-6);
    }
#endif

    // Real decoded audio, as GStreamer hands it out: a mono talk station shows a live spectrum
    // and stereo music too, each buffer equal to the plain algorithm's.
    void decodedWavMatchesReference_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addRow("mono") << 1;
        QTest::addRow("stereo") << 2;
    }

    void decodedWavMatchesReference()
    {
        QFETCH(int, channels);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("music.wav"));
        QVERIFY(writeWav(path, music(int(Rate), 0, 51), channels));
        QAudioDecoder decoder;
        decoder.setSourceFilename(path);
        OxFFTCalc calc;
        QSignalSpy spectra(&calc, &OxFFTCalc::spectrumReady);
        int buffers = 0, live = 0;
        double worst = 0;
        // Runs for each buffer the decoder announces, inside the event loop of the wait below. A
        // failed QCOMPARE in here only leaves the lambda, but the failure is still recorded.
        connect(&decoder, &QAudioDecoder::bufferReady, this, [&] {
            const QAudioBuffer buffer = decoder.read();
            const std::vector<double> first = firstChannel(buffer);
            if (first.empty())
                return;
            QCOMPARE(buffer.format().channelCount(), channels);
            ++buffers;
            calc.onAudioProbed(buffer);
            worst = std::max(worst, maxDifference(calc.spectrum(), referenceSpectrum(first)));
            if (std::any_of(calc.spectrum().begin(), calc.spectrum().end(), [](float v) { return v > 0.5f; }))
                ++live;
        });
        // Created before start, so the signal can't be missed however soon decoding ends.
        QSignalSpy finished(&decoder, &QAudioDecoder::finished);
        decoder.start();
        QVERIFY(finished.wait(30000));
        QVERIFY2(buffers >= 5, qPrintable(QString::number(buffers)));
        // One spectrum for every decoded buffer: none dropped and none sent twice.
        QCOMPARE(spectra.count(), buffers);
        QVERIFY(live >= buffers / 2);
        QVERIFY2(worst <= 1e-6, qPrintable(QString::number(worst)));
    }

    // As the player page uses it: in a worker thread, buffers in and spectra out queued, by the
    // type names of the signatures.
    void worksInWorkerThread()
    {
        // Must come first: connections that cross threads copy their arguments by type name, and
        // the string-based connect below relies on the name OxValVec.
        oxRegisterValVec();
        QThread thread;
        OxFFTCalc calc;
        // From here on the calculator's slot runs in the worker thread, and its signal is queued
        // back to the receiver in this one.
        calc.moveToThread(&thread);
        Sender sender;
        QVERIFY(connect(&sender, SIGNAL(audioBufferProbed(QAudioBuffer)), &calc,
                        SLOT(onAudioProbed(QAudioBuffer))));
        Receiver receiver;
        QVERIFY(connect(&calc, SIGNAL(spectrumReady(OxValVec)), &receiver, SLOT(onSpectrumReady(OxValVec))));
        thread.start();
        const std::vector<double> first = music(4096, 11025, 41);
        const std::vector<double> second = tone(2000, 5000, 0.9);
        emit sender.audioBufferProbed(stereo16(first));
        emit sender.audioBufferProbed(stereo16(second));
        // Runs the event loop while waiting, without which the queued spectra would not reach the
        // receiver.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.spectra.size(), 2, 20000);
        // The worker must have ended before this function returns, because the calculator and the
        // QThread are destroyed here.
        thread.quit();
        QVERIFY(thread.wait(20000));
        // Events queued from one thread to one object keep their order, so the spectra arrive in
        // the order the buffers were sent.
        QVERIFY(maxDifference(receiver.spectra[0], referenceSpectrum(quantised(first, 16))) <= 1e-6);
        QVERIFY(maxDifference(receiver.spectra[1], referenceSpectrum(quantised(second, 16))) <= 1e-6);
        QVERIFY(receiver.spectra[0] != receiver.spectra[1]);
    }
};

// The classes with Q_OBJECT are declared in this source file, not in a header, so moc's output has
// to be included at the end, after their definitions.
TONVIK_TEST_MAIN(TestOxFFTCalc)
#include "tst_oxfftcalc.moc"
