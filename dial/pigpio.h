#pragma once

#include "dial/pigpiodif2.h"

#include <QObject>

#include <atomic>
#include <memory>

// Tells when the daemon connection comes and goes. Emitted on the dial layer's thread, so
// receivers in the GUI thread get it queued.
class PiGPIOStatus : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(PiGPIOStatus)

public:
    PiGPIOStatus() = default;

signals:
    void connectedChanged(bool connected);
};

// The process's one connection to the pigpio daemon; every rotary dial hands its lines to it.
// The client library has no time limits (a daemon that stops answering holds its caller for as
// long as the socket stays open), so every call into it runs on a thread of this class, and a
// watch shuts the library's sockets when a call takes too long: no wait is without a limit, and
// the GUI thread never waits at all. While no daemon answers, a bounded check of our own runs
// again every few seconds; the client library is started only once a daemon has answered it.
class PiGPIO
{
public:
    enum class State
    {
        Unknown,  // the first check has not ended yet
        Connected,
        Disconnected
    };

    // Starts the connection's thread on the first call; it ends, bounded, at program exit.
    static PiGPIO& Instance();

    PiGPIO();
    ~PiGPIO();
    PiGPIO(const PiGPIO&) = delete;
    PiGPIO& operator=(const PiGPIO&) = delete;

    State state() const;
    PiGPIOStatus* status() { return &_status; }

    // Whether a daemon at the address the client library would use (PIGPIO_ADDR, PIGPIO_PORT,
    // else localhost:8888) takes a connection and answers one harmless command within the time.
    static bool daemonAnswers(int milliseconds);

    // One dial's three lines (A, B, button): set up as inputs with pull-up, the glitch filter
    // and either-edge callbacks now or whenever a daemon connects. Returns the lines' id.
    int addLines(unsigned pinA, unsigned pinB, unsigned pinButton, int glitchFilter, CBFuncEx_t callback,
                 void* user);
    void setGlitchFilter(int lines, int steady);
    // Whether the lines are set up at a connected daemon and their callbacks registered.
    bool isSetUp(int lines) const;
    // Cancels the callbacks and switches the filter off; returns at once, the thread does it.
    void removeLines(int lines);

    std::atomic<int> _handle{-1};  // negative while no daemon is connected

private:
    struct Link;
    PiGPIOStatus _status;
    std::unique_ptr<Link> _link;
};
