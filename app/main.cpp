#include "app/tonvik.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    // These decide where the settings file lies.
    QCoreApplication::setOrganizationName(QStringLiteral("mondrake"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("mondrake.org"));
    QCoreApplication::setApplicationName(QStringLiteral("tonvik"));

    QApplication app(argc, argv);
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
