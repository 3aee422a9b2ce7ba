// Process start to the first frame of the window: the radio against the smallest Qt Widgets
// program showing one 800 x 440 window, and against that program loading the same libraries as
// the radio (Qt Multimedia with its sound server and codec libraries, Qt Network, the pigpio
// client), which is as fast as the radio can start while it links them. All are started afresh
// in each iteration of the same run, on the offscreen platform, with a home of their own and no
// dial daemon (a desktop's start).
// Then how long the radio's window thread pauses once the first frame is out, while GStreamer
// comes up.

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

long long nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Runs the probe once; returns the nanoseconds it reports (start to first frame, or with a mode
// what that mode measures), or -1.
long long startOnce(const char* program, const char* mode = nullptr)
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string start = std::to_string(nowNs());
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(start.c_str()), const_cast<char*>(mode),
                    nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[64];
    ssize_t got = 0;
    while (spawned == 0 && (got = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(got));
    close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::atoll(text.c_str());
}

// What each benchmark collects, for the summary lines after the run.
enum Sample
{
    MinimalWindow,
    Floor,
    Radio,
    StallKept,
    StallFresh,
    SampleKinds
};

std::vector<double>& samples(Sample which)
{
    static std::vector<double> lists[SampleKinds];
    return lists[which];
}

void startUp(benchmark::State& state, Sample which, const char* program)
{
    for (auto _ : state) {
        const long long ns = startOnce(program);
        if (ns <= 0) {
            state.SkipWithError("the probe did not show its window");
            return;
        }
        state.SetIterationTime(ns / 1e9);
        samples(which).push_back(ns / 1e6);
    }
}

// The window thread's longest pause between the first frame and a quarter second after the media
// player is made: GStreamer's start, with its plugin registry kept from an earlier start or built
// afresh (a new system, or new plugins).
void stallAfterFirstFrame(benchmark::State& state, Sample which, bool freshRegistry)
{
    const QByteArray kept = qgetenv("XDG_CACHE_HOME");
    for (auto _ : state) {
        QTemporaryDir cache;
        if (freshRegistry)
            qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
        const long long ns = startOnce(TONVIK_STARTUP_TONVIK, "stall");
        qputenv("XDG_CACHE_HOME", kept);
        if (ns <= 0) {
            state.SkipWithError("the probe did not make its media player");
            return;
        }
        state.SetIterationTime(ns / 1e9);
        samples(which).push_back(ns / 1e6);
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

BENCHMARK_CAPTURE(stallAfterFirstFrame, keptRegistry, StallKept, false)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stallAfterFirstFrame, freshRegistry, StallFresh, true)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A port where no daemon listens: the dials fall back to the on-screen ones.
    qputenv("PIGPIO_ADDR", "127.0.0.1");
    qputenv("PIGPIO_PORT", "1");
    // In short runs, shuffled together (random interleaving), so that all three programs feel
    // the same machine load.
    const struct
    {
        const char* name;
        const char* program;
        Sample sample;
    } programs[] = {{"startUp/minimalWindow", TONVIK_STARTUP_MINIMAL, MinimalWindow},
                    {"startUp/minimalWindowWithTheRadiosLibraries", TONVIK_STARTUP_FLOOR, Floor},
                    {"startUp/tonvik", TONVIK_STARTUP_TONVIK, Radio}};
    for (const auto& probe : programs)
        benchmark::RegisterBenchmark(probe.name, startUp, probe.sample, probe.program)
            ->UseManualTime()
            ->Iterations(5)
            ->Repetitions(10)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int count = int(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double minimal = median(samples(MinimalWindow));
    const double tonvik = median(samples(Radio));
    const double floor = median(samples(Floor));
    if (minimal > 0 && tonvik > 0)
        std::printf("First frame, medians: minimal window %.1f ms, Tonvik %.1f ms, ratio %.2f\n", minimal,
                    tonvik, tonvik / minimal);
    if (minimal > 0 && floor > 0)
        std::printf("Minimal window with the radio's libraries %.1f ms, ratio %.2f to the minimal window\n",
                    floor, floor / minimal);
    if (!samples(StallKept).empty() && !samples(StallFresh).empty())
        std::printf("Longest window-thread pause after the first frame, medians: registry kept %.1f ms, "
                    "built afresh %.1f ms\n",
                    median(samples(StallKept)), median(samples(StallFresh)));
    return 0;
}
