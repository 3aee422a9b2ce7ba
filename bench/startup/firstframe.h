#pragma once

// Start-up probes: a program that shows a window reports, on standard output, the nanoseconds
// from the monotonic time given as its first argument (taken by the benchmark just before it
// started the process) to the first frame of the window, then ends at once.

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

class FirstFrameProbe : public QObject
{
public:
    FirstFrameProbe(QWidget* window, long long startNs) : _startNs(startNs)
    {
        window->installEventFilter(this);
    }

    // Detailed phases on standard error, relative to the process start.
    static long long nowNs()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return now.tv_sec * 1000000000LL + now.tv_nsec;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The paint comes before the backing store's flush: report from the next pass.
        if (event->type() == QEvent::Paint && !_painted) {
            _painted = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    std::printf("%lld\n", nowNs() - _startNs);
                    std::fflush(stdout);
                    // Tear-down is not part of start-up.
                    ::_exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    long long _startNs;
    bool _painted = false;
};

inline long long startArgument(int argc, char** argv)
{
    return argc > 1 ? std::atoll(argv[1]) : FirstFrameProbe::nowNs();
}
