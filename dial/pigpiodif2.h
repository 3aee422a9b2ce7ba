#pragma once

// The calls of the pigpio daemon's client library (libpigpiod_if2) that the dials use, declared as
// its manual documents them: the packaged header includes a header that Debian does not ship.

#include <cstdint>

extern "C" {
// Called on the library's own thread: connection, GPIO, level (0, 1, or 2 for a watchdog
// timeout), tick in microseconds (wraps), user pointer.
typedef void (*CBFuncEx_t)(int pi, unsigned user_gpio, unsigned level, uint32_t tick, void* userdata);

int pigpio_start(char* addrStr, char* portStr);
void pigpio_stop(int pi);
int set_mode(int pi, unsigned gpio, unsigned mode);
int gpio_read(int pi, unsigned gpio);
int set_pull_up_down(int pi, unsigned gpio, unsigned pud);
int set_glitch_filter(int pi, unsigned user_gpio, unsigned steady);
int callback_ex(int pi, unsigned user_gpio, unsigned edge, CBFuncEx_t f, void* userdata);
int callback_cancel(unsigned callback_id);
}
