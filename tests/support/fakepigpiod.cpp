/*
 * Plays the pigpio daemon on a loopback TCP port, so that dial code can be tested without the
 * hardware. One thread, run(), polls the wake pipe, the listener and the clients; it records each
 * complete command, then sends the answers. Tests change levels from their own thread, and the
 * resulting reports are sent from that thread directly. _lock guards the state both sides share,
 * and a byte in the wake pipe makes run() look at it again after startListening, closeAll or the
 * destructor has changed it.
 */
#include "support/fakepigpiod.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {
bool sendAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // A client may have hung up already: without MSG_NOSIGNAL the write would raise SIGPIPE
        // and end the test program. A short send just advances the pointer and goes round again.
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= size_t(sent);
    }
    return true;
}

void exportPort(quint16 port)
{
    ::setenv("PIGPIO_ADDR", "127.0.0.1", 1);
    ::setenv("PIGPIO_PORT", QByteArray::number(port).constData(), 1);
}

QProcessEnvironment childEnvironmentFor(quint16 port)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PIGPIO_ADDR"), QStringLiteral("127.0.0.1"));
    environment.insert(QStringLiteral("PIGPIO_PORT"), QString::number(port));
    return environment;
}

quint16 refusingPort()
{
    // A socket bound but never listening: connecting is refused, and while it stays open (for the
    // whole run) no fake daemon of a test running beside this one can be handed the same port.
    static const quint16 port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Port 0 in the zeroed address lets the kernel choose a free port; getsockname then reads
        // back which one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            return quint16(ntohs(address.sin_port));
        if (fd >= 0)
            ::close(fd);
        return quint16(1);
    }();
    return port;
}
}  // namespace

FakePigpiod::FakePigpiod(bool listenNow)
{
    // Both ends are non-blocking: run() drains the pipe until a read fails, and wake() must not
    // hang on a full pipe while its caller holds _lock.
    if (::pipe2(_wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    if (!openListener())
        return;
    // Without listenNow the port is bound but refuses connections until startListening, while the
    // thread already runs on the wake pipe.
    if (listenNow) {
        if (::listen(_listenFd, 8) != 0) {
            ::close(_listenFd);
            _listenFd = -1;
            return;
        }
        _listening = true;
    }
    // Started last, since the lines above touch shared members without the lock. After an earlier
    // return there is no thread, which startListening and closeAll detect with joinable().
    _thread = std::thread(&FakePigpiod::run, this);
}

// Binds the port (the system's choice the first time, the same one again after closeAll).
bool FakePigpiod::openListener()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // After closeAll the old connections may linger in TIME_WAIT, and without this option binding
    // the same port again could fail.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(_port);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return false;
    }
    _listenFd = fd;
    _port = ntohs(address.sin_port);
    return true;
}

bool FakePigpiod::isListening() const
{
    std::lock_guard<std::mutex> guard(_lock);
    return _listening;
}

bool FakePigpiod::startListening()
{
    std::lock_guard<std::mutex> guard(_lock);
    if (_listening || !_thread.joinable())
        return _listening;
    // closeAll has dropped the socket, so it is bound anew on the old port; one bound but not
    // listening yet is used as it is.
    if (_listenFd < 0 && !openListener())
        return false;
    if (::listen(_listenFd, 8) != 0)
        return false;
    _listening = true;
    wake();
    return true;
}

void FakePigpiod::setAnswering(bool answering)
{
    std::lock_guard<std::mutex> guard(_lock);
    // While false, commands are still read and recorded but get no answer, and level changes
    // produce no reports. The connections stay open, as with a daemon that hangs.
    _answering = answering;
}

void FakePigpiod::setAnswerDelay(int milliseconds)
{
    std::lock_guard<std::mutex> guard(_lock);
    // Waited before each answer, not once per batch: three commands read together at 100 ms take
    // 300 ms. Reports are not delayed.
    _answerDelay = milliseconds;
}

