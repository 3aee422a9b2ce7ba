#include "dial/pigpio.h"

#include <QByteArray>
#include <QDebug>

#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int CheckMilliseconds = 1000;
constexpr auto RecheckInterval = milliseconds(3000);
constexpr auto HeartbeatInterval = milliseconds(2000);
// Far above a slow daemon's answer (a loaded Pi answers in a few milliseconds), far below a hang.
constexpr auto CallLimit = milliseconds(1500);
// From the start of quitting until the library's sockets are shut, whatever is still waiting.
constexpr auto QuitLimit = milliseconds(1500);

constexpr unsigned ModeInput = 0;
constexpr unsigned PullUp = 2;
constexpr unsigned EitherEdge = 2;
constexpr uint32_t CommandVersion = 26;  // PIGPV: answered by every daemon, changes nothing
constexpr int BadConnect = -2003;        // what the client library says when it cannot connect

// The client library's own failures that mean the connection is gone: a send or receive failed
// (-2000, -2001) or the handle is no longer connected (-2011).
bool connectionLost(int result)
{
    return result == -2000 || result == -2001 || result == -2011;
}

// The address and port the client library takes when it is given none.
struct DaemonAddress
{
    QByteArray host;
    QByteArray port;
};

DaemonAddress daemonAddress()
{
    DaemonAddress address{qgetenv("PIGPIO_ADDR"), qgetenv("PIGPIO_PORT")};
    if (address.host.isEmpty())
        address.host = "localhost";
    if (address.port.isEmpty())
        address.port = "8888";
    return address;
}

bool sameEndpoint(const sockaddr_storage& a, const sockaddr_storage& b)
{
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET) {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in&>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
        return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
    }
    return false;
}

int remainingMilliseconds(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return int(std::max<long long>(left, 0));
}

// Connects as the client library does (each address of the name in turn, the first that takes
// the connection) and asks for the daemon's version; all within the time. The addresses tried
// are kept in peers, to find the library's sockets later.
bool checkDaemon(int timeLimit, std::vector<sockaddr_storage>* peers)
{
    const Clock::time_point deadline = Clock::now() + milliseconds(timeLimit);
    const DaemonAddress address = daemonAddress();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.host.constData(), address.port.constData(), &hints, &found) != 0)
        return false;
    int fd = -1;
    for (addrinfo* entry = found; entry && fd < 0; entry = entry->ai_next) {
        if (peers && entry->ai_addrlen <= sizeof(sockaddr_storage)) {
            sockaddr_storage peer{};
            std::memcpy(&peer, entry->ai_addr, entry->ai_addrlen);
            peers->push_back(peer);
        }
        fd =
            ::socket(entry->ai_family, entry->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, entry->ai_protocol);
        if (fd < 0)
            continue;
        bool connected = ::connect(fd, entry->ai_addr, entry->ai_addrlen) == 0;
        if (!connected && errno == EINPROGRESS) {
            pollfd wait{fd, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            connected = ::poll(&wait, 1, remainingMilliseconds(deadline)) == 1 &&
                        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        if (!connected) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0)
        return false;

    const uint32_t command[4] = {CommandVersion, 0, 0, 0};
    bool answered = ::send(fd, command, sizeof command, MSG_NOSIGNAL) == ssize_t(sizeof command);
    uint32_t reply[4] = {};
    size_t got = 0;
    while (answered && got < sizeof reply) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, remainingMilliseconds(deadline)) != 1) {
            answered = false;
            break;
        }
        const ssize_t n = ::recv(fd, reinterpret_cast<char*>(reply) + got, sizeof reply - got, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            answered = false;
        else
            got += size_t(n);
    }
    ::close(fd);
    return answered && reply[0] == CommandVersion;
}
}  // namespace

// Everything the connection's thread owns. One mutex guards it all; it is never held during a
// call into the client library, so the GUI thread waits for bookkeeping only.
struct PiGPIO::Link
{
    struct Lines
    {
        unsigned pins[3] = {};
        int glitchFilter = 1000;
        CBFuncEx_t callback = nullptr;
        void* user = nullptr;
        int callbacks[3] = {-1, -1, -1};
        bool setUp = false;
    };

    enum class JobKind
    {
        Add,
        Filter,
        Remove
    };

    struct Job
    {
        JobKind kind;
        int lines;
        Lines setting;  // Add: the lines; Filter: the steady time
    };

    explicit Link(PiGPIO& owner) : owner(owner) {}

