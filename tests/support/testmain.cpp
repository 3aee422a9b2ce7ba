#include "support/testmain.h"

#include <QCoreApplication>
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
    QCoreApplication::setOrganizationName(QStringLiteral("mondrake"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("mondrake.org"));
    QCoreApplication::setApplicationName(QStringLiteral("tonvik"));
    return home;
}

QString homePath()
{
    return prepareEnvironment().path();
}

}  // namespace TonvikTest
