// The main window started as the program starts it, on whatever platform Qt is given, with the
// machine's seams faked and the clock stopped: it writes what the window shows to window.png and
// the on-screen dials to dials.png in the folder named by its one argument, and prints what the
// platform reports. tst_screens starts it on platforms that report different resolutions.

#include "app/oxdisplay.h"
#include "app/oxsystem.h"
#include "app/tonvik.h"
#include "dial/oxdummydialdialog.h"
#include "pages/oxclockcontrol.h"
#include "support/shellrecorder.h"
#include "support/testmain.h"
#include "support/windowprobes.h"
#include "widgets/oxflipdigit.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {
// The clock page fully faded in and its cards still.
bool settled(const Tonvik& window)
{
    const OxClockControl* clock = window.findChild<OxClockControl*>();
    if (!clock || !clock->isVisible())
        return false;
    if (const auto* fade = qobject_cast<const QGraphicsOpacityEffect*>(clock->graphicsEffect()))
        if (fade->opacity() < 1.0)
            return false;
    for (const OxFlipDigit* digit : clock->findChildren<OxFlipDigit*>())
        if (digit->isAnimating())
            return false;
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    TonvikTest::prepareEnvironment();
    oxPrepareDisplay();
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();  // Qt has taken its own options out
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: screenprobe [Qt options] OUTPUT-FOLDER\n");
        return 2;
    }
    const QDir output(arguments.at(1));

    const ShellRecorder shell;
    const QDateTime stopped(QDate(2026, 12, 24), QTime(12, 7, 45));
    OxSystem::setClock([stopped] { return stopped; });

    // The first built-in station's name in the title bar, its stream kept off the network.
    QSettings().setValue(QStringLiteral("DefaultSender"),
                         QStringLiteral("Radio Paradise;http://127.0.0.1:9/mp3-128"));

    Tonvik window;
    window.move(Tonvik::startPosition(QGuiApplication::primaryScreen()->availableGeometry().size()));
    window.show();

    int status = 1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!settled(window))
            return;
        poll.stop();
        OxDummyDialDialog* dials = TonvikTest::simulator();
        const bool written = window.grab().save(output.filePath(QStringLiteral("window.png"))) && dials &&
                             dials->grab().save(output.filePath(QStringLiteral("dials.png")));
        const QScreen* screen = window.screen();
        // What a touch at the middle of the on-screen dials reaches, where they lie over the window.
        const QWidget* touched = dials ? QApplication::widgetAt(dials->frameGeometry().center()) : nullptr;
        QTextStream out(stdout);
        out << "platform " << QGuiApplication::platformName() << '\n'
            << "logicalDpi " << screen->logicalDotsPerInchY() << '\n'
            << "physicalDpi " << screen->physicalDotsPerInchY() << '\n'
            << "style " << QApplication::style()->objectName() << '\n'
            << "dialsOverWindow " << (dials && dials->frameGeometry().intersects(window.frameGeometry()))
            << '\n'
            << "dialsOnTop " << (touched && touched->window() == dials) << '\n';
        status = written ? 0 : 1;
        app.quit();
    });
    poll.start(50);
    QTimer::singleShot(20000, &app, &QApplication::quit);
    app.exec();
    return status;
}
