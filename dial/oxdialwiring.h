#pragma once

// Where the two dials are wired: the GPIO lines (Broadcom numbers) of each encoder's two contacts
// and of its push button. The window builds its dials from these, and the tests drive the same
// lines on the fake daemon.

namespace OxDialWiring {
struct Lines
{
    unsigned a;
    unsigned b;
    unsigned button;
};

constexpr Lines Left{27, 22, 17};  // pages and the key bar
constexpr Lines Right{13, 6, 5};   // the volume; its push is Back or Shutdown
}  // namespace OxDialWiring
