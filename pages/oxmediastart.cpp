#include "pages/oxmediastart.h"

#include <QFutureInterface>
#include <QLibrary>
#include <QMutex>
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
    static QMutex mutex;
    static QFutureInterface<void> started;
    static bool begun = false;
    const QMutexLocker lock(&mutex);
    if (!begun) {
        begun = true;
        started.reportStarted();
        // A copy of its own: a process that exits meanwhile destroys the statics under the task.
        QThreadPool::globalInstance()->start([promise = started]() mutable {
            startGStreamer();
            promise.reportFinished();
        });
    }
    return started.future();
}
