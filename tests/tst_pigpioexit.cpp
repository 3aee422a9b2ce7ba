#include "dial/pigrotarydial.h"
#include "support/fakepigpiod.h"
#include "support/testmain.h"

#include <QProcess>

using OxDialWiring::Left;

// The connection is closed at program exit, after the dials: this program runs itself a second
// time as the client of a fake daemon and looks at what reached the daemon once it has ended.
class TestPiGPIOExit : public QObject
{
    Q_OBJECT

    static bool isChild() { return qEnvironmentVariableIsSet("TONVIK_TEST_PIGPIO_CHILD"); }

private slots:
    void connectionClosedAtExit()
    {
        if (isChild()) {
            PiGRotaryDial dial(Left.a, Left.b, Left.button);
            // Set up, not only connected: a dial's lines can follow the connection.
            QTRY_VERIFY(dial.isListening());
            return;
        }
        FakePigpiod daemon;
        QVERIFY(daemon.isListening());
        QProcess child;
        QProcessEnvironment environment = daemon.childEnvironment();
        environment.insert("TONVIK_TEST_PIGPIO_CHILD", "1");
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {"connectionClosedAtExit"});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        const QVector<FakePigpiod::Request> requests = daemon.requests();
        QVERIFY(!requests.isEmpty());
        const FakePigpiod::Request last = requests.last();
        QCOMPARE(last.cmd, uint32_t(FakePigpiod::NC));
        QCOMPARE(last.p1, 0u);         // the notification handle of the one connection
        QCOMPARE(last.connection, 1);  // the client's command socket; the check's came first
        QCOMPARE(daemon.requests(FakePigpiod::NC).size(), 1);
        QCOMPARE(daemon.requests(FakePigpiod::NOIB).size(), 1);
        // The dial had switched its filters off before the connection closed.
        const FakePigpiod::Request beforeLast = requests.at(requests.size() - 2);
        QCOMPARE(beforeLast.cmd, uint32_t(FakePigpiod::FG));
        QCOMPARE(beforeLast.p1, Left.button);
        QCOMPARE(beforeLast.p2, 0u);
        QTRY_COMPARE(daemon.openConnectionCount(), 0);
    }
};

TONVIK_TEST_MAIN(TestPiGPIOExit)
#include "tst_pigpioexit.moc"