    void run();
    void watch();
    void runJob(std::unique_lock<std::mutex>& lock, const Job& job);
    bool connect(std::unique_lock<std::mutex>& lock);
    void disconnect(std::unique_lock<std::mutex>& lock);
    void stopClient(std::unique_lock<std::mutex>& lock);
    void cancelCallbacks(std::unique_lock<std::mutex>& lock, Lines& lines);
    void setUp(std::unique_lock<std::mutex>& lock, Lines& lines);
    void release(std::unique_lock<std::mutex>& lock, Lines& lines);
    void applyFilter(std::unique_lock<std::mutex>& lock, const Lines& lines, unsigned steady);
    template <typename Call> auto call(std::unique_lock<std::mutex>& lock, Call&& function);
    void shutLibrarySockets();
    void setState(std::unique_lock<std::mutex>& lock, State next);
    void sayStart(int result);

    PiGPIO& owner;
    std::mutex mutex;
    std::condition_variable changed;
    std::condition_variable watchChanged;
    std::thread thread;
    std::thread watcher;

    std::deque<Job> jobs;
    std::map<int, Lines> lines;
    int nextLines = 0;
    State state = State::Unknown;
    bool said = false;
    int handle = -1;
    bool lost = false;
    std::vector<sockaddr_storage> peers;

    bool quitting = false;
    bool finished = false;
    bool stopWatch = false;
    Clock::time_point quitDeadline;

    bool inCall = false;
    unsigned callNumber = 0;
    unsigned shutForCall = 0;
    Clock::time_point callDeadline;
};

PiGPIO& PiGPIO::Instance()
{
    static PiGPIO _Instance;
    return _Instance;
}

PiGPIO::PiGPIO() : _link(std::make_unique<Link>(*this))
{
    // The client library writes to its sockets with plain send(): once the daemon has gone, the
    // next call would raise SIGPIPE and end the program. The error code is what we want instead.
    std::signal(SIGPIPE, SIG_IGN);
    _link->thread = std::thread(&Link::run, _link.get());
    _link->watcher = std::thread(&Link::watch, _link.get());
}

PiGPIO::~PiGPIO()
{
    Link& link = *_link;
    std::unique_lock<std::mutex> lock(link.mutex);
    link.quitting = true;
    link.quitDeadline = Clock::now() + QuitLimit;
    link.changed.notify_all();
    link.watchChanged.notify_all();
    // The watch shuts the sockets at the deadline, after which every call fails at once.
    const bool ended =
        link.changed.wait_for(lock, QuitLimit + milliseconds(1000), [&] { return link.finished; });
    link.stopWatch = true;
    link.watchChanged.notify_all();
    lock.unlock();
    link.watcher.join();
    if (ended) {
        link.thread.join();
        return;
    }
    // Held inside the library beyond every limit: leave the thread and what it uses behind.
    link.thread.detach();
    (void)_link.release();
}

PiGPIO::State PiGPIO::state() const
{
    std::lock_guard<std::mutex> guard(_link->mutex);
    return _link->state;
}

bool PiGPIO::isSetUp(int lines) const
{
    std::lock_guard<std::mutex> guard(_link->mutex);
    const auto found = _link->lines.find(lines);
    return found != _link->lines.end() && found->second.setUp && _link->handle >= 0;
}

bool PiGPIO::daemonAnswers(int milliseconds)
{
    return checkDaemon(milliseconds, nullptr);
}

int PiGPIO::addLines(unsigned pinA, unsigned pinB, unsigned pinButton, int glitchFilter, CBFuncEx_t callback,
                     void* user)
{
    std::lock_guard<std::mutex> guard(_link->mutex);
    Link::Job job{Link::JobKind::Add, _link->nextLines++, {}};
    job.setting.pins[0] = pinA;
    job.setting.pins[1] = pinB;
    job.setting.pins[2] = pinButton;
    job.setting.glitchFilter = glitchFilter;
    job.setting.callback = callback;
    job.setting.user = user;
    _link->jobs.push_back(job);
    _link->changed.notify_all();
    return job.lines;
}

void PiGPIO::setGlitchFilter(int lines, int steady)
{
    std::lock_guard<std::mutex> guard(_link->mutex);
    Link::Job job{Link::JobKind::Filter, lines, {}};
    job.setting.glitchFilter = steady;
    _link->jobs.push_back(job);
    _link->changed.notify_all();
}

