#include "support/testmain.h"

#include "app/oxsettingsfile.h"
#include "support/fakepigpiod.h"

#include <QDir>

#include <cstdlib>

namespace TonvikTest {

QTemporaryDir& prepareEnvironment()
{
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tonvik-test-XXXXXX"));
    const QByteArray path = QFile::encodeName(home.path());
    const QByteArray config = path + "/.config";
    QDir().mkpath(QString::fromLocal8Bit(config));
    setenv("HOME", path.constData(), 1);
    setenv("XDG_CONFIG_HOME", config.constData(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A window made by a test must never reach a real pigpio daemon on the machine and set up its
    // lines; tests that want one start a fake and point the client library at it.
    if (qEnvironmentVariableIsEmpty("PIGPIO_PORT"))
        FakePigpiod::exportRefusingAddress();
    OxSettingsFile::nameProgram();
    return home;
}

QString homePath()
{
    return prepareEnvironment().path();
}

QDateTime localTime(const QString& text)
{
    for (const char* format : {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm"}) {
        const QDateTime time = QDateTime::fromString(text, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    qFatal("a test gives a time that it cannot read: \"%s\"", qPrintable(text));
}

void saveImageIfAsked(const QImage& image, const QString& name)
{
    if (!qEnvironmentVariableIsSet("TONVIK_KEEP_IMAGES"))
        return;
    prepareEnvironment().setAutoRemove(false);
    const QString path = homePath() + QLatin1Char('/') + name;
    if (image.save(path))
        qInfo().noquote() << "picture kept:" << path;
    else
        qWarning().noquote() << "picture not saved:" << path;
}

}  // namespace TonvikTest
