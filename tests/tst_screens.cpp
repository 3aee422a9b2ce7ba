#include "support/fakepigpiod.h"
#include "support/testmain.h"

#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

namespace {
// What the window showed on one platform, and what the platform reported.
struct Shot
{
    QImage window;
    QImage dials;
    QMap<QString, QString> reported;
    QString failure;
};

// Starts the window as a user starts the program: without the font resolution or the style that
// this test program runs with, so only the program's own start can fix them.
Shot shoot(const QString& platform, bool privateNetwork, QTemporaryDir& folder)
{
    Shot shot;
    QProcessEnvironment environment = FakePigpiod::refusingChildEnvironment();
    for (const char* name : {"QT_FONT_DPI", "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR"})
        environment.remove(QString::fromLatin1(name));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("-platform"), platform, folder.path()};
    if (privateNetwork) {
        // The VNC platform serves the screen on every interface, without a password: run it in a
        // network of its own, where nothing can reach it.
        arguments.prepend(QStringLiteral(TONVIK_SCREENPROBE));
        arguments.prepend(QStringLiteral("--"));
        arguments.prepend(geteuid() == 0 ? QStringLiteral("-n") : QStringLiteral("-rn"));
        probe.start(QStringLiteral("unshare"), arguments);
    } else {
        probe.start(QStringLiteral(TONVIK_SCREENPROBE), arguments);
    }
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        shot.failure =
            QStringLiteral("%1: exit %2, %3").arg(platform).arg(probe.exitCode()).arg(probe.errorString());
        return shot;
    }
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const int space = line.indexOf(' ');
        if (space > 0)
            shot.reported.insert(QString::fromUtf8(line.left(space)), QString::fromUtf8(line.mid(space + 1)));
    }
    shot.window = QImage(folder.filePath(QStringLiteral("window.png"))).convertToFormat(QImage::Format_RGB32);
    shot.dials = QImage(folder.filePath(QStringLiteral("dials.png"))).convertToFormat(QImage::Format_RGB32);
    return shot;
}

// Height in pixels of the rows of `area` that hold a pixel passing `ink`.
template <typename Ink> int inkHeight(const QImage& image, const QRect& area, Ink ink)
{
    int top = -1;
    int bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (ink(qGray(image.pixel(x, y)))) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

// The title bar's light text on its dark ground, inside the bar's border.
int titleTextHeight(const QImage& window)
{
    return inkHeight(window, QRect(12, 332, 776, 33), [](int gray) { return gray > 110; });
}

// The hour card's dark glyphs on its light face, between the card's rounded corners.
int digitGlyphHeight(const QImage& window)
{
    return inkHeight(window, QRect(9 + 30, 42 + 3, 254 - 60, 215 - 6), [](int gray) { return gray < 150; });
}
}  // namespace

// The forms' fixed pixel geometry holds only if text has the same pixel size everywhere: the
// window on two platforms that report different resolutions shows the same picture.
class TestScreens : public QObject
{
    Q_OBJECT

    QTemporaryDir _offscreenFolder;
    QTemporaryDir _vncFolder;
    Shot _offscreen;
    Shot _vnc;

private slots:
    void initTestCase()
    {
        QVERIFY(_offscreenFolder.isValid() && _vncFolder.isValid());
        _offscreen = shoot(QStringLiteral("offscreen"), false, _offscreenFolder);
        QVERIFY2(_offscreen.failure.isEmpty(), qPrintable(_offscreen.failure));
        // The device's own panel: 800 x 480 pixels on 154 x 86 mm, about 140 dots per inch.
        _vnc = shoot(QStringLiteral("vnc:size=800x480:mmsize=154x86:port=5900"), true, _vncFolder);
        if (!_vnc.failure.isEmpty() && QProcess::execute(QStringLiteral("unshare"), {"-rn", "true"}) != 0 &&
            QProcess::execute(QStringLiteral("unshare"), {"-n", "true"}) != 0)
            QSKIP("no network namespace of its own for the VNC platform's server");
        QVERIFY2(_vnc.failure.isEmpty(), qPrintable(_vnc.failure));
        QCOMPARE(_offscreen.reported.value("platform"), QStringLiteral("offscreen"));
        QCOMPARE(_vnc.reported.value("platform"), QStringLiteral("vnc"));
        QVERIFY2(qAbs(_offscreen.reported.value("physicalDpi").toDouble() -
                      _vnc.reported.value("physicalDpi").toDouble()) > 20,
                 "the two platforms must report different resolutions");
    }

    void samePictureOnPlatformsOfDifferentResolution()
    {
        // A 14 pt title at 96 dots per inch: capitals and ascenders of about 15 pixels.
        const int title = titleTextHeight(_offscreen.window);
        QVERIFY2(title >= 12 && title <= 20, qPrintable(QString::number(title)));
        QCOMPARE(titleTextHeight(_vnc.window), title);
        const int glyph = digitGlyphHeight(_offscreen.window);
        QVERIFY2(glyph >= 100, qPrintable(QString::number(glyph)));
        QCOMPARE(digitGlyphHeight(_vnc.window), glyph);

        QCOMPARE(_vnc.window, _offscreen.window);
        QCOMPARE(_vnc.dials, _offscreen.dials);
    }

    void fixedResolutionAndStyle()
    {
        for (const Shot* shot : {&_offscreen, &_vnc}) {
            QCOMPARE(shot->reported.value("logicalDpi"), QStringLiteral("96"));
            QCOMPARE(shot->reported.value("style"), QStringLiteral("fusion"));
            QCOMPARE(shot->window.size(), QSize(800, 440));
        }
    }

    // The panel leaves no room beside the window: the dials lie over it, and above it.
    void dialsLieAboveTheWindowOnThePanel()
    {
        QCOMPARE(_vnc.reported.value("dialsOverWindow"), QStringLiteral("1"));
        QCOMPARE(_vnc.reported.value("dialsOnTop"), QStringLiteral("1"));
    }
};

TONVIK_TEST_MAIN(TestScreens)
#include "tst_screens.moc"