// The flag has to be set before the wake-up, or run() could drain the byte, see no stop and sleep
// again. After the join run() is gone, so the sockets are closed without the lock.
FakePigpiod::~FakePigpiod()
{
    {
        std::lock_guard<std::mutex> guard(_lock);
        _stop = true;
    }
    wake();
    if (_thread.joinable())
        _thread.join();
    for (Connection& connection : _connections)
        ::close(connection.fd);
    if (_listenFd >= 0)
        ::close(_listenFd);
    for (int fd : _wakeFds) {
        if (fd >= 0)
            ::close(fd);
    }
}

void FakePigpiod::exportAddress() const
{
    exportPort(_port);
}

void FakePigpiod::exportRefusingAddress()
{
    exportPort(refusingPort());
}

QProcessEnvironment FakePigpiod::childEnvironment() const
{
    return childEnvironmentFor(_port);
}

QProcessEnvironment FakePigpiod::refusingChildEnvironment()
{
    return childEnvironmentFor(refusingPort());
}

QVector<FakePigpiod::Request> FakePigpiod::requests() const
{
    std::lock_guard<std::mutex> guard(_lock);
    return _requests;
}

QVector<FakePigpiod::Request> FakePigpiod::requests(uint32_t cmd) const
{
    QVector<Request> result;
    // requests() takes _lock itself and returns a copy; holding the lock here as well would
    // deadlock, as std::mutex is not recursive.
    for (const Request& request : requests()) {
        if (request.cmd == cmd)
            result.append(request);
    }
    return result;
}

void FakePigpiod::detent(unsigned a, unsigned b, int direction)
{
    const unsigned first = direction > 0 ? b : a;
    const unsigned second = direction > 0 ? a : b;
    setLevel(first, 0);
    setLevel(second, 0);
    setLevel(first, 1);
    setLevel(second, 1);
}

void FakePigpiod::pressAndRelease(unsigned line)
{
    setLevel(line, 0);
    setLevel(line, 1);
}

void FakePigpiod::restDials()
{
    for (const OxDialWiring::Lines& dial : {OxDialWiring::Left, OxDialWiring::Right}) {
        for (unsigned line : {dial.a, dial.b, dial.button})
            setLevel(line, 1);
    }
}

QStringList FakePigpiod::dialSetup(const OxDialWiring::Lines& dial, int steady)
{
    // Ordered by command, then by line: three MODES, three PUD and three FG entries, nine in all,
    // in the wording lineCommands uses so that the two lists can be compared.
    QStringList commands;
    for (const char* command : {"MODES %1 0", "PUD %1 2"}) {
        for (unsigned line : {dial.a, dial.b, dial.button})
            commands << QString::fromLatin1(command).arg(line);
    }
    return commands + glitchFilter(dial, steady);
}

QStringList FakePigpiod::glitchFilter(const OxDialWiring::Lines& dial, int steady)
{
    QStringList commands;
    for (unsigned line : {dial.a, dial.b, dial.button})
        commands << QStringLiteral("FG %1 %2").arg(line).arg(steady);
    return commands;
}

QStringList FakePigpiod::lineCommands() const
{
    QStringList result;
    for (const Request& request : requests()) {
        const char* name = request.cmd == MODES ? "MODES"
                           : request.cmd == PUD ? "PUD"
                           : request.cmd == FG  ? "FG"
                                                : nullptr;
        if (name)
            result << QStringLiteral("%1 %2 %3").arg(QLatin1String(name)).arg(request.p1).arg(request.p2);
    }
    return result;
}

void FakePigpiod::clearRequests()
{
    std::lock_guard<std::mutex> guard(_lock);
    _requests.clear();
}

int FakePigpiod::connectionCount() const
{
    std::lock_guard<std::mutex> guard(_lock);
    return _accepted;
}

int FakePigpiod::openConnectionCount() const
{
    std::lock_guard<std::mutex> guard(_lock);
    return int(_connections.size());
}

