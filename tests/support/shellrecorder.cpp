/*
 * Logs each command line, waits while held, then sleeps and returns 0, with one mutex guarding
 * what tests and running threads share.
 */
#include "support/shellrecorder.h"

#include "app/oxsystem.h"

#include <chrono>
#include <thread>

ShellRecorder::ShellRecorder()
{
    OxSystem::setShellRunner([this](const QByteArray& line) { return run(line); });
}

ShellRecorder::~ShellRecorder()
{
    setHeld(false);
    // The lambda installed by the constructor captures this, so it is replaced here.
    OxSystem::setShellRunner([](const QByteArray&) { return 0; });
}

QList<QByteArray> ShellRecorder::lines() const
{
    std::lock_guard<std::mutex> guard(_lock);
    return _lines;
}

void ShellRecorder::clear()
{
    std::lock_guard<std::mutex> guard(_lock);
    _lines.clear();
}

void ShellRecorder::setHeld(bool held)
{
    std::lock_guard<std::mutex> guard(_lock);
    _held = held;
    _released.notify_all();
}

void ShellRecorder::setDuration(int milliseconds)
{
    std::lock_guard<std::mutex> guard(_lock);
    _duration = milliseconds;
}

int ShellRecorder::run(const QByteArray& line)
{
    std::unique_lock<std::mutex> guard(_lock);
    _lines << line;
    // The wait gives up the lock, so lines() already shows a held command and setHeld(false) can
    // get in.
    _released.wait(guard, [this] { return !_held; });
    const int duration = _duration;
    // Sleeping unlocked lets runs on several threads overlap.
    guard.unlock();
    if (duration > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(duration));
    return 0;
}