void PiGPIO::removeLines(int lines)
{
    std::lock_guard<std::mutex> guard(_link->mutex);
    std::deque<Link::Job>& jobs = _link->jobs;
    // Lines that were never set up need no daemon call: a dial made and gone while the thread was
    // busy costs nothing.
    const auto added =
        std::find_if(jobs.begin(), jobs.end(), [&](const Link::Job& job) { return job.lines == lines; });
    if (added != jobs.end() && added->kind == Link::JobKind::Add) {
        jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                                  [&](const Link::Job& job) { return job.lines == lines; }),
                   jobs.end());
        return;
    }
    jobs.push_back({Link::JobKind::Remove, lines, {}});
    _link->changed.notify_all();
}

template <typename Call> auto PiGPIO::Link::call(std::unique_lock<std::mutex>& lock, Call&& function)
{
    inCall = true;
    ++callNumber;
    callDeadline = Clock::now() + CallLimit;
    watchChanged.notify_all();
    lock.unlock();
    const auto result = function();
    lock.lock();
    inCall = false;
    return result;
}

void PiGPIO::Link::setState(std::unique_lock<std::mutex>& lock, State next)
{
    if (state == next)
        return;
    state = next;
    // Outside the lock: a receiver connected directly may ask for the state.
    lock.unlock();
    emit owner._status.connectedChanged(next == State::Connected);
    lock.lock();
}

// The start-up lines as they always were: the first outcome, and each connection made later.
// Before the state changes, so that whoever waits for the state has seen them.
void PiGPIO::Link::sayStart(int result)
{
    if (said && result < 0)
        return;
    said = true;
    qDebug() << " -- PiGPIO::PiGPIO(): " << result;
    if (result < 0)
        qDebug() << "-- PiGPIO::PiGPIO() FAIL";
}

void PiGPIO::Link::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    Clock::time_point nextCheck = Clock::now();
    Clock::time_point nextHeartbeat = Clock::now() + HeartbeatInterval;
    for (;;) {
        while (!jobs.empty()) {
            const Job job = jobs.front();
            jobs.pop_front();
            runJob(lock, job);
        }
        if (lost)
            disconnect(lock);
        if (quitting)
            break;

        if (handle < 0 && Clock::now() >= nextCheck) {
            connect(lock);
            nextCheck = Clock::now() + RecheckInterval;
            nextHeartbeat = Clock::now() + HeartbeatInterval;
            continue;  // jobs may have come meanwhile
        }
        if (handle >= 0 && Clock::now() >= nextHeartbeat) {
            // A cheap read: it fails once the daemon has gone, and the watch ends it if it hangs.
            const int fd = handle;
            const int result = call(lock, [fd] { return gpio_read(fd, 0); });
            if (connectionLost(result))
                lost = true;
            nextHeartbeat = Clock::now() + HeartbeatInterval;
            continue;
        }
        changed.wait_until(lock, handle < 0 ? nextCheck : nextHeartbeat,
                           [&] { return quitting || lost || !jobs.empty(); });
    }

    // Quitting: the dials have asked for their release above; then the connection closes.
    if (handle >= 0) {
        for (auto& entry : lines)
            release(lock, entry.second);
        stopClient(lock);
    }
    finished = true;
    changed.notify_all();
}

void PiGPIO::Link::runJob(std::unique_lock<std::mutex>& lock, const Job& job)
{
    switch (job.kind) {
    case JobKind::Add: {
        Lines& added = lines[job.lines];
        added = job.setting;
        if (handle >= 0)
            setUp(lock, added);
        break;
    }
    case JobKind::Filter: {
        const auto found = lines.find(job.lines);
        if (found == lines.end())
            break;
        found->second.glitchFilter = job.setting.glitchFilter;
        if (found->second.setUp)
            applyFilter(lock, found->second, unsigned(job.setting.glitchFilter));
        break;
    }
    case JobKind::Remove: {
        const auto found = lines.find(job.lines);
        if (found == lines.end())
            break;
        Lines removed = found->second;
        lines.erase(found);
        release(lock, removed);
        break;
    }
    }
}