uint32_t FakePigpiod::notifyMask() const
{
    std::lock_guard<std::mutex> guard(_lock);
    uint32_t mask = 0;
    for (const Connection& connection : _connections) {
        if (connection.notifyOpen)
            mask |= connection.mask;
    }
    return mask;
}

uint32_t FakePigpiod::levels() const
{
    std::lock_guard<std::mutex> guard(_lock);
    return _levels;
}

void FakePigpiod::setLevel(unsigned gpio, int level)
{
    // Levels are one 32-bit word, and shifting by 32 or more would be undefined.
    if (gpio > 31)
        return;
    std::lock_guard<std::mutex> guard(_lock);
    const uint32_t bit = 1u << gpio;
    const uint32_t levels = level ? (_levels | bit) : (_levels & ~bit);
    // Setting a line to the level it has is no edge and sends nothing.
    if (levels == _levels)
        return;
    _levels = levels;
    sendReport(0, bit);
}

void FakePigpiod::sendWatchdog(unsigned gpio)
{
    if (gpio > 31)
        return;
    std::lock_guard<std::mutex> guard(_lock);
    // Bit 5 marks the watchdog and the low five bits name the line: gpio 7 gives 0x27. The levels
    // stay as they are.
    sendReport(uint16_t(0x20 | gpio), 1u << gpio);
}

void FakePigpiod::sendWatchdog(const OxDialWiring::Lines& dial)
{
    for (unsigned line : {dial.a, dial.b, dial.button})
        sendWatchdog(line);
}

void FakePigpiod::closeAll()
{
    std::unique_lock<std::mutex> guard(_lock);
    // Without the thread nobody would clear the request, and the wait below would not end.
    if (!_thread.joinable())
        return;
    _closeRequested = true;
    wake();
    // Waiting releases _lock, which run() needs to do the closing. On return the clients are cut
    // off and the port refuses until startListening.
    _changed.wait(guard, [this] { return !_closeRequested; });
}

// Caller holds _lock. A report carries the whole level word, as the daemon's do.
void FakePigpiod::sendReport(uint16_t flags, uint32_t changedBits)
{
    if (!_answering)
        return;
    _tick += 1000;
    for (Connection& connection : _connections) {
        if (!connection.notifyOpen || !(connection.mask & changedBits))
            continue;
        unsigned char report[12];
        // Twelve bytes in host byte order: sequence number at 0, flags at 2, tick at 4, levels at
        // 8.
        const uint16_t seqno = _seqno++;
        std::memcpy(report, &seqno, 2);
        std::memcpy(report + 2, &flags, 2);
        std::memcpy(report + 4, &_tick, 4);
        std::memcpy(report + 8, &_levels, 4);
        sendAll(connection.fd, report, sizeof report);
    }
}

void FakePigpiod::wake()
{
    const char byte = 1;
    if (::write(_wakeFds[1], &byte, 1) < 0) {
        // The pipe is full, so the thread is awake already.
    }
}

