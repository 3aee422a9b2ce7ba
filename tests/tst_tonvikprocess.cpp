#include "support/fakepigpiod.h"
#include "support/testmain.h"

#include <QProcess>
#include <QSettings>

#include <csignal>

// The real program as the service manager runs it: it comes up, says its version, and a stop
// signal ends it cleanly, with the settings written and the daemon connection closed.
class TestTonvikProcess : public QObject
{
    Q_OBJECT

private slots:
    void stopSignalEndsCleanly_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addRow("SIGTERM from the service manager") << int(SIGTERM);
        QTest::addRow("SIGINT from Ctrl+C") << int(SIGINT);
    }

    void stopSignalEndsCleanly()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        FakePigpiod daemon;
        QVERIFY(daemon.isListening());

        QProcessEnvironment environment = daemon.childEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TONVIK_PROGRAM), QStringList());
        QVERIFY(program.waitForStarted(10000));

        QByteArray output;
        const QByteArray versionLine = "Tonvik " TONVIK_VERSION "\n";
        while (!output.contains(versionLine) && program.state() == QProcess::Running) {
            program.waitForReadyRead(1000);
            output += program.readAllStandardError();
        }
        QVERIFY2(output.contains(versionLine), output.constData());
        // Right after the version line, before the settings would be written by the event loop.
        QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);

        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        QSettings settings(home.path() + "/.config/mondrake/tonvik.conf", QSettings::NativeFormat);
        QCOMPARE(settings.status(), QSettings::NoError);
        QVERIFY(settings.value("DefaultSender").toString().contains(QLatin1Char(';')));
        QVERIFY(settings.value("SongsPath").toString().startsWith(home.path()));
        // The dials' callbacks cancelled and the connection closed, not cut by the signal.
        QCOMPARE(daemon.requests(FakePigpiod::NC).size(), 1);
        QTRY_COMPARE(daemon.openConnectionCount(), 0);
    }
};

TONVIK_TEST_MAIN(TestTonvikProcess)
#include "tst_tonvikprocess.moc"
