#pragma once

// One rotary encoder with push button on three GPIO inputs, read through the pigpio daemon: a
// step per detent (deltaChanged) and a click per press and release (clicked). The lines are set
// up and released by the daemon connection's own thread (PiGPIO), now or when a daemon comes.
// The signals are emitted on the client library's thread and reach receivers in the GUI thread
// queued.

#include <QObject>

class PiGRotaryDial : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(PiGRotaryDial)

public:
    PiGRotaryDial(unsigned pinA, unsigned pinB, unsigned pinButton, QObject* parent = nullptr);
    ~PiGRotaryDial() override;

    // Whether the lines are set up at a connected daemon, so that edges reach this dial.
    bool isListening() const;

    // Steady time in microseconds for all three lines; 0 switches the filter off.
    void setGlitchFilter(int steady);

    // The callback handed to the client library; runs on the library's thread.
    static void PiGPIOPulse(int handle, unsigned gpio, unsigned level, unsigned tick, void* user);

signals:
    void clicked();
    void deltaChanged(int value);

private:
    void pulse(unsigned gpio, unsigned level);
    void handleClick(unsigned level);

    int _lines = -1;  // this dial's lines at the daemon connection
    unsigned _pinA;
    unsigned _pinB;
    unsigned _pinButton;
    int _levelA = 0;
    int _levelB = 0;
    int _glitchFilter = 1000;
    bool _pressed = false;
};
