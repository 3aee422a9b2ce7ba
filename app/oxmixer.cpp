/*
 * Feeds command lines to a worker thread through two slots in a mutex-guarded State. run() fills
 * the first slot when it is free and otherwise overwrites the second. The worker runs the first
 * with the lock released, then moves the second up. The destructor sets ending and waits on the
 * same condition variable for the worker's answer.
 */
#include "app/oxmixer.h"

#include "app/oxsystem.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace {
constexpr auto EndLimit = std::chrono::seconds(2);
}

struct OxMixer::State
{
    std::mutex lock;
    std::condition_variable changed;
    std::optional<QByteArray> current;  // handed to the thread, running or about to
    std::optional<QByteArray> waiting;  // the latest line that came while current runs
    bool ending = false;
    bool ended = false;
    int runs = 0;
};

OxMixer::OxMixer(QObject* parent) : QObject(parent), _state(std::make_shared<State>())
{
    // The thread shares the state, so it may outlive this object if a command hangs.
    _thread = std::thread([state = _state] {
        std::unique_lock<std::mutex> guard(state->lock);
        for (;;) {
            state->changed.wait(guard, [&] { return state->current || state->ending; });
            if (!state->current)
                break;
            const QByteArray line = *state->current;
            ++state->runs;
            guard.unlock();
            OxSystem::runShellCommand(line);
            guard.lock();
            // A moved-from optional still counts as full: without the reset below, the loop would
            // go on running leftovers.
            state->current = std::move(state->waiting);
            state->waiting.reset();
        }
        state->ended = true;
        state->changed.notify_all();
    });
}

OxMixer::~OxMixer()
{
    std::unique_lock<std::mutex> guard(_state->lock);
    _state->ending = true;
    _state->changed.notify_all();
    const bool ended = _state->changed.wait_for(guard, EndLimit, [this] { return _state->ended; });
    guard.unlock();
    if (ended)
        _thread.join();
    else
        _thread.detach();
}

void OxMixer::run(const QByteArray& commandLine)
{
    std::lock_guard<std::mutex> guard(_state->lock);
    // With A running, B and then C handed over: B is dropped, C follows A, and runs() counts 2.
    if (_state->current) {
        _state->waiting = commandLine;
        return;
    }
    _state->current = commandLine;
    _state->changed.notify_all();
}

int OxMixer::runs() const
{
    std::lock_guard<std::mutex> guard(_state->lock);
    return _state->runs;
}
