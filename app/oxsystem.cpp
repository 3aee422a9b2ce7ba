#include "app/oxsystem.h"

#include <cstdlib>

namespace {
std::function<int(const QByteArray&)>& shellRunner()
{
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
        exitHandler()(status);
        return;
    }
    std::exit(status);
}

QDateTime currentDateTime()
{
    if (wallClock())
        return wallClock()();
    return QDateTime::currentDateTime();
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

}  // namespace OxSystem
