#include "framework/oxlistcontrol.h"
#include "support/testmain.h"
#include "support/windowfixture.h"
#include "support/windowprobes.h"

#include <QListWidget>
#include <QSettings>

using OxDialWiring::Left;
using OxDialWiring::Right;
using TonvikTest::hoveredKey;
using TonvikTest::simulator;

// The road of a dial step and a push through the real client library and a fake daemon into the
// main window: key hover, page changes, and the lines handed back when the window goes.
class TestDialJourney : public QObject
{
    Q_OBJECT

    QSettings _pageSettings;  // outlives the window and the page it is given to
    TonvikTest::WindowFixture _window;
    FakePigpiod& _daemon = _window.daemon();

private slots:
    void initTestCase() { _window.make(); }

    void windowSetsUpAllSixLinesOnOneConnection()
    {
        QTRY_COMPARE(_daemon.lineCommands(), FakePigpiod::dialSetup(Left) + FakePigpiod::dialSetup(Right));
        // The connection check's, then the client library's command and notification sockets.
        QCOMPARE(_daemon.connectionCount(), 3);
        QCOMPARE(_daemon.requests(FakePigpiod::NOIB).size(), 1);
    }

    // With the daemon there from the start, the on-screen dials are never made.
    void noSimulatorIsMade() { QVERIFY(!simulator()); }

    void leftDetentsWalkTheKeys()
    {
        _window.showClock();
        _daemon.detent(Left, +1);
        QTRY_COMPARE(hoveredKey(*_window), QStringLiteral("_buttonAlarm"));
        // Back past the checked Clock, the disabled Stop and the hidden Pause.
        _daemon.detent(Left, -1);
        QTRY_COMPARE(hoveredKey(*_window), QStringLiteral("_buttonPlay"));
        QCOMPARE(_window->currentState(), Tonvik::Clock);
    }

    void pushesSwitchThePage()
    {
        _window.showClock();
        _daemon.detent(Left, +1);
        QTRY_COMPARE(hoveredKey(*_window), QStringLiteral("_buttonAlarm"));
        _daemon.pressAndRelease(Left);
        QTRY_COMPARE(_window->currentState(), Tonvik::Alarm);
        _daemon.pressAndRelease(Right);  // Back
        QTRY_COMPARE(_window->currentState(), Tonvik::Clock);
        _daemon.pressAndRelease(Right);  // Shutdown, from the Clock
        QTRY_COMPARE(_window->currentState(), Tonvik::Shutdown);
        _daemon.pressAndRelease(Right);
        QTRY_COMPARE(_window->currentState(), Tonvik::Clock);
    }

    void rightDetentsTurnTheVolume()
    {
        const OxVolumeWidget* volume = _window.volume();
        QVERIFY(volume);
        const int before = volume->value();
        _daemon.detent(Right, +1);
        _daemon.detent(Right, +1);
        QTRY_COMPARE(volume->value(), before + 2);
        _daemon.detent(Right, -1);
        QTRY_COMPARE(volume->value(), before + 1);
    }

    // A list page in the Sender place: once it holds the dial, a detent moves its row and a push
    // reports the row's entry.
    void onAListPageTheDialMovesTheRow()
    {
        auto* page = new OxListControl(_window.get(), &_pageSettings);
        page->createItem("One", "http://one.example/");
        page->createItem("Two", "http://two.example/");
        page->createItem("Three", "http://three.example/");
        _window->addControl(Tonvik::Sender, page);
        QStringList activated;
        const QMetaObject::Connection reported = connect(page, &OxListControl::entryActivated, page,
                                                         [&](const OxUrl& item) { activated << item.url; });

        _window.showClock();
        _daemon.detent(Left, +1);
        _daemon.detent(Left, +1);
        QTRY_COMPARE(hoveredKey(*_window), QStringLiteral("_buttonSender"));
        _daemon.pressAndRelease(Left);
        QTRY_COMPARE(_window->currentState(), Tonvik::Sender);

        _daemon.detent(Left, +1);
        QTRY_COMPARE(page->currentRow(), 1);
        _daemon.detent(Left, -1);
        _daemon.detent(Left, -1);
        QTRY_COMPARE(page->currentRow(), 2);  // back past the first row wraps to the last
        QCOMPARE(page->contentView()->currentRow(), 2);
        _daemon.pressAndRelease(Left);
        QTRY_COMPARE(activated, QStringList({"http://three.example/"}));
        disconnect(reported);

        _daemon.pressAndRelease(Right);  // Back
        QTRY_COMPARE(_window->currentState(), Tonvik::Clock);
    }

    void watchdogReportsChangeNothing()
    {
        _window.showClock();
        _daemon.setLevel(Left.button, 0);
        _daemon.sendWatchdog(Left);
        _daemon.sendWatchdog(Right);
        // Reports arrive in order: once this step shows, every watchdog before it was handled.
        _daemon.detent(Left, +1);
        QTRY_COMPARE(hoveredKey(*_window), QStringLiteral("_buttonAlarm"));
        QCOMPARE(_window->currentState(), Tonvik::Clock);
        _daemon.setLevel(Left.button, 1);  // the release after all: Alarm
        QTRY_COMPARE(_window->currentState(), Tonvik::Alarm);
    }

    void destructionHandsTheLinesBack()
    {
        _daemon.clearRequests();
        _window.reset();
        // Handed back on the connection's thread: the window does not wait for it.
        QTRY_COMPARE(_daemon.lineCommands(),
                     FakePigpiod::glitchFilter(Left, 0) + FakePigpiod::glitchFilter(Right, 0));
        QTRY_COMPARE(_daemon.notifyMask(), 0u);
    }
};

TONVIK_TEST_MAIN(TestDialJourney)
#include "tst_dialjourney.moc"
