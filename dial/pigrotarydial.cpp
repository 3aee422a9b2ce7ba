#include "dial/pigrotarydial.h"

#include "dial/pigpio.h"

#include <QDebug>

#include <mutex>
#include <unordered_set>

namespace {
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
    _levelA = _levelB = 0;
    _glitchFilter = 1000;
    {
        std::lock_guard<std::mutex> guard(liveDialsLock());
        liveDials().insert(this);
    }
    _lines = PiGPIO::Instance().addLines(_pinA, _pinB, _pinButton, _glitchFilter, &PiGRotaryDial::PiGPIOPulse,
                                         this);
}

PiGRotaryDial::~PiGRotaryDial()
{
    {
        std::lock_guard<std::mutex> guard(liveDialsLock());
        liveDials().erase(this);
    }
    // Callbacks cancelled and filters off on the connection's thread; no wait here.
    PiGPIO::Instance().removeLines(_lines);
}

bool PiGRotaryDial::isListening() const
{
    return PiGPIO::Instance().isSetUp(_lines);
}

void PiGRotaryDial::setGlitchFilter(int steady)
{
    if (steady == _glitchFilter)
        return;
    _glitchFilter = steady;
    PiGPIO::Instance().setGlitchFilter(_lines, _glitchFilter);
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
