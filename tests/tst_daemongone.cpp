#include "dial/pigpio.h"
#include "dial/pigrotarydial.h"
#include "support/fakepigpiod.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QTimer>

#include <ctime>
#include <memory>

namespace {
constexpr unsigned LineA = 27, LineB = 22, LineButton = 17;

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}
}  // namespace

// The daemon closing its sockets while the program runs: nothing crashes, nothing spins, and the
// event loop keeps serving.
class TestDaemonGone : public QObject
{
    Q_OBJECT

    FakePigpiod _daemon;
    std::unique_ptr<PiGRotaryDial> _dial;

private slots:
    void initTestCase()
    {
        QVERIFY(_daemon.isListening());
        for (unsigned line : {LineA, LineB, LineButton})
            _daemon.setLevel(line, 1);
        _daemon.exportAddress();
        _dial = std::make_unique<PiGRotaryDial>(LineA, LineB, LineButton);
        QVERIFY(PiGPIO::Instance()._handle >= 0);
        int clicks = 0;
        QObject receiver;
        connect(_dial.get(), &PiGRotaryDial::clicked, &receiver, [&] { ++clicks; });
        _daemon.setLevel(LineButton, 0);
        _daemon.setLevel(LineButton, 1);
        QTRY_COMPARE_WITH_TIMEOUT(clicks, 1, 5000);
    }

    void eventLoopStaysIdleAfterTheDaemonCloses()
    {
        _daemon.closeAll();
        QTRY_COMPARE(_daemon.openConnectionCount(), 0);

        // Two seconds of event loop: timers still fire, and the process sleeps through it.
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
        QVERIFY2(cpu < 0.2 * seconds, qPrintable(QStringLiteral("CPU %1 s").arg(cpu)));
    }

    void daemonCallsFailQuietly()
    {
        // Each of these writes to the closed sockets; without SIGPIPE ignored the process would end.
        QElapsedTimer wall;
        wall.start();
        _dial.reset();
        PiGRotaryDial again(LineA, LineB, LineButton);
        again.setGlitchFilter(500);
        QVERIFY(wall.elapsed() < 10000);  // no call waits for an answer that cannot come
    }
};

TONVIK_TEST_MAIN(TestDaemonGone)
#include "tst_daemongone.moc"
