// Cost of one animation frame of each flip-digit transition at the clock's digit size, against
// the floor of drawing the digits' pixmap once in the same run, and the cost of a change of value.

#include "widgets/oxflipdigit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

const QSize ClockDigit(254, 215);

class BenchDigit : public OxFlipDigit
{
public:
    explicit BenchDigit(FlipMode mode)
    {
        resize(ClockDigit);
        setTransition(mode);
        setValue(59);
        flipTo(0);
        sendResize();
    }

    void setTime(int ms) { _timeLine.setCurrentTime(ms); }
    int duration() const { return _timeLine.duration(); }
    void prepare() { preparePixmap(); }
    const QPixmap& digits() { return digitsPixmap(); }

private:
    void sendResize()
    {
        // Deliver the pending resize now, not inside the first timed frame.
        QImage scratch(ClockDigit, QImage::Format_ARGB32_Premultiplied);
        render(&scratch);
    }
};

// The backing store of the window is an image of this format.
QImage target()
{
    QImage image(ClockDigit, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

void BM_Floor_DrawDigitsPixmap(benchmark::State& state)
{
    BenchDigit digit(OxFlipDigit::Flip);
    QImage image = target();
    for (auto _ : state) {
        QPainter painter(&image);
        painter.drawPixmap(0, 0, digit.digits());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Floor_DrawDigitsPixmap)->Unit(benchmark::kMicrosecond);

void BM_StillCard(benchmark::State& state)
{
    BenchDigit digit(OxFlipDigit::Flip);
    digit.setTime(digit.duration());  // the animation has ended
    QImage image = target();
    for (auto _ : state) {
        digit.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_StillCard)->Unit(benchmark::kMicrosecond);

// One frame, averaged over the whole animation: each iteration paints the next moment of it.
void BM_Frame(benchmark::State& state)
{
    BenchDigit digit(OxFlipDigit::FlipMode(state.range(0)));
    QImage image = target();
    int ms = 0;
    for (auto _ : state) {
        digit.setTime(ms);
        ms = (ms + 7) % digit.duration();
        digit.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Frame)->ArgName("Slide")->Arg(OxFlipDigit::Slide)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->ArgName("Flip")->Arg(OxFlipDigit::Flip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->ArgName("Rotate")->Arg(OxFlipDigit::Rotate)->Unit(benchmark::kMicrosecond);

// The dearest single moments: the card barely turned, where it covers the most pixels.
void BM_FrameAt(benchmark::State& state)
{
    BenchDigit digit(OxFlipDigit::FlipMode(state.range(0)));
    QImage image = target();
    digit.setTime(int(state.range(1)));
    for (auto _ : state) {
        digit.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FrameAt)
    ->ArgNames({"mode", "ms"})
    ->ArgsProduct({{OxFlipDigit::Flip, OxFlipDigit::Rotate}, {60, 540}})
    ->Unit(benchmark::kMicrosecond);

void BM_PreparePixmap(benchmark::State& state)
{
    BenchDigit digit(OxFlipDigit::Flip);
    for (auto _ : state) {
        digit.prepare();
        benchmark::DoNotOptimize(digit.digits().cacheKey());
    }
}
BENCHMARK(BM_PreparePixmap)->Unit(benchmark::kMicrosecond);

// A change of value as the clock makes it every second: the new digits and the cards the flip
// turns; the frames are counted above.
void BM_DigitChange(benchmark::State& state)
{
    BenchDigit digit(OxFlipDigit::Flip);
    for (int n = 0; n < 60; ++n)
        digit.setValue(n);  // every digit in both places seen once, as after the first minute
    int n = 0;
    for (auto _ : state) {
        n = (n + 1) % 60;
        digit.flipTo(n);
        benchmark::DoNotOptimize(digit.digits().cacheKey());
    }
}
BENCHMARK(BM_DigitChange)->Unit(benchmark::kMicrosecond);

// The first sight of a digit in a place renders it at full size once.
void BM_DigitFirstSeen(benchmark::State& state)
{
    BenchDigit digit(OxFlipDigit::Flip);
    int n = 0;
    for (auto _ : state) {
        digit.resize(ClockDigit + QSize(0, 1 + n++ % 64));  // a size whose digits nobody has
        digit.prepare();
        benchmark::DoNotOptimize(digit.digits().cacheKey());
    }
}
BENCHMARK(BM_DigitFirstSeen)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/gradogradoonf.regular.ttf"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