bool PiGPIO::Link::connect(std::unique_lock<std::mutex>& lock)
{
    std::vector<sockaddr_storage> tried;
    lock.unlock();
    // Only a daemon that answers is handed to the client library: it has no time limit of its
    // own, and each start that fails uses up one of its connection slots for good.
    const bool answers = checkDaemon(CheckMilliseconds, &tried);
    lock.lock();
    peers = tried;
    if (!answers || quitting) {
        sayStart(BadConnect);
        setState(lock, State::Disconnected);
        return false;
    }
    lost = false;
    const int started = call(lock, [] { return pigpio_start(nullptr, nullptr); });
    if (started >= 0)
        handle = started;
    if (started < 0 || lost) {
        // Not handed out yet and no line set up on it: it only needs closing.
        if (started >= 0)
            stopClient(lock);
        lost = false;
        sayStart(started < 0 ? started : BadConnect);
        setState(lock, State::Disconnected);
        return false;
    }
    owner._handle = handle;
    for (auto& entry : lines)
        setUp(lock, entry.second);
    if (lost) {
        sayStart(BadConnect);
        disconnect(lock);
        return false;
    }
    sayStart(handle);
    setState(lock, State::Connected);
    return true;
}

void PiGPIO::Link::disconnect(std::unique_lock<std::mutex>& lock)
{
    lost = false;
    if (handle < 0)
        return;
    // The client's callback list is its own: cancel them before the handle goes.
    for (auto& entry : lines)
        cancelCallbacks(lock, entry.second);
    stopClient(lock);
    lost = false;
    setState(lock, State::Disconnected);
}

// Closes the client library's connection, bounded like every call, and forgets its handle.
void PiGPIO::Link::stopClient(std::unique_lock<std::mutex>& lock)
{
    const int fd = handle;
    call(lock, [fd] {
        pigpio_stop(fd);
        return 0;
    });
    handle = -1;
    owner._handle = -1;
}

// Afterwards the lines count as not set up.
void PiGPIO::Link::cancelCallbacks(std::unique_lock<std::mutex>& lock, Lines& set)
{
    for (int& id : set.callbacks) {
        if (id >= 0) {
            const unsigned cancelled = unsigned(id);
            call(lock, [cancelled] { return callback_cancel(cancelled); });
            id = -1;
        }
    }
    set.setUp = false;
}

void PiGPIO::Link::setUp(std::unique_lock<std::mutex>& lock, Lines& set)
{
    const int fd = handle;
    const Lines copy = set;
    for (unsigned pin : copy.pins)
        if (connectionLost(call(lock, [=] { return set_mode(fd, pin, ModeInput); })))
            lost = true;
    for (unsigned pin : copy.pins)
        if (!lost && connectionLost(call(lock, [=] { return set_pull_up_down(fd, pin, PullUp); })))
            lost = true;
    if (!lost)
        applyFilter(lock, copy, unsigned(copy.glitchFilter));
    if (lost)
        return;
    for (int i = 0; i < 3; ++i) {
        const unsigned pin = copy.pins[i];
        set.callbacks[i] =
            call(lock, [=] { return callback_ex(fd, pin, EitherEdge, copy.callback, copy.user); });
    }
    set.setUp = true;
}

void PiGPIO::Link::release(std::unique_lock<std::mutex>& lock, Lines& set)
{
    if (!set.setUp || handle < 0)
        return;
    cancelCallbacks(lock, set);
    if (!lost)
        applyFilter(lock, set, 0);
}

void PiGPIO::Link::applyFilter(std::unique_lock<std::mutex>& lock, const Lines& set, unsigned steady)
{
    const int fd = handle;
    for (unsigned pin : set.pins) {
        if (lost)
            return;
        if (connectionLost(call(lock, [=] { return set_glitch_filter(fd, pin, steady); })))
            lost = true;
    }
}

// The watch: a call into the library that is still running at its deadline (or at the quitting
// deadline) has its sockets shut under it, so that it returns with an error.
void PiGPIO::Link::watch()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopWatch) {
        if (!inCall || shutForCall == callNumber) {
            watchChanged.wait(lock);
            continue;
        }
        Clock::time_point deadline = callDeadline;
        if (quitting)
            deadline = std::min(deadline, quitDeadline);
        if (Clock::now() < deadline) {
            watchChanged.wait_until(lock, deadline);
            continue;
        }
        shutForCall = callNumber;
        lost = true;
        shutLibrarySockets();
    }
}

// The library keeps its sockets to itself: they are the ones connected to the daemon's address.
// Caller holds the mutex, so no new connection is being recorded meanwhile.
void PiGPIO::Link::shutLibrarySockets()
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(folder))
            continue;
        struct stat info = {};
        if (::fstat(int(fd), &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(int(fd), reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            continue;
        for (const sockaddr_storage& daemon : peers) {
            if (sameEndpoint(peer, daemon)) {
                ::shutdown(int(fd), SHUT_RDWR);
                break;
            }
        }
    }
    ::closedir(folder);
}
