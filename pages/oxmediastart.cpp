#include "pages/oxmediastart.h"

#include <QFutureInterface>
#include <QLibrary>
#include <QThreadPool>

namespace {
void startGStreamer()
{
    // The library Qt's media service loads later; looked up by name, so the program does not
    // load it at its own start. It is never unloaded.
    QLibrary library(QStringLiteral("gstreamer-1.0"), 0);
    using InitCheck = int (*)(int*, char***, void**);
    if (const auto initCheck = reinterpret_cast<InitCheck>(library.resolve("gst_init_check")))
        initCheck(nullptr, nullptr, nullptr);  // a failure is Qt's to report when it starts it
}
}  // namespace

QFuture<void> OxMediaStart::begin()
{
    // Made by the first caller; any other waits for that.
    static const QFuture<void> started = [] {
        QFutureInterface<void> promise;
        promise.reportStarted();
        // The task holds its own copy: a process that exits meanwhile destroys the static.
        QThreadPool::globalInstance()->start([promise]() mutable {
            startGStreamer();
            promise.reportFinished();
        });
        return promise.future();
    }();
    return started;
}
