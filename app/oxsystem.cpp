/*
 * Passes each call to a replacement function when one is set and otherwise to the real system. The
 * replacements sit in static objects behind accessors that return references, so a setter and its
 * call share the same one. No lock guards them: set a replacement before another thread, such as
 * the mixer's, can call in.
 */
#include "app/oxsystem.h"

#include <QElapsedTimer>
#include <QThreadPool>

#include <cstdlib>

#include <unistd.h>

namespace {
std::function<int(const QByteArray&)>& shellRunner()
{
    // Built at first use, so a call during static initialisation of another file finds it ready.
    static std::function<int(const QByteArray&)> runner;
    return runner;
}

std::function<void(int)>& exitHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

std::function<QDateTime()>& wallClock()
{
    static std::function<QDateTime()> source;
    return source;
}

std::function<qint64()>& monotonicClock()
{
    static std::function<qint64()> source;
    return source;
}

std::function<int(char*, std::size_t)>& hostNameSource()
{
    static std::function<int(char*, std::size_t)> source;
    return source;
}
}  // namespace

namespace OxSystem {

int runShellCommand(const QByteArray& commandLine)
{
    if (shellRunner())
        return shellRunner()(commandLine);
    return std::system(commandLine.constData());
}

void exitProcess(int status)
{
    if (exitHandler()) {
        // A handler that returns lets the caller run on past exitProcess, which the default never
        // does.
        exitHandler()(status);
        return;
    }
    // Work still running on the pool (GStreamer's start) would go on under the exit handlers.
    QThreadPool::globalInstance()->waitForDone();
    std::exit(status);
}

QDateTime currentDateTime()
{
    if (wallClock())
        return wallClock()();
    return QDateTime::currentDateTime();
}

qint64 monotonicMsecs()
{
    if (monotonicClock())
        return monotonicClock()();
    // Started once, by the first call that gets here: that one returns about 0, one 1500 ms later
    // about 1500.
    static const QElapsedTimer since = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return since.elapsed();
}

int hostName(char* buffer, std::size_t size)
{
    if (hostNameSource())
        return hostNameSource()(buffer, size);
    // A name cut to fit the buffer may lack its closing NUL.
    return ::gethostname(buffer, size);
}

void setShellRunner(std::function<int(const QByteArray&)> runner)
{
    shellRunner() = std::move(runner);
}

void setExitHandler(std::function<void(int)> handler)
{
    exitHandler() = std::move(handler);
}

void setClock(std::function<QDateTime()> source)
{
    wallClock() = std::move(source);
}

void setMonotonicClock(std::function<qint64()> source)
{
    monotonicClock() = std::move(source);
}

void setHostNameSource(std::function<int(char*, std::size_t)> source)
{
    hostNameSource() = std::move(source);
}

}  // namespace OxSystem
