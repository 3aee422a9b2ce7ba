#pragma once

// The process's one connection to the pigpio daemon; every rotary dial takes its handle from it.
class PiGPIO
{
public:
    // Opens the connection on the first call; closed by the destructor at program exit.
    static PiGPIO& Instance();

    PiGPIO();
    ~PiGPIO();
    PiGPIO(const PiGPIO&) = delete;
    PiGPIO& operator=(const PiGPIO&) = delete;

    int _handle = -1;  // negative when the daemon could not be reached
};
