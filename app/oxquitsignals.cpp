/*
 * Carries SIGTERM and SIGINT from the handler to the event loop through a non-blocking pipe.
 * onSignal writes a byte, the notifier sees it and onSignalReady empties the pipe before it emits.
 * The pipe is global because a signal handler gets no object pointer.
 */
#include "app/oxquitsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int pipeFds[2] = {-1, -1};
struct sigaction previousTerm;
struct sigaction previousInt;

void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request to quit: dropping this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = savedErrno;
}
}  // namespace

OxQuitSignals::OxQuitSignals(QObject* parent) : QObject(parent)
{
    // A second object or a failed pipe leaves _notifier null, so its destructor touches neither
    // handlers nor pipe.
    if (pipeFds[0] >= 0 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm);
    ::sigaction(SIGINT, &action, &previousInt);

    _notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &OxQuitSignals::onSignalReady);
}

OxQuitSignals::~OxQuitSignals()
{
    if (!_notifier)
        return;
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    delete _notifier;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void OxQuitSignals::onSignalReady()
{
    unsigned char byte = 0;
    int last = 0;
    // Several pending signals end in one emit: 15 and then 2 read gives quitRequested(2).
    while (::read(pipeFds[0], &byte, 1) == 1)
        last = byte;
    if (last != 0)
        emit quitRequested(last);
}
