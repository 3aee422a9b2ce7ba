#pragma once

// The one seam to the machine: shell commands, process exit and the wall clock. Tests replace
// them so they never change the volume, halt the machine, end the test process or wait for time.

#include <QByteArray>
#include <QDateTime>

#include <functional>

namespace OxSystem {
int runShellCommand(const QByteArray& commandLine);  // default: std::system, waits, returns its status
void exitProcess(int status);                        // default: std::exit
QDateTime currentDateTime();                         // default: QDateTime::currentDateTime()
void setShellRunner(std::function<int(const QByteArray&)> runner);  // empty function: back to the default
void setExitHandler(std::function<void(int)> handler);
void setClock(std::function<QDateTime()> clock);
}  // namespace OxSystem
