#pragma once

#include <QFuture>

// GStreamer's start reads its plugin registry, and on a fresh system first builds it by loading
// every plugin: half a second here, seconds on a Pi. Done on a pool thread it leaves the window's
// thread free, and the media player made afterwards finds GStreamer started: Qt's own start of it
// waits for this one and never repeats it.
namespace OxMediaStart {
// Once per process. The future finishes when GStreamer has started, or could not be found.
QFuture<void> begin();
}  // namespace OxMediaStart
