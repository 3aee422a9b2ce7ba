#pragma once

// A pigpio daemon for tests. It serves the daemon's socket protocol on 127.0.0.1 from a thread of
// its own, with plain sockets: the client library's calls block the calling (GUI) thread until
// they are answered, so a fake served by that thread's event loop would deadlock. It records every
// command, keeps the level word of GPIO 0-31, and sends level and watchdog reports to the
// notification connections whose NB mask covers the line. It can misbehave as a real one may:
// start late, never answer, freeze after answering, answer slowly, or die.

#include "dial/oxdialwiring.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>
#include <QVector>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class FakePigpiod
{
public:
    enum Command : uint32_t
    {
        MODES = 0,
        PUD = 2,
        READ = 3,
        WDOG = 9,
        BR1 = 10,
        TICK = 16,
        NB = 19,
        NC = 21,
        PIGPV = 26,
        FG = 97,
        NOIB = 99
    };

    struct Request
    {
        uint32_t cmd = 0;
        uint32_t p1 = 0;
        uint32_t p2 = 0;
        uint32_t p3 = 0;
        int connection = -1;  // accept order, from 0
    };

    // Takes a port the system chooses; listens at once, or (listenNow false) refuses connections
    // on it until startListening(), as a daemon that starts after the program.
    explicit FakePigpiod(bool listenNow = true);
    ~FakePigpiod();
    FakePigpiod(const FakePigpiod&) = delete;
    FakePigpiod& operator=(const FakePigpiod&) = delete;

    bool isListening() const;
    // Listens on the port, also after closeAll() (the daemon started again).
    bool startListening();
    // false: commands are still read and recorded but never answered, and no report is sent, as a
    // daemon that hangs. Set before a connection, the daemon never answers at all.
    void setAnswering(bool answering);
    // Each answer waits this long, as an overloaded daemon's.
    void setAnswerDelay(int milliseconds);
    quint16 port() const { return _port; }
    // Points the client library at this daemon (PIGPIO_ADDR, PIGPIO_PORT); call before its first use.
    void exportAddress() const;
    // Points the client library at a local port where no daemon listens, so connecting is refused;
    // the port stays reserved for the process.
    static void exportRefusingAddress();
    // The same for a process the test starts: this process's environment, the client library
    // pointed at this daemon, or at the refusing port.
    QProcessEnvironment childEnvironment() const;
    static QProcessEnvironment refusingChildEnvironment();

    QVector<Request> requests() const;
    QVector<Request> requests(uint32_t cmd) const;
    // The line set-up commands received (MODES, PUD, FG) as text such as "FG 27 1000", in order.
    QStringList lineCommands() const;
    void clearRequests();
    int connectionCount() const;  // connections accepted so far
    int openConnectionCount() const;
    uint32_t notifyMask() const;  // union of the NB masks of the open notification handles

    uint32_t levels() const;
    // Sets one line; when it changes, every notification handle watching it gets a level report.
    void setLevel(unsigned gpio, int level);
    // One detent of an encoder on lines a and b as the contacts make it: b's level when a rises
    // gives the direction (+1 or -1).
    void detent(unsigned a, unsigned b, int direction);
    // A press and release of a push button on the line (pulled up: pressed reads 0).
    void pressAndRelease(unsigned line);
    // The same for one of the dials as they are wired.
    void detent(const OxDialWiring::Lines& dial, int direction) { detent(dial.a, dial.b, direction); }
    void pressAndRelease(const OxDialWiring::Lines& dial) { pressAndRelease(dial.button); }
    // Both dials at rest: open contacts and released buttons read high.
    void restDials();
    // The line commands (as lineCommands() gives them) with which the client sets up one dial:
    // inputs, pull-ups, then the glitch filter of `steady` microseconds.
    static QStringList dialSetup(const OxDialWiring::Lines& dial, int steady = 1000);
    // The glitch filter commands alone, as a change of the filter or a dial going sends them.
    static QStringList glitchFilter(const OxDialWiring::Lines& dial, int steady);
    // A watchdog report for the line (the client calls its callbacks with level 2).
    void sendWatchdog(unsigned gpio);
    void sendWatchdog(const OxDialWiring::Lines& dial);  // one for each of the dial's lines
    // The daemon going away: closes every connection and the listening socket.
    void closeAll();

private:
    struct Connection
    {
        int fd = -1;
        int index = -1;
        int notifyHandle = -1;  // set by NOIB
        bool notifyOpen = false;
        uint32_t mask = 0;
        QByteArray pending;
    };

    void run();
    void acceptOne();
    struct Reply
    {
        int fd;
        uint32_t words[4];
    };
    bool readFrom(Connection& connection, std::vector<Reply>& replies);  // false: peer closed
    bool openListener();
    int32_t answer(Connection& connection, const Request& request);
    void sendReport(uint16_t flags, uint32_t changedBits);
    void wake();

    mutable std::mutex _lock;
    std::condition_variable _changed;
    std::thread _thread;
    int _listenFd = -1;
    int _wakeFds[2] = {-1, -1};
    quint16 _port = 0;
    bool _stop = false;
    bool _closeRequested = false;
    bool _listening = false;
    bool _answering = true;
    int _answerDelay = 0;
    std::vector<Connection> _connections;
    QVector<Request> _requests;
    int _accepted = 0;
    int _nextHandle = 0;
    uint32_t _levels = 0;
    uint32_t _tick = 1000;
    uint16_t _seqno = 0;
};
