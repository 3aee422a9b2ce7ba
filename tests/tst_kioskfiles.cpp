#include "support/testmain.h"

#include <QFile>
#include <QProcess>

// The files shipped for the kiosk start pass the checks of the tools that read them on the Pi:
// sudo's parser for the drop-in, systemd's for the unit, the desktop entry validator.
class TestKioskFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;

    // The unit names the installed program; the check wants one that exists.
    QString unitForThisBuild()
    {
        QFile shipped(QStringLiteral(TONVIK_SOURCE_DIR "/packaging/tonvik.service"));
        if (!shipped.open(QIODevice::ReadOnly))
            return QString();
        QByteArray text = shipped.readAll();
        text.replace("ExecStart=/usr/bin/tonvik", "ExecStart=" TONVIK_PROGRAM);
        const QString path = _dir.filePath(QStringLiteral("tonvik.service"));
        QFile copy(path);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(text) != text.size())
            return QString();
        return path;
    }

private slots:
    void shippedFilePassesItsCheck_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        const QString packaging = QStringLiteral(TONVIK_SOURCE_DIR "/packaging/");
        QTest::addRow("sudoers drop-in, visudo")
            << "visudo" << QStringList{"-c", "-q", "-f", packaging + "tonvik.sudoers"};
        QTest::addRow("systemd unit, systemd-analyze")
            << "systemd-analyze" << QStringList{"verify", unitForThisBuild()};
        QTest::addRow("desktop entry, desktop-file-validate")
            << "desktop-file-validate" << QStringList{packaging + "tonvik.desktop"};
    }

    void shippedFilePassesItsCheck()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QVERIFY(!arguments.last().isEmpty());
        const QString path = QStandardPaths::findExecutable(program, {"/usr/sbin", "/usr/bin", "/bin"});
        QVERIFY2(!path.isEmpty(), qPrintable(program + " is missing (tools/packages.txt installs it)"));

        QProcess check;
        check.start(path, arguments);
        QVERIFY(check.waitForFinished(30000));
        const QByteArray complaints = check.readAllStandardOutput() + check.readAllStandardError();
        QCOMPARE(check.exitStatus(), QProcess::NormalExit);
        QVERIFY2(check.exitCode() == 0, complaints.constData());
        // systemd and the validator warn about unknown keys with a zero status.
        QVERIFY2(complaints.trimmed().isEmpty(), complaints.constData());
    }
};

TONVIK_TEST_MAIN(TestKioskFiles)
#include "tst_kioskfiles.moc"
