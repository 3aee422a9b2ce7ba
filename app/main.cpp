#include "app/oxdisplay.h"
#include "app/oxquitsignals.h"
#include "app/oxsettingsfile.h"
#include "app/tonvik.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    OxSettingsFile::nameProgram();

    oxPrepareDisplay();
    QApplication app(argc, argv);
    // A stop by the service manager or Ctrl+C ends the loop like closing the window does.
    OxQuitSignals quitSignals;
    QObject::connect(&quitSignals, &OxQuitSignals::quitRequested, &app, &QCoreApplication::quit);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();

    int status = 0;
    {
        Tonvik window;
        window.move(Tonvik::startPosition(available.size()));
        window.show();
        status = app.exec();
    }
    return status;
}
