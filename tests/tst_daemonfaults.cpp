#include "dial/oxdummydialdialog.h"
#include "dial/oxdummypushdial.h"
#include "dial/pigpio.h"
#include "dial/pigrotarydial.h"
#include "support/testmain.h"
#include "support/windowfixture.h"
#include "support/windowprobes.h"

#include <QDial>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <iostream>
#include <string>

using OxDialWiring::Left;
using OxDialWiring::Right;
using TonvikTest::simulator;
using TonvikTest::WindowFixture;

namespace {
const char* const ChildVariable = "TONVIK_TEST_DAEMON_CHILD";
const QByteArray ReadyLine = "tonvik-dials-ready";

// The longest the GUI thread went without running a 5 ms timer while waiting for done.
struct Watched
{
    bool done = false;
    qint64 longestStall = 0;
};

Watched watchGuiThreadUntil(const std::function<bool()>& done, int timeout)
{
    Watched result;
    QElapsedTimer since;
    QElapsedTimer total;
    since.start();
    total.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        result.longestStall = std::max(result.longestStall, since.restart());
        if (done())
            result.done = true;
    });
    tick.start(5);
    while (!result.done && total.elapsed() < timeout)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return result;
}

bool isChild()
{
    return qEnvironmentVariableIsSet(ChildVariable);
}
}  // namespace

// A pigpio daemon that misbehaves as real ones do: never answering, starting after the program,
// dying, freezing, answering slowly. The window never waits for it, the hardware dials come back
// when it does, the on-screen dials stand in while it is gone, and quitting stays bounded.
class TestDaemonFaults : public QObject
{
    Q_OBJECT

    // The window is made with the fixture's daemon, which never answers; then comes this one,
    // listening only when told. A child run (one case of quittingIsBounded, named on its command
    // line) gets its daemon from the parent.
    FakePigpiod _daemon{false};
    WindowFixture _window{isChild() ? WindowFixture::GivenDaemon : WindowFixture::FakeDaemon};

    bool onScreenDialsShown() const
    {
        const OxDummyDialDialog* dialog = simulator();
        return dialog && dialog->isVisible();
    }

    // One detent of the right dial through the daemon turns the volume bar one step.
    void rightDialTurnsTheVolume()
    {
        const OxVolumeWidget* volume = _window.volume();
        QVERIFY(volume);
        const int before = volume->value();
        _daemon.detent(Right, +1);
        QTRY_COMPARE_WITH_TIMEOUT(volume->value(), before + 1, 5000);
    }

    void waitUntilConnected()
    {
        const Watched watched = watchGuiThreadUntil(
            [this] {
                return PiGPIO::Instance().state() == PiGPIO::State::Connected && !onScreenDialsShown();
            },
            20000);
        QVERIFY(watched.done);
        qInfo("connected; longest GUI-thread stall meanwhile %lld ms", watched.longestStall);
        QVERIFY2(watched.longestStall < 500, qPrintable(QString::number(watched.longestStall)));
        // Both dials' lines, set up afresh.
        QCOMPARE(_daemon.lineCommands(), FakePigpiod::dialSetup(Left) + FakePigpiod::dialSetup(Right));
    }

    // Hidden again once the daemon is back, the on-screen dials no longer drive the window.
    void onScreenDialsUnwired()
    {
        OxDummyDialDialog* dialog = simulator();
        QVERIFY(dialog);
        _window.showClock();
        QDial* left = dialog->leftDial()->dial();
        left->setValue(left->value() + 1);
        dialog->rightDial()->pushButton()->click();
        QCoreApplication::processEvents();
        QCOMPARE(TonvikTest::hoveredKey(*_window), QString());
        QCOMPARE(_window->currentState(), Tonvik::Clock);
    }

    void waitUntilLost()
    {
        QElapsedTimer wall;
        wall.start();
        const Watched watched = watchGuiThreadUntil([this] { return onScreenDialsShown(); }, 20000);
        QVERIFY(watched.done);
        qInfo("on-screen dials after %lld ms; longest GUI-thread stall meanwhile %lld ms", wall.elapsed(),
              watched.longestStall);
        QVERIFY2(watched.longestStall < 500, qPrintable(QString::number(watched.longestStall)));
        QCOMPARE(PiGPIO::Instance().state(), PiGPIO::State::Disconnected);
    }

private slots:
    void initTestCase()
    {
        if (isChild())
            return;
        QVERIFY(_daemon.port() != 0);
        _daemon.restDials();
    }