void FakePigpiod::run()
{
    for (;;) {
        std::vector<pollfd> fds;
        {
            std::lock_guard<std::mutex> guard(_lock);
            if (_stop)
                return;
            if (_closeRequested) {
                for (Connection& connection : _connections) {
                    ::shutdown(connection.fd, SHUT_RDWR);
                    ::close(connection.fd);
                }
                _connections.clear();
                if (_listenFd >= 0)
                    ::close(_listenFd);
                _listenFd = -1;
                _listening = false;
                _closeRequested = false;
                _changed.notify_all();
            }
            // The wake pipe keeps index 0, which the check after poll relies on.
            fds.push_back({_wakeFds[0], POLLIN, 0});
            if (_listening)
                fds.push_back({_listenFd, POLLIN, 0});
            for (const Connection& connection : _connections)
                fds.push_back({connection.fd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Handled first and alone: sockets that are ready too stay so and are reported by the next
        // poll.
        if (fds[0].revents) {
            char drain[64];
            while (::read(_wakeFds[0], drain, sizeof drain) > 0) {
            }
            continue;  // the connection list may have changed
        }
        std::vector<Reply> replies;
        int delay = 0;
        {
            std::lock_guard<std::mutex> guard(_lock);
            for (const pollfd& entry : fds) {
                if (!entry.revents)
                    continue;
                if (_listening && entry.fd == _listenFd) {
                    acceptOne();
                    continue;
                }
                for (auto it = _connections.begin(); it != _connections.end(); ++it) {
                    if (it->fd != entry.fd)
                        continue;
                    if (!readFrom(*it, replies)) {
                        ::close(it->fd);
                        // erase invalidates the iterator, so the break must follow at once.
                        _connections.erase(it);
                    }
                    break;
                }
            }
            delay = _answerDelay;
            _changed.notify_all();
        }
        // Answers go out from this thread alone, which is also the only one that closes sockets,
        // so a slow answer holds no lock that the test's thread needs.
        for (const Reply& reply : replies) {
            if (delay > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            sendAll(reply.fd, reply.words, sizeof reply.words);
        }
    }
}

// Caller holds _lock.
void FakePigpiod::acceptOne()
{
    const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    Connection connection;
    connection.fd = fd;
    // A running number, so requests of a closed connection are not mixed up with those of a later
    // one.
    connection.index = _accepted++;
    _connections.push_back(connection);
}

// Caller holds _lock. Commands are 16 bytes; the answer repeats them with the result in place of
// the fourth word. Extension bytes (p3 of them) are read and dropped.
bool FakePigpiod::readFrom(Connection& connection, std::vector<Reply>& replies)
{
    char buffer[4096];
    const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (got <= 0)
        return false;
    connection.pending.append(buffer, int(got));
    // TCP keeps no command boundaries. With 40 bytes pending and no extensions, two commands are
    // taken and 8 bytes wait for the next read; with p3 = 4 a command needs 20.
    while (connection.pending.size() >= 16) {
        Request request;
        std::memcpy(&request.cmd, connection.pending.constData(), 4);
        std::memcpy(&request.p1, connection.pending.constData() + 4, 4);
        std::memcpy(&request.p2, connection.pending.constData() + 8, 4);
        std::memcpy(&request.p3, connection.pending.constData() + 12, 4);
        if (uint32_t(connection.pending.size()) < 16 + request.p3)
            break;
        connection.pending.remove(0, 16 + int(request.p3));
        request.connection = connection.index;
        _requests.append(request);
        // Dropped for good: turning answers back on later does not answer it.
        if (!_answering)
            continue;
        const int32_t result = answer(connection, request);
        Reply reply{connection.fd, {request.cmd, request.p1, request.p2, 0}};
        std::memcpy(&reply.words[3], &result, 4);
        replies.push_back(reply);
    }
    return true;
}

int32_t FakePigpiod::answer(Connection& connection, const Request& request)
{
    switch (request.cmd) {
    case NOIB:
        // This connection becomes the channel for reports; NB sets which lines it hears about.
        connection.notifyHandle = _nextHandle++;
        connection.notifyOpen = true;
        return connection.notifyHandle;
    case NB:
    case NC:
        // The handle is sought among all connections, since a client may send NB over another
        // socket than the one that opened it.
        for (Connection& notify : _connections) {
            if (notify.notifyHandle != int(request.p1))
                continue;
            if (request.cmd == NB)
                notify.mask = request.p2;
            else
                notify.notifyOpen = false;
            return 0;
        }
        return -1;  // no such handle
    case BR1:
        return int32_t(_levels);
    case READ:
        return request.p1 < 32 ? int32_t((_levels >> request.p1) & 1u) : 0;
    case TICK:
        return int32_t(_tick);
    case PIGPV:
        return 78;
    case MODES:
    case PUD:
    case WDOG:
    case FG:
        // Accepted without effect; tests find MODES, PUD and FG in the record through
        // lineCommands.
        return 0;
    default:
        return -1;  // not a command this fake knows
    }
}
