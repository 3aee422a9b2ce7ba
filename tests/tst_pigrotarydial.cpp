#include "dial/pigpio.h"
#include "dial/pigrotarydial.h"
#include "support/fakepigpiod.h"
#include "support/testmain.h"

#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

using OxDialWiring::Left;
using OxDialWiring::Right;

namespace {
uint32_t maskOf(const OxDialWiring::Lines& dial)
{
    return 1u << dial.a | 1u << dial.b | 1u << dial.button;
}

// Records a dial's signals in the GUI thread, where they arrive queued as in the program.
class DialRecorder : public QObject
{
public:
    explicit DialRecorder(PiGRotaryDial* dial)
    {
        connect(dial, &PiGRotaryDial::deltaChanged, this, [this](int step) { steps << step; });
        connect(dial, &PiGRotaryDial::clicked, this, [this] { ++clicks; });
    }
    QList<int> steps;
    int clicks = 0;
};

QList<int> deltas(const QSignalSpy& spy)
{
    QList<int> result;
    for (const QList<QVariant>& arguments : spy)
        result << arguments.at(0).toInt();
    return result;
}
}  // namespace

class TestPiGRotaryDial : public QObject
{
    Q_OBJECT

    FakePigpiod _daemon;

    // The lines are set up on the connection's thread, not in the constructor.
    static void waitUntilListening(const PiGRotaryDial& dial)
    {
        QTRY_VERIFY_WITH_TIMEOUT(dial.isListening(), 5000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_daemon.isListening());
        _daemon.restDials();
        _daemon.exportAddress();
        QTest::ignoreMessage(QtDebugMsg, " -- PiGPIO::PiGPIO():  0");
        QTRY_COMPARE(PiGPIO::Instance().state(), PiGPIO::State::Connected);
        QCOMPARE(PiGPIO::Instance()._handle.load(), 0);
        // First our own check (one version request), then the client's two sockets.
        QCOMPARE(_daemon.connectionCount(), 3);
        const QVector<FakePigpiod::Request> version = _daemon.requests(FakePigpiod::PIGPV);
        QCOMPARE(version.size(), 1);
        QCOMPARE(version.at(0).connection, 0);
        const QVector<FakePigpiod::Request> noib = _daemon.requests(FakePigpiod::NOIB);
        QCOMPARE(noib.size(), 1);
        QCOMPARE(noib.at(0).connection, 2);  // the client's second socket carries the reports
        QCOMPARE(_daemon.requests(FakePigpiod::BR1).size(), 1);
    }

    void twoDialsSetUpTheirLinesOnOneConnection()
    {
        _daemon.clearRequests();
        PiGRotaryDial left(Left.a, Left.b, Left.button);
        PiGRotaryDial right(Right.a, Right.b, Right.button);

        waitUntilListening(left);
        waitUntilListening(right);
        QCOMPARE(_daemon.lineCommands(), FakePigpiod::dialSetup(Left) + FakePigpiod::dialSetup(Right));
        QCOMPARE(_daemon.notifyMask(), maskOf(Left) | maskOf(Right));
        QCOMPARE(_daemon.connectionCount(), 3);
        QVERIFY(_daemon.requests(FakePigpiod::NOIB).isEmpty());
    }

