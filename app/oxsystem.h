#pragma once

// The one seam to the machine: shell commands, process exit, the wall clock, a monotonic clock
// and the host name. Tests replace them so they never change the volume, halt the machine, end the
// test process, wait for time or need a machine of a certain name.

#include <QByteArray>
#include <QDateTime>

#include <cstddef>
#include <functional>

namespace OxSystem {
int runShellCommand(const QByteArray& commandLine);  // default: std::system, waits, returns its status
void exitProcess(int status);                        // default: the pool's work waited for, std::exit
QDateTime currentDateTime();                         // default: QDateTime::currentDateTime()
// Milliseconds from an arbitrary start, never set forward or back with the wall clock: the
// measure of durations. Default: CLOCK_MONOTONIC, through QElapsedTimer.
qint64 monotonicMsecs();
int hostName(char* buffer, std::size_t size);                       // default: gethostname, same contract
void setShellRunner(std::function<int(const QByteArray&)> runner);  // empty function: back to the default
void setExitHandler(std::function<void(int)> handler);
void setClock(std::function<QDateTime()> clock);
void setMonotonicClock(std::function<qint64()> clock);
void setHostNameSource(std::function<int(char*, std::size_t)> source);
}  // namespace OxSystem
