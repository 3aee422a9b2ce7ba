#include "dial/pigrotarydial.h"

#include "dial/pigpio.h"
#include "dial/pigpiodif2.h"

#include <QDebug>

#include <mutex>
#include <unordered_set>

namespace {
constexpr unsigned ModeInput = 0;
constexpr unsigned PullUp = 2;
constexpr unsigned EitherEdge = 2;
constexpr unsigned WatchdogLevel = 2;

// The library calls back on its own thread and may be inside a callback of a dial that the GUI
// thread is deleting. A dial leaves this set, waiting for a callback in progress, before it cancels
// its callbacks; a callback for a dial not in the set is dropped. Never destroyed, so a callback
// during the exit of the program still finds them.
std::mutex& liveDialsLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::unordered_set<const void*>& liveDials()
{
    static auto* dials = new std::unordered_set<const void*>;
    return *dials;
}
}  // namespace

PiGRotaryDial::PiGRotaryDial(unsigned pinA, unsigned pinB, unsigned pinButton, QObject* parent)
    : QObject(parent), _pinA(pinA), _pinB(pinB), _pinButton(pinButton)
{
    _handle = PiGPIO::Instance()._handle;
    _levelA = _levelB = 0;

    set_mode(_handle, _pinA, ModeInput);
    set_mode(_handle, _pinB, ModeInput);
    set_mode(_handle, _pinButton, ModeInput);

    set_pull_up_down(_handle, _pinA, PullUp);
    set_pull_up_down(_handle, _pinB, PullUp);
    set_pull_up_down(_handle, _pinButton, PullUp);

    _glitchFilter = 1000;
    set_glitch_filter(_handle, _pinA, _glitchFilter);
    set_glitch_filter(_handle, _pinB, _glitchFilter);
    set_glitch_filter(_handle, _pinButton, _glitchFilter);

    // The library indexes its tables with the handle in callback_ex without checking it: with a
    // failed connection there is nothing to listen to, and the call would crash.
    if (_handle < 0)
        return;
    {
        std::lock_guard<std::mutex> guard(liveDialsLock());
        liveDials().insert(this);
    }
    _callbackA = callback_ex(_handle, _pinA, EitherEdge, &PiGRotaryDial::PiGPIOPulse, this);
    _callbackB = callback_ex(_handle, _pinB, EitherEdge, &PiGRotaryDial::PiGPIOPulse, this);
    _callbackButton = callback_ex(_handle, _pinButton, EitherEdge, &PiGRotaryDial::PiGPIOPulse, this);
}

PiGRotaryDial::~PiGRotaryDial()
{
    {
        std::lock_guard<std::mutex> guard(liveDialsLock());
        liveDials().erase(this);
    }
    for (int* id : {&_callbackA, &_callbackB, &_callbackButton}) {
        if (*id >= 0) {
            callback_cancel(unsigned(*id));
            *id = -1;
        }
    }
    set_glitch_filter(_handle, _pinA, 0);
    set_glitch_filter(_handle, _pinB, 0);
    set_glitch_filter(_handle, _pinButton, 0);
}

void PiGRotaryDial::setGlitchFilter(int steady)
{
    if (steady == _glitchFilter)
        return;
    _glitchFilter = steady;
    set_glitch_filter(_handle, _pinA, unsigned(_glitchFilter));
    set_glitch_filter(_handle, _pinB, unsigned(_glitchFilter));
    set_glitch_filter(_handle, _pinButton, unsigned(_glitchFilter));
}

void PiGRotaryDial::PiGPIOPulse(int, unsigned gpio, unsigned level, unsigned, void* user)
{
    if (!user)
        return;
    std::lock_guard<std::mutex> guard(liveDialsLock());
    if (liveDials().count(user))
        static_cast<PiGRotaryDial*>(user)->pulse(gpio, level);
}

void PiGRotaryDial::pulse(unsigned gpio, unsigned level)
{
    if (level == WatchdogLevel)
        return;
    if (gpio == _pinButton) {
        handleClick(level);
        return;
    }
    if (gpio != _pinA) {
        _levelB = int(level);
        return;
    }
    _levelA = int(level);
    if (level == 1) {
        const int direction = _levelB != 0 ? 1 : -1;
        qDebug() << "###### EMIT: " << direction;
        emit deltaChanged(direction);
    }
}

void PiGRotaryDial::handleClick(unsigned level)
{
    if (!_pressed) {
        if (level == 0)
            _pressed = true;
    } else if (level == 1) {
        _pressed = false;
        emit clicked();
    }
}
