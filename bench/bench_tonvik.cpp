// Start-up and page-change costs of the main window, and what its idle watch adds per event.

#include "app/tonvik.h"
#include "bench/benchmain.h"

#include <QEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_StartUp(benchmark::State& state)
{
    for (auto _ : state) {
        Tonvik window;
        benchmark::DoNotOptimize(window.currentState());
    }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

void BM_KeyBarStep(benchmark::State& state)
{
    Tonvik window;
    window.show();
    for (auto _ : state)
        window.onLeftDeltaChanged(1);
}
BENCHMARK(BM_KeyBarStep)->Unit(benchmark::kMicrosecond);

// Alarm page and back to the Clock: hooks, fade starts, keys; the fades themselves run later.
void BM_PageChangeThereAndBack(benchmark::State& state)
{
    Tonvik window;
    window.show();
    for (auto _ : state) {
        window.onChangeState(Tonvik::Alarm);
        window.onChangeState(Tonvik::Back);
    }
}
BENCHMARK(BM_PageChangeThereAndBack)->Unit(benchmark::kMicrosecond);

// One event through the application, with and without the window's idle watch installed.
void BM_EventDelivery(benchmark::State& state)
{
    std::unique_ptr<Tonvik> window;
    if (state.range(0))
        window.reset(new Tonvik);
    QWidget target;
    QEvent event(QEvent::User);
    for (auto _ : state)
        QCoreApplication::sendEvent(&target, &event);
}
BENCHMARK(BM_EventDelivery)->ArgName("watched")->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv)
{
    return runPageBenchmarks(argc, argv);
}
