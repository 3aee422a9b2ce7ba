#include "dial/pigpio.h"

#include "dial/pigpiodif2.h"

#include <QDebug>

#include <csignal>

PiGPIO& PiGPIO::Instance()
{
    static PiGPIO _Instance;
    return _Instance;
}

PiGPIO::PiGPIO()
{
    // The client library writes to its sockets with plain send(): once the daemon has gone, the
    // next call would raise SIGPIPE and end the program. The error code is what we want instead.
    std::signal(SIGPIPE, SIG_IGN);
    _handle = pigpio_start(nullptr, nullptr);
    qDebug() << " -- PiGPIO::PiGPIO(): " << _handle;
    if (_handle < 0)
        qDebug() << "-- PiGPIO::PiGPIO() FAIL";
}

PiGPIO::~PiGPIO()
{
    pigpio_stop(_handle);
}
