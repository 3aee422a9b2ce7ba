#include "app/oxsystem.h"
#include "app/tonvik.h"
#include "dial/oxdummydialdialog.h"
#include "dial/oxdummypushdial.h"
#include "framework/oxlistcontrol.h"
#include "framework/oxradiobutton.h"
#include "support/fakepigpiod.h"
#include "support/testmain.h"
#include "support/windowprobes.h"
#include "widgets/oxvolumewidget.h"

#include <QDial>
#include <QListWidget>
#include <QSettings>

#include <memory>

namespace {
constexpr unsigned LeftA = 27, LeftB = 22, LeftButton = 17;
constexpr unsigned RightA = 13, RightB = 6, RightButton = 5;
}  // namespace

using TonvikTest::hoveredKey;
using TonvikTest::simulator;

// The road of a dial step and a push through the real client library and a fake daemon into the
// main window: key hover, page changes, and the lines handed back when the window goes.
class TestDialJourney : public QObject
{
    Q_OBJECT

    FakePigpiod _daemon;
    QSettings _pageSettings;
    std::unique_ptr<Tonvik> _window;

    // The Clock page afresh: the key bar holds the dial, pointing at the Clock key.
    void showClock()
    {
        _window->onChangeState(Tonvik::Alarm);
        _window->onChangeState(Tonvik::Clock);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_daemon.isListening());
        for (unsigned line : {LeftA, LeftB, LeftButton, RightA, RightB, RightButton})
            _daemon.setLevel(line, 1);
        _daemon.exportAddress();
        OxSystem::setShellRunner([](const QByteArray&) { return 0; });
        _window = std::make_unique<Tonvik>();
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    void windowSetsUpAllSixLinesOnOneConnection()
    {
        const QStringList expected = {"MODES 27 0", "MODES 22 0", "MODES 17 0", "PUD 27 2",   "PUD 22 2",
                                      "PUD 17 2",   "FG 27 1000", "FG 22 1000", "FG 17 1000", "MODES 13 0",
                                      "MODES 6 0",  "MODES 5 0",  "PUD 13 2",   "PUD 6 2",    "PUD 5 2",
                                      "FG 13 1000", "FG 6 1000",  "FG 5 1000"};
        QTRY_COMPARE(_daemon.lineCommands(), expected);
        // The connection check's, then the client library's command and notification sockets.
        QCOMPARE(_daemon.connectionCount(), 3);
        QCOMPARE(_daemon.requests(FakePigpiod::NOIB).size(), 1);
    }

    void simulatorStaysHiddenAndUnwired()
    {
        OxDummyDialDialog* dialog = simulator();
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        showClock();
        dialog->leftDial()->dial()->setValue(5);
        dialog->rightDial()->pushButton()->click();
        QCoreApplication::processEvents();
        QCOMPARE(hoveredKey(*_window), QString());
        QCOMPARE(_window->currentState(), Tonvik::Clock);
    }

    void leftDetentsWalkTheKeys()
    {
        showClock();
        _daemon.detent(LeftA, LeftB, +1);
        QTRY_COMPARE(hoveredKey(*_window), QStringLiteral("_buttonAlarm"));
        // Back past the checked Clock, the disabled Stop and the hidden Pause.
        _daemon.detent(LeftA, LeftB, -1);
        QTRY_COMPARE(hoveredKey(*_window), QStringLiteral("_buttonPlay"));
        QCOMPARE(_window->currentState(), Tonvik::Clock);
    }

    void pushesSwitchThePage()
    {
        showClock();
        _daemon.detent(LeftA, LeftB, +1);
        QTRY_COMPARE(hoveredKey(*_window), QStringLiteral("_buttonAlarm"));
        _daemon.pressAndRelease(LeftButton);
        QTRY_COMPARE(_window->currentState(), Tonvik::Alarm);
        _daemon.pressAndRelease(RightButton);  // Back
        QTRY_COMPARE(_window->currentState(), Tonvik::Clock);
        _daemon.pressAndRelease(RightButton);  // Shutdown, from the Clock
        QTRY_COMPARE(_window->currentState(), Tonvik::Shutdown);
        _daemon.pressAndRelease(RightButton);
        QTRY_COMPARE(_window->currentState(), Tonvik::Clock);
    }

    void rightDetentsTurnTheVolume()
    {
        const OxVolumeWidget* volume = _window->findChild<OxVolumeWidget*>("_volumeWidget");
        QVERIFY(volume);
        const int before = volume->value();
        _daemon.detent(RightA, RightB, +1);
        _daemon.detent(RightA, RightB, +1);
        QTRY_COMPARE(volume->value(), before + 2);
        _daemon.detent(RightA, RightB, -1);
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

        showClock();
        _daemon.detent(LeftA, LeftB, +1);
        _daemon.detent(LeftA, LeftB, +1);
        QTRY_COMPARE(hoveredKey(*_window), QStringLiteral("_buttonSender"));
        _daemon.pressAndRelease(LeftButton);
        QTRY_COMPARE(_window->currentState(), Tonvik::Sender);

        _daemon.detent(LeftA, LeftB, +1);
        QTRY_COMPARE(page->currentRow(), 1);
        _daemon.detent(LeftA, LeftB, -1);
        _daemon.detent(LeftA, LeftB, -1);
        QTRY_COMPARE(page->currentRow(), 2);  // back past the first row wraps to the last
        QCOMPARE(page->contentView()->currentRow(), 2);
        _daemon.pressAndRelease(LeftButton);
        QTRY_COMPARE(activated, QStringList({"http://three.example/"}));
        disconnect(reported);

        _daemon.pressAndRelease(RightButton);  // Back
        QTRY_COMPARE(_window->currentState(), Tonvik::Clock);
    }

    void watchdogReportsChangeNothing()
    {
        showClock();
        _daemon.setLevel(LeftButton, 0);
        for (unsigned line : {LeftA, LeftB, LeftButton, RightA, RightB, RightButton})
            _daemon.sendWatchdog(line);
        // Reports arrive in order: once this step shows, every watchdog before it was handled.
        _daemon.detent(LeftA, LeftB, +1);
        QTRY_COMPARE(hoveredKey(*_window), QStringLiteral("_buttonAlarm"));
        QCOMPARE(_window->currentState(), Tonvik::Clock);
        _daemon.setLevel(LeftButton, 1);  // the release after all: Alarm
        QTRY_COMPARE(_window->currentState(), Tonvik::Alarm);
    }

    void destructionHandsTheLinesBack()
    {
        _daemon.clearRequests();
        _window.reset();
        // The dials hand their lines back on the connection's thread; the window does not wait.
        QTRY_COMPARE(_daemon.lineCommands(),
                     QStringList({"FG 27 0", "FG 22 0", "FG 17 0", "FG 13 0", "FG 6 0", "FG 5 0"}));
        QTRY_COMPARE(_daemon.notifyMask(), 0u);
    }
};

TONVIK_TEST_MAIN(TestDialJourney)
#include "tst_dialjourney.moc"