    void daemonThatNeverAnswers()
    {
        FakePigpiod& silent = _window.daemon();
        silent.setAnswering(false);
        QElapsedTimer wall;
        wall.start();
        _window.make();
        qInfo("window built and shown in %lld ms with a daemon that never answers", wall.elapsed());
        QVERIFY(wall.elapsed() < 3000);
        waitUntilLost();
        // Checked again every few seconds, and never handed to the client library.
        QTRY_VERIFY_WITH_TIMEOUT(silent.connectionCount() >= 2, 15000);
        QVERIFY(silent.requests(FakePigpiod::NOIB).isEmpty());
        QVERIFY(!silent.requests(FakePigpiod::PIGPV).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(silent.openConnectionCount(), 0, 5000);
    }

    void daemonThatStartsLate()
    {
        QVERIFY(_window.get());
        _daemon.exportAddress();
        QTest::qWait(500);
        QCOMPARE(_daemon.connectionCount(), 0);  // refused while it is not there
        QVERIFY(_daemon.startListening());
        waitUntilConnected();
        rightDialTurnsTheVolume();
        onScreenDialsUnwired();
    }

    void daemonThatDies()
    {
        QVERIFY(_window.get());
        _daemon.closeAll();
        waitUntilLost();
        _daemon.clearRequests();
        QVERIFY(_daemon.startListening());
        waitUntilConnected();
        rightDialTurnsTheVolume();
    }

    void daemonThatFreezes()
    {
        QVERIFY(_window.get());
        _daemon.setAnswering(false);
        waitUntilLost();
        // The frozen daemon's connections were let go, not left waiting.
        QTRY_COMPARE_WITH_TIMEOUT(_daemon.openConnectionCount(), 0, 5000);
        _daemon.clearRequests();
        _daemon.setAnswering(true);
        waitUntilConnected();
        rightDialTurnsTheVolume();
    }

    void slowDaemon()
    {
        QVERIFY(_window.get());
        _daemon.closeAll();
        waitUntilLost();
        _daemon.setAnswerDelay(200);
        _daemon.clearRequests();
        QVERIFY(_daemon.startListening());
        waitUntilConnected();
        rightDialTurnsTheVolume();
        _daemon.setAnswerDelay(0);
    }

    // Runs this program again with two dials against a daemon that then misbehaves, and times
    // from asking it to end until it has ended.
    void quittingIsBounded_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addRow("answering") << "none";
        QTest::addRow("200 ms a command") << "slow";
        QTest::addRow("freezes after set-up") << "freeze";
        QTest::addRow("never answers") << "silent";
        QTest::addRow("dies after set-up") << "die";
    }

    void quittingIsBounded()
    {
        QFETCH(QString, fault);
        if (isChild()) {
            PiGRotaryDial left(Left.a, Left.b, Left.button);
            PiGRotaryDial right(Right.a, Right.b, Right.button);
            const bool silent = fault == "silent";
            QTRY_VERIFY_WITH_TIMEOUT(silent ? PiGPIO::Instance().state() == PiGPIO::State::Disconnected
                                            : left.isListening() && right.isListening(),
                                     20000);
            std::cout << ReadyLine.constData() << std::endl;
            std::string line;
            std::getline(std::cin, line);
            return;
        }
        FakePigpiod daemon;
        QVERIFY(daemon.isListening());
        daemon.restDials();
        if (fault == "silent")
            daemon.setAnswering(false);
        if (fault == "slow")
            daemon.setAnswerDelay(200);
        QProcess child;
        QProcessEnvironment environment = daemon.childEnvironment();
        environment.insert(ChildVariable, "1");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("quittingIsBounded:%1").arg(QString::fromLatin1(QTest::currentDataTag()))});
        QVERIFY(child.waitForStarted(10000));
        QByteArray output;
        QElapsedTimer waited;
        waited.start();
        while (!output.contains(ReadyLine) && waited.elapsed() < 30000 &&
               child.state() == QProcess::Running) {
            child.waitForReadyRead(500);
            output += child.readAllStandardOutput();
        }
        QVERIFY2(output.contains(ReadyLine), output.constData());
        if (fault == "freeze")
            daemon.setAnswering(false);
        if (fault == "die")
            daemon.closeAll();

        QElapsedTimer quitting;
        quitting.start();
        child.write("quit\n");
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(20000));
        const qint64 took = quitting.elapsed();
        qInfo("quitting took %lld ms (%s)", took, qPrintable(fault));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(took < 5000, qPrintable(QString::number(took)));
    }

    void cleanupTestCase() { _window.reset(); }
};

TONVIK_TEST_MAIN(TestDaemonFaults)
#include "tst_daemonfaults.moc"
