#include "dial/pigpio.h"
#include "dial/pigrotarydial.h"
#include "support/testmain.h"
#include "support/windowfixture.h"

#include <QElapsedTimer>
#include <QTimer>

#include <ctime>

using OxDialWiring::Left;
using OxDialWiring::Right;

namespace {
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}
}  // namespace

// The daemon closing its sockets while the program runs: nothing crashes, nothing spins, and the
// window keeps working by touch.
class TestDaemonGone : public QObject
{
    Q_OBJECT

    TonvikTest::WindowFixture _window;
    FakePigpiod& _daemon = _window.daemon();

private slots:
    void initTestCase()
    {
        _window.make();
        QTRY_COMPARE(PiGPIO::Instance().state(), PiGPIO::State::Connected);

        // The dials work before the daemon goes.
        const OxVolumeWidget* volume = _window.volume();
        QVERIFY(volume);
        const int before = volume->value();
        _daemon.detent(Right, +1);
        QTRY_COMPARE(volume->value(), before + 1);
    }

    void windowStaysIdleAndWorksByTouch()
    {
        _daemon.closeAll();
        QTRY_COMPARE(_daemon.openConnectionCount(), 0);

        // Two seconds of event loop: timers still fire, and the process mostly sleeps.
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(100);
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(2000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = processCpuSeconds() - cpuBefore;
        const double seconds = wall.elapsed() / 1000.0;
        qInfo("CPU %.3f s over %.3f s after the daemon closed", cpu, seconds);
        QVERIFY(ticks >= 10);
#ifdef TONVIK_UNDER_ASAN
        const double share = 0.6;  // a spin still shows: it takes the whole core
#else
        const double share = 0.2;
#endif
        // An emulator spends CPU translating code the first time it runs: the bound means nothing there.
        if (qEnvironmentVariableIsSet("TONVIK_TEST_EMULATED"))
            qInfo("CPU bound not checked under an emulator");
        else
            QVERIFY2(cpu < share * seconds, qPrintable(QStringLiteral("CPU %1 s").arg(cpu)));

        _window.click("_buttonAlarm");
        QCOMPARE(_window->currentState(), Tonvik::Alarm);
    }

    void daemonCallsFailQuietly()
    {
        // Each of these writes to the closed sockets; without SIGPIPE ignored the process would end.
        QElapsedTimer wall;
        wall.start();
        _window.reset();
        PiGRotaryDial again(Left.a, Left.b, Left.button);
        again.setGlitchFilter(500);
        QVERIFY(wall.elapsed() < 10000);  // no call waits for an answer that cannot come
    }
};

TONVIK_TEST_MAIN(TestDaemonGone)
#include "tst_daemongone.moc"
