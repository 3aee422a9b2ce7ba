#include "pages/oxmediastart.h"

#include "support/testmain.h"

#include <QLibrary>
#include <QMediaPlayer>
#include <QtTest>

class TestOxMediaStart : public QObject
{
    Q_OBJECT

private slots:
    // Nothing else in this program starts GStreamer: once the future is finished, it was this.
    void startsGStreamerOnce()
    {
        const QFuture<void> started = OxMediaStart::begin();
        QTRY_VERIFY_WITH_TIMEOUT(started.isFinished(), 60000);
        QLibrary gstreamer(QStringLiteral("gstreamer-1.0"), 0);
        using IsInitialized = int (*)();
        const auto isInitialized = reinterpret_cast<IsInitialized>(gstreamer.resolve("gst_is_initialized"));
        QVERIFY2(isInitialized, qPrintable(gstreamer.errorString()));
        QVERIFY(isInitialized());
        QVERIFY(OxMediaStart::begin().isFinished());
    }

    // The media player made afterwards finds a working GStreamer.
    void mediaPlayerComesUpAfterIt()
    {
        QMediaPlayer player;
        QVERIFY(player.isAvailable());
    }
};

TONVIK_TEST_MAIN(TestOxMediaStart)
#include "tst_oxmediastart.moc"
