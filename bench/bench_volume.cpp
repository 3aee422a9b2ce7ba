// Dialling the volume at 50 steps a second with a mixer command that takes 30 ms (a Pi's amixer
// takes about that): the longest the GUI thread goes without running its event loop, and how
// often the mixer runs. Arg 1 is the player page; arg 0 runs each command on the GUI thread, as
// the page once did, for comparison.

#include "app/oxsystem.h"
#include "bench/benchmain.h"
#include "pages/oxplayercontrol.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {
constexpr int Steps = 100;  // two seconds of dialling
constexpr int StepMilliseconds = 20;
constexpr int MixerMilliseconds = 30;

void BM_VolumeDialling(benchmark::State& state)
{
    const bool offThread = state.range(0) != 0;
    QSettings settings;
    std::atomic<int> runs{0};
    std::mutex lastLock;
    QByteArray last;
    OxSystem::setShellRunner([&](const QByteArray& line) {
        std::this_thread::sleep_for(std::chrono::milliseconds(MixerMilliseconds));
        ++runs;
        std::lock_guard<std::mutex> guard(lastLock);
        last = line;
        return 0;
    });
    qint64 longestStall = 0;
    int level = 0;
    for (auto _ : state) {
        runs = 0;
        longestStall = 0;
        {
            OxPlayerControl page(nullptr, &settings);
            QElapsedTimer sinceTick;
            QTimer tick;
            tick.setTimerType(Qt::PreciseTimer);
            QObject::connect(&tick, &QTimer::timeout,
                             [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
            int step = 0;
            QEventLoop loop;
            QTimer dial;
            dial.setTimerType(Qt::PreciseTimer);
            QObject::connect(&dial, &QTimer::timeout, [&] {
                level = step < 99 ? step + 1 : 98;
                if (offThread)
                    page.onDialDeltaChanged(level);
                else
                    OxSystem::runShellCommand(QByteArray::number(level));
                if (++step == Steps)
                    loop.quit();
            });
            sinceTick.start();
            tick.start(2);
            dial.start(StepMilliseconds);
            loop.exec();
        }  // the page runs what still waits
    }
    const QByteArray expected = "/usr/bin/amixer -q sset 'Master' " + QByteArray::number(level) + "% ";
    std::lock_guard<std::mutex> guard(lastLock);
    state.counters["longest_stall_ms"] = double(longestStall);
    state.counters["mixer_runs"] = double(runs.load());
    state.counters["steps"] = Steps;
    if (offThread)
        state.counters["ends_at_last_level"] = last == expected ? 1 : 0;
    OxSystem::setShellRunner({});
}
BENCHMARK(BM_VolumeDialling)
    ->ArgName("off_gui_thread")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runPageBenchmarks(argc, argv);
}
