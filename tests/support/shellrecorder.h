#pragma once

// Stands in for the shell behind OxSystem::runShellCommand: records every command line from
// whichever thread runs it, and can hold each run (a mixer that takes its time) until released.

#include <QByteArray>
#include <QList>

#include <condition_variable>
#include <mutex>

class ShellRecorder
{
public:
    ShellRecorder();   // installs itself as the shell runner
    ~ShellRecorder();  // releases held runs; back to a runner that does nothing
    ShellRecorder(const ShellRecorder&) = delete;
    ShellRecorder& operator=(const ShellRecorder&) = delete;

    QList<QByteArray> lines() const;
    void clear();
    // While held, each run waits inside the shell until setHeld(false).
    void setHeld(bool held);
    // Each run takes this long, as a real mixer does (a Pi's amixer takes about 30 ms).
    void setDuration(int milliseconds);

private:
    int run(const QByteArray& line);

    mutable std::mutex _lock;
    std::condition_variable _released;
    QList<QByteArray> _lines;
    bool _held = false;
    int _duration = 0;
};