    void destructionCancelsCallbacksAndSwitchesFiltersOff()
    {
        auto left = std::make_unique<PiGRotaryDial>(Left.a, Left.b, Left.button);
        {
            PiGRotaryDial right(Right.a, Right.b, Right.button);
            waitUntilListening(*left);
            waitUntilListening(right);
            _daemon.clearRequests();
        }
        QTRY_COMPARE(_daemon.lineCommands(), FakePigpiod::glitchFilter(Right, 0));
        QCOMPARE(_daemon.notifyMask(), maskOf(Left));

        _daemon.clearRequests();
        left.reset();
        QTRY_COMPARE(_daemon.lineCommands(), FakePigpiod::glitchFilter(Left, 0));
        QCOMPARE(_daemon.notifyMask(), 0u);

        // Had a callback survived, the library would refuse to register the same lines again.
        PiGRotaryDial again(Left.a, Left.b, Left.button);
        DialRecorder recorder(&again);
        waitUntilListening(again);
        _daemon.detent(Left, +1);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.steps, QList<int>({1}), 5000);
    }

    void glitchFilterIsAppliedToAllThreeLines()
    {
        PiGRotaryDial dial(Right.a, Right.b, Right.button);
        waitUntilListening(dial);
        _daemon.clearRequests();
        dial.setGlitchFilter(1000);
        dial.setGlitchFilter(300);
        // Commands go out in order: only these three show that 1000 sent nothing.
        QTRY_COMPARE(_daemon.lineCommands(), FakePigpiod::glitchFilter(Right, 300));
    }

    // Edges as the library hands them to the callback: line (A, B or P for the button) and level,
    // 2 being the daemon's watchdog timeout.
    void decoder_data()
    {
        QTest::addColumn<QString>("edges");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<int>("clicks");
        QTest::addRow("A rises, B never seen: -1") << "A1" << QList<int>{-1} << 0;
        QTest::addRow("A rises, B last high: +1") << "B1 A1" << QList<int>{1} << 0;
        QTest::addRow("A rises, B last low: -1") << "B1 B0 A1" << QList<int>{-1} << 0;
        QTest::addRow("A falls: nothing") << "B1 A0" << QList<int>{} << 0;
        QTest::addRow("B alone: nothing") << "B0 B1 B0" << QList<int>{} << 0;
        QTest::addRow("one detent each way") << "B0 A0 B1 A1 A0 B0 A1 B1" << QList<int>{1, -1} << 0;
        QTest::addRow("each rise of A is a step") << "B1 A1 A0 A1 A1" << QList<int>{1, 1, 1} << 0;
        QTest::addRow("watchdog on A is no rise") << "B1 A0 A2" << QList<int>{} << 0;
        QTest::addRow("watchdog on B keeps its level") << "B0 B2 A1" << QList<int>{-1} << 0;
        QTest::addRow("press and release: one click") << "P0 P1" << QList<int>{} << 1;
        QTest::addRow("release without press: nothing") << "P1" << QList<int>{} << 0;
        QTest::addRow("press never released: nothing") << "P0" << QList<int>{} << 0;
        QTest::addRow("press, press, release: one click") << "P0 P0 P1" << QList<int>{} << 1;
        QTest::addRow("press, release, release: one click") << "P0 P1 P1" << QList<int>{} << 1;
        QTest::addRow("watchdog while pressed is no release") << "P0 P2" << QList<int>{} << 0;
        QTest::addRow("two presses and releases: two clicks") << "P0 P1 P0 P1" << QList<int>{} << 2;
        QTest::addRow("button edges leave the steps alone") << "B1 P0 A1 P1" << QList<int>{1} << 1;
    }

    void decoder()
    {
        QFETCH(QString, edges);
        QFETCH(QList<int>, steps);
        QFETCH(int, clicks);
        PiGRotaryDial dial(Left.a, Left.b, Left.button);
        QSignalSpy stepSpy(&dial, &PiGRotaryDial::deltaChanged);
        QSignalSpy clickSpy(&dial, &PiGRotaryDial::clicked);
        for (int step : steps)
            QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("###### EMIT:  %1").arg(step)));
        for (const QString& edge : edges.split(' ')) {
            const unsigned line = edge[0] == 'A' ? Left.a : edge[0] == 'B' ? Left.b : Left.button;
            PiGRotaryDial::PiGPIOPulse(0, line, unsigned(edge[1].digitValue()), 0, &dial);
        }
        QCOMPARE(deltas(stepSpy), steps);
        QCOMPARE(clickSpy.count(), clicks);
    }

    void edgesFromTheDaemonArriveQueuedInTheGuiThread()
    {
        PiGRotaryDial dial(Left.a, Left.b, Left.button);
        std::atomic<QThread*> emittingThread{nullptr};
        connect(
            &dial, &PiGRotaryDial::deltaChanged, &dial, [&] { emittingThread = QThread::currentThread(); },
            Qt::DirectConnection);
        QThread* receivingThread = nullptr;
        DialRecorder recorder(&dial);
        connect(&dial, &PiGRotaryDial::deltaChanged, &recorder,
                [&] { receivingThread = QThread::currentThread(); });
        waitUntilListening(dial);

        _daemon.detent(Left, +1);
        _daemon.detent(Left, -1);
        _daemon.detent(Left, -1);
        _daemon.pressAndRelease(Left);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.clicks, 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.steps, QList<int>({1, -1, -1}), 5000);
        QVERIFY(emittingThread.load() != nullptr);
        QVERIFY(emittingThread.load() != thread());
        QCOMPARE(receivingThread, thread());
    }

    void watchdogReportsChangeNothing()
    {
        PiGRotaryDial dial(Left.a, Left.b, Left.button);
        DialRecorder recorder(&dial);
        waitUntilListening(dial);
        _daemon.setLevel(Left.a, 0);
        _daemon.setLevel(Left.button, 0);
        _daemon.sendWatchdog(Left);
        // Reports arrive in order: once the release below is seen, the watchdogs were handled.
        _daemon.setLevel(Left.button, 1);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.clicks, 1, 5000);
        QVERIFY(recorder.steps.isEmpty());
        _daemon.setLevel(Left.a, 1);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.steps, QList<int>({-1}),
                                  5000);  // B's watchdog was not taken for a level
    }

    // The library may be inside a dial's callback while the GUI thread deletes that dial: no crash,
    // no deadlock, and a dial made afterwards works.
    void dialsCanGoWhileEdgesArrive()
    {
        std::atomic<bool> flooding{true};
        std::thread flood([&] {
            for (int level = 0; flooding; level ^= 1) {
                _daemon.setLevel(Left.b, level);
                _daemon.setLevel(Left.button, level);
            }
        });
        for (int round = 0; round < 300; ++round) {
            auto dial = std::make_unique<PiGRotaryDial>(Left.a, Left.b, Left.button);
            DialRecorder recorder(dial.get());
            QCoreApplication::processEvents();
        }
        flooding = false;
        flood.join();
        _daemon.setLevel(Left.button, 1);

        PiGRotaryDial dial(Left.a, Left.b, Left.button);
        DialRecorder recorder(&dial);
        waitUntilListening(dial);
        // The library's thread may still be reading the flood's reports and hands them to the new
        // dial, clicks included; the flood never moved A, so once this step shows they are all
        // handled. Its first report also brings the whole word, where the library's last levels
        // may be stale from while no dial watched the lines.
        _daemon.detent(Left, +1);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.steps, QList<int>({1}), 5000);
        recorder.clicks = 0;
        _daemon.pressAndRelease(Left);
        _daemon.detent(Left, +1);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.steps, QList<int>({1, 1}), 5000);
        QCOMPARE(recorder.clicks, 1);
    }

    void oneConnectionForTheWholeRun()
    {
        QCOMPARE(_daemon.connectionCount(), 3);  // the check's, closed, and the client's two
        QCOMPARE(_daemon.openConnectionCount(), 2);
    }
};

TONVIK_TEST_MAIN(TestPiGRotaryDial)
#include "tst_pigrotarydial.moc"
