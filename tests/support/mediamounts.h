#pragma once

// Sticks mounted as the automounter does, for tests. A mount would reach every Tonvik running on
// this machine, so the test program first takes a mount namespace of its own with a private tmpfs
// as /media. Call isolateMedia() from a static initialiser: before any thread exists, since a
// thread keeps the namespace it was started in.

#include <QString>

namespace TonvikTest {
// Empty when the program now has a namespace of its own, else why not (the reason to skip).
QString isolateMedia();
// A 4 MiB tmpfs mounted on path, as a stick.
bool mountTmpfs(const QString& path);
// Unmounts path; detach: lazily, as the automounter does with a stick pulled out.
bool unmount(const QString& path, bool detach = false);
}  // namespace TonvikTest
