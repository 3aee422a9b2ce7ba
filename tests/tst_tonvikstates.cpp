/*
 * Drives the window's page state machine with counting test pages in place of the real ones.
 * Machine builds the window, cuts the real pages off from it, registers a TestPage under each page
 * id and settles on the Clock with all counters at zero. The cases then call the window's slots or
 * click its keys, and compare the current state, the checked and visible keys and the show and
 * hide counts. A state changes at once but its fade takes time, so checks for the one remaining
 * page are polled. Player states are reported by the cases themselves, which keeps real playback
 * out of the results.
 */
#include "app/tonvik.h"
#include "framework/oxcontrol.h"
#include "framework/oxradiobutton.h"
#include "pages/oxplayercontrol.h"
#include "support/testmain.h"

#include <QLabel>
#include <QSettings>
#include <QtTest>

namespace {
// A page of the test's own: counts its hooks and the dial input it receives.
class TestPage : public OxControl
{
public:
    TestPage(QWidget* parent, bool takesDial) : OxControl(parent, nullptr)
    {
        // This flag decides where the window sends a left turn or push: to the page if set,
        // otherwise to the key bar.
        setAcceptDial(takesDial);
        // Ends at row 254, short of the key row, so a test page does not lie over the keys.
        setGeometry(0, 0, 800, 255);
    }
    void onShow() override { ++shows; }
    void onHide() override { ++hides; }
    void onDialPushed() override { ++pushes; }
    // Keeps the single steps instead of a sum, so that 1 followed by -1 can be told from no input
    // at all.
    void onDialDeltaChanged(int delta) override { deltas.append(delta); }

    void reset()
    {
        // Clears the counts only; whether the page is visible and takes the dial stays as it was.
        shows = hides = pushes = 0;
        deltas.clear();
    }

    int shows = 0;
    int hides = 0;
    int pushes = 0;
    QList<int> deltas;
};

// Pause, Stop and Back are left out: they are ids the window accepts, but they have no page of
// their own.
const QList<Tonvik::PageId> PageIds = {Tonvik::Player, Tonvik::Clock, Tonvik::Alarm,   Tonvik::Sender,
                                       Tonvik::Songs,  Tonvik::USB,   Tonvik::Shutdown};

// The real window with a test page under every id that shows a page, brought to the Clock.
struct Machine
{
    // The order matters: the real pages are cut off and replaced before the window is shown, and
    // the counters are cleared last, after the changes made here.
    Machine()
    {
        // The real player would report its own states for the test station; the cases report them.
        QObject::disconnect(window.findChild<OxPlayerControl*>(), nullptr, &window, nullptr);
        for (Tonvik::PageId id : PageIds) {
            // Every id that shows a page has a real one, which the test page stands in for.
            OxControl* real = window.control(id);
            if (!real) {
                // qFail() marks the test as failed but does not leave this constructor; the loop
                // goes on and still registers the test page, so pages is complete in any case.
                QTest::qFail(qPrintable(QString("the window has no page %1").arg(id)), __FILE__, __LINE__);
            } else {
                // An explicit hide also keeps the page hidden when its parent window is shown
                // further down.
                real->hide();  // out of the map, out of sight
                // The test reports the player's states itself, so the real page's reports
                // (say, of a url it cannot open) must not reach the window.
                QObject::disconnect(real, nullptr, &window, nullptr);
            }
            // Player and Clock leave the dial to the key bar; the other five pages take it. The
            // window is the parent and so owns the page.
            pages[id] = new TestPage(&window, id != Tonvik::Player && id != Tonvik::Clock);
            window.addControl(id, pages[id]);
        }
        window.show();
        // The window already starts in the Clock state, so the detour over Alarm makes the test's
        // own Clock page come in through an ordinary change.
        window.onChangeState(Tonvik::Alarm);
        window.onChangeState(Tonvik::Clock);
        // Drops the shows and hides of the set-up, so a case can expect exact counts starting from
        // zero.
        for (TestPage* page : qAsConst(pages))
            page->reset();
    }

    OxRadioButton* key(const char* name) { return window.findChild<OxRadioButton*>(QLatin1String(name)); }
    QLabel* title() { return window.findChild<QLabel*>(QStringLiteral("_currentTitle")); }

    // The one page on screen once the fades have run, or -1.
    int shownPage()
    {
        int shown = -1;
        for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
            if (it.value()->isVisible()) {
                // Two pages are visible while they cross-fade. The result is then -2, which
                // matches no id, so a polling comparison goes on until the leaving page is hidden.
                if (shown != -1)
                    return -2;
                shown = it.key();
            }
        }
        return shown;
    }

    int checkedKey()
    {
        // Any key of the group would do to reach it. The button ids equal the page ids, which lets
        // callers compare the result with a page; -1 means that no key is checked.
        return window.findChild<OxRadioButton*>(QStringLiteral("_buttonClock"))->group()->checkedId();
    }

    Tonvik window;
    // Plain pointers for lookup; the pages are children of the window and are deleted with it.
    QMap<int, TestPage*> pages;
};
}  // namespace

// The page state machine, driven through its slots and through touches on the real keys.
class TestTonvikStates : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void stateNames();
    void perShownPage_data();
    void perShownPage();
    void touchesOnTheKeys();
    void backAlwaysLeadsToTheClock_data();
    void backAlwaysLeadsToTheClock();
    void pageAlreadyShownIsNotFadedAgain();
    void idsOutsideTheTableChangeNothing_data();
    void idsOutsideTheTableChangeNothing();
    void idWithoutAPage();

    void playWhileThePlayerIsShown();
    void pauseFromTheClockWhilePlaying();
    void stopWhileTheClockIsShown();
    void streamEndsWhileAListIsShown();
    void stopOnThePlayerPageLeadsToTheClock();
    void playUrlMakesItCurrent();
    void keyBarWalkInTheWindow();

    void idleFallsBackToTheClock();
    void noIdleFallbackOnPlayerOrClock_data();
    void noIdleFallbackOnPlayerOrClock();
    void inputRestartsTheIdleWait();
};

void TestTonvikStates::init()
{
    QSettings settings;
    // Each case starts from the station set below: its title is "Test station" and the part after
    // the separator is empty.
    settings.clear();
    // No address: the real player page behind the commands has nothing to play.
    settings.setValue("DefaultSender", "Test station;");
}

void TestTonvikStates::stateNames()
{
    Tonvik window;
    // The position in this list is the id: Player is 0, Clock 3, Shutdown 9. Moving an entry would
    // change what the numbers in other tests mean.
    const QStringList names = {"Player", "Pause", "Stop", "Clock", "Alarm",
                               "Sender", "Songs", "USB",  "Back",  "Shutdown"};
    for (int id = 0; id < names.size(); ++id)
        QCOMPARE(window.stateName(id), names.at(id));
    // 10 is the first id past the table and -1 the last one before it; both get the same fixed
    // name instead of an access out of range.
    QCOMPARE(window.stateName(10), QStringLiteral("42"));
    QCOMPARE(window.stateName(-1), QStringLiteral("42"));
}

void TestTonvikStates::perShownPage_data()
{
    QTest::addColumn<Tonvik::PageId>("id");
    QTest::addColumn<bool>("dialOnPage");
    QTest::addColumn<Tonvik::PageId>("leftPushLeadsTo");  // after a turn up and down
    QTest::addColumn<Tonvik::PageId>("rightPushLeadsTo");

    // On the key bar, up then down from Clock passes checked Clock, disabled Stop and hidden
    // Pause to Play; from Player it passes checked Play to Shutdown.
    QTest::addRow("Player: key bar, Shutdown")
        << Tonvik::Player << false << Tonvik::Shutdown << Tonvik::Shutdown;
    // In ids: up from Clock 3 to Alarm 4, then down over 3, 2 and 1 to Play 0. In the Player row
    // it is up from 0 to Pause 1, then down over 0 and round the end to Shutdown 9.
    QTest::addRow("Clock: key bar, Shutdown") << Tonvik::Clock << false << Tonvik::Player << Tonvik::Shutdown;
    // The page takes the push itself, so the state stays; the right push works the Back key and
    // leads to the Clock.
    QTest::addRow("Alarm: page, Back") << Tonvik::Alarm << true << Tonvik::Alarm << Tonvik::Clock;
    QTest::addRow("Sender: page, Back") << Tonvik::Sender << true << Tonvik::Sender << Tonvik::Clock;
    QTest::addRow("Songs: page, Back") << Tonvik::Songs << true << Tonvik::Songs << Tonvik::Clock;
    QTest::addRow("USB: page, Back") << Tonvik::USB << true << Tonvik::USB << Tonvik::Clock;
    QTest::addRow("Shutdown: page, Back") << Tonvik::Shutdown << true << Tonvik::Shutdown << Tonvik::Clock;
}

void TestTonvikStates::perShownPage()
{
    QFETCH(Tonvik::PageId, id);
    QFETCH(bool, dialOnPage);
    QFETCH(Tonvik::PageId, leftPushLeadsTo);
    QFETCH(Tonvik::PageId, rightPushLeadsTo);

    Machine m;
    // Machine already stands on the Clock, and asking for the page that is shown would not be a
    // change.
    if (id == Tonvik::Clock)
        m.window.onChangeState(Tonvik::Shutdown);  // come to the Clock from elsewhere
    m.window.onChangeState(id);
    TestPage* page = m.pages[id];
    QCOMPARE(m.window.currentState(), id);
    QVERIFY(page->isVisible());
    // The state is set at once, but the page that leaves stays visible until its fade is over,
    // hence the polling.
    QTRY_COMPARE(m.shownPage(), id);
    QCOMPARE(m.checkedKey(), id);
    // Back and Shutdown share one place: Back belongs to the pages that take the dial, Shutdown to
    // the two that don't.
    QCOMPARE(m.key("_buttonBack")->isVisible(), dialOnPage);
    QCOMPARE(m.key("_buttonShutdown")->isVisible(), !dialOnPage);

    // A left turn and push go to the page, or walk the key bar.
    m.window.onLeftDeltaChanged(1);
    // The two turns add up to zero but need not end on the starting key, because the walk skips
    // keys that are checked, disabled or hidden.
    m.window.onLeftDeltaChanged(-1);
    m.window.onLeftButtonClicked();
    QCOMPARE(page->deltas, dialOnPage ? QList<int>({1, -1}) : QList<int>());
    QCOMPARE(page->pushes, dialOnPage ? 1 : 0);
    QCOMPARE(m.window.currentState(), leftPushLeadsTo);

    // The left push may have moved on to another page, so the right push needs a fresh start from
    // the page under test.
    m.window.onChangeState(id);
    m.window.onRightButtonClicked();
    QCOMPARE(m.window.currentState(), rightPushLeadsTo);
    QVERIFY(m.pages[rightPushLeadsTo]->isVisible());
}

void TestTonvikStates::touchesOnTheKeys()
{
    Machine m;
    QVERIFY(QTest::qWaitForWindowExposed(&m.window));
    struct Step
    {
        const char* key;
        Tonvik::PageId state;
        // True if Back should be on screen after the touch, false if Shutdown should.
        bool back;
    };
    // The order is part of the case: Pause can be touched only after Play has been swapped for it,
    // and Back only while a page that shows it is up. Touching Pause keeps the Player state, as
    // Pause is a command and not a state to stay in.
    const QList<Step> steps = {
        {"_buttonAlarm", Tonvik::Alarm, true},       {"_buttonSender", Tonvik::Sender, true},
        {"_buttonSongs", Tonvik::Songs, true},       {"_buttonBack", Tonvik::Clock, false},
        {"_buttonUSB", Tonvik::USB, true},           {"_buttonBack", Tonvik::Clock, false},
        {"_buttonShutdown", Tonvik::Shutdown, true}, {"_buttonBack", Tonvik::Clock, false},
        {"_buttonPlay", Tonvik::Player, false},      {"_buttonPause", Tonvik::Player, false},
        {"_buttonClock", Tonvik::Clock, false}};
    for (const Step& step : steps) {
        OxRadioButton* button = m.key(step.key);
        // Makes a step whose key is not on screen fail with the key's name, before a click could
        // lead to a less clear failure.
        QVERIFY2(button->isVisible(), step.key);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(m.window.currentState(), step.state);
        QVERIFY2(m.pages[step.state]->isVisible(), step.key);
        QCOMPARE(m.key("_buttonBack")->isVisible(), step.back);
        QCOMPARE(m.key("_buttonShutdown")->isVisible(), !step.back);
        // On the Player page the checked key is left out, since Play and Pause both belong to that
        // page.
        if (step.state != Tonvik::Player)
            QCOMPARE(m.checkedKey(), step.state);
    }
    QTRY_COMPARE(m.shownPage(), Tonvik::Clock);
    // Play swapped with Pause, and Pause back with Play.
    QVERIFY(m.key("_buttonPlay")->isVisible());
    QVERIFY(!m.key("_buttonPause")->isVisible());
}

void TestTonvikStates::backAlwaysLeadsToTheClock_data()
{
    QTest::addColumn<QList<Tonvik::PageId>>("before");
    // A Back that returned to the previous page would lead to Alarm here; the expected result is
    // the Clock.
    QTest::addRow("after two list pages") << QList<Tonvik::PageId>{Tonvik::Alarm, Tonvik::Sender};
    QTest::addRow("from the shutdown page") << QList<Tonvik::PageId>{Tonvik::Songs, Tonvik::Shutdown};
    QTest::addRow("from the player page") << QList<Tonvik::PageId>{Tonvik::Sender, Tonvik::Player};
}

void TestTonvikStates::backAlwaysLeadsToTheClock()
{
    QFETCH(QList<Tonvik::PageId>, before);
    Machine m;
    for (Tonvik::PageId id : before)
        m.window.onChangeState(id);
    // Comes right after the other changes, with no wait for their fades, so the Clock also has to
    // win over fades still under way.
    m.window.onChangeState(Tonvik::Back);
    QCOMPARE(m.window.currentState(), Tonvik::Clock);
    QTRY_COMPARE(m.shownPage(), Tonvik::Clock);
    QCOMPARE(m.checkedKey(), Tonvik::Clock);
}

void TestTonvikStates::pageAlreadyShownIsNotFadedAgain()
{
    Machine m;
    m.window.onChangeState(Tonvik::Alarm);
    m.window.onChangeState(Tonvik::Alarm);
    // One show for two requests: the second finds the page already up.
    QCOMPARE(m.pages[Tonvik::Alarm]->shows, 1);
    QCOMPARE(m.pages[Tonvik::Clock]->hides, 1);
    m.window.onChangeState(Tonvik::Back);
    // Of the three requests the first leaves Alarm for the Clock; this one and the next ask for
    // the page already shown, so both counts below stay at 1.
    m.window.onChangeState(Tonvik::Back);
    m.window.onChangeState(Tonvik::Clock);
    QCOMPARE(m.pages[Tonvik::Clock]->shows, 1);
    QCOMPARE(m.pages[Tonvik::Alarm]->hides, 1);
}

void TestTonvikStates::idsOutsideTheTableChangeNothing_data()
{
    QTest::addColumn<int>("id");
    // The ids in use run from 0 to 9, so this is the first one past the end; the other rows lie
    // below the range and far beyond it.
    QTest::addRow("10") << 10;
    QTest::addRow("-1") << -1;
    QTest::addRow("42") << 42;
}

void TestTonvikStates::idsOutsideTheTableChangeNothing()
{
    QFETCH(int, id);
    Machine m;
    m.window.onChangeState(Tonvik::Sender);
    m.window.onChangeState(id);
    QCOMPARE(m.window.currentState(), Tonvik::Sender);
    QCOMPARE(m.checkedKey(), Tonvik::Sender);
    QVERIFY(m.key("_buttonBack")->isVisible());
    // Looking up an unknown id gives null instead of creating an entry or failing.
    QCOMPARE(m.window.control(id), nullptr);
    m.window.onChangeState(Tonvik::Songs);  // the next change still finds the page to leave
    // The count shows that the window still had Sender as the page on screen after the ignored id.
    QCOMPARE(m.pages[Tonvik::Sender]->hides, 1);
    QTRY_COMPARE(m.shownPage(), Tonvik::Songs);
}

void TestTonvikStates::idWithoutAPage()
{
    Machine m;
    // Registering null takes the page away from the id, while the test page itself lives on as a
    // child of the window.
    m.window.addControl(Tonvik::Sender, nullptr);
    m.window.onChangeState(Tonvik::Sender);
    // No page changes; the keys and the state follow the id.
    QCOMPARE(m.window.currentState(), Tonvik::Sender);
    QCOMPARE(m.checkedKey(), Tonvik::Sender);
    QVERIFY(m.key("_buttonBack")->isVisible());
    QVERIFY(m.pages[Tonvik::Clock]->isVisible());
    QCOMPARE(m.pages[Tonvik::Clock]->hides, 0);

    // Going on, the page still on screen is the one that leaves.
    m.window.onChangeState(Tonvik::Alarm);
    // The window has to remember the page on screen apart from the state: the state was Sender,
    // yet the page to hide is the Clock.
    QCOMPARE(m.pages[Tonvik::Clock]->hides, 1);
    QTRY_COMPARE(m.shownPage(), Tonvik::Alarm);
    m.window.onChangeState(Tonvik::Sender);
    // The state is Sender, so Back is the key in the shared place, although the page on screen is
    // still Alarm.
    m.window.onRightButtonClicked();
    QCOMPARE(m.window.currentState(), Tonvik::Clock);
    QCOMPARE(m.pages[Tonvik::Alarm]->hides, 1);
    QTRY_COMPARE(m.shownPage(), Tonvik::Clock);

    // Back to the page that never left: it is not faded again.
    m.window.onChangeState(Tonvik::Sender);
    m.window.onChangeState(Tonvik::Clock);
    // The one show comes from the return out of Alarm. The trip to Sender and back adds neither a
    // show nor a hide, since the Clock stayed on screen throughout.
    QCOMPARE(m.pages[Tonvik::Clock]->shows, 1);
    QCOMPARE(m.pages[Tonvik::Clock]->hides, 1);
    QVERIFY(m.key("_buttonShutdown")->isVisible());
}

void TestTonvikStates::playWhileThePlayerIsShown()
{
    Machine m;
    m.window.onChangeState(Tonvik::Player);
    QVERIFY(m.title()->styleSheet().contains("color: white;"));
    // Wipes the colour so that the second request has to set it again; otherwise the first result
    // would still be there and prove nothing.
    m.title()->setStyleSheet(QString());
    m.window.onChangeState(Tonvik::Player);
    QVERIFY(m.title()->styleSheet().contains("color: white;"));
    QCOMPARE(m.title()->text(), QStringLiteral("Test station"));
    QVERIFY(!m.key("_buttonPlay")->isVisible());
    QVERIFY(m.key("_buttonPause")->isVisible());
    // Asking for the Player again starts playback anew but does not bring the page in a second
    // time.
    QCOMPARE(m.pages[Tonvik::Player]->shows, 1);
    QCOMPARE(m.window.currentState(), Tonvik::Player);
}

void TestTonvikStates::pauseFromTheClockWhilePlaying()
{
    Machine m;
    m.window.onChangeState(Tonvik::Player);
    // Reported by hand, because the real player's signals are cut off in Machine. It has to come
    // before the page change, which is when the Stop key takes up the playing state.
    m.window.onPlayingChanged(QMediaPlayer::PlayingState);
    m.window.onChangeState(Tonvik::Clock);
    QVERIFY(m.key("_buttonStop")->isEnabled());
    QVERIFY(m.key("_buttonPause")->isVisible());

    m.window.onChangeState(Tonvik::Pause);
    // Pause from elsewhere brings up the Player page and leaves the state at Player, so
    // currentState() does not read Pause here.
    QCOMPARE(m.window.currentState(), Tonvik::Player);
    QVERIFY(m.pages[Tonvik::Player]->isVisible());
    QVERIFY(m.key("_buttonPlay")->isVisible());
    QVERIFY(!m.key("_buttonPause")->isVisible());
    QVERIFY(m.key("_buttonPlay")->isChecked());
    // The title's grey marks the paused station; playing turns it white.
    QVERIFY(m.title()->styleSheet().contains("color: rgb(181,181,181);"));
}

void TestTonvikStates::stopWhileTheClockIsShown()
{
    Machine m;
    m.window.onChangeState(Tonvik::Player);
    m.window.onPlayingChanged(QMediaPlayer::PlayingState);
    m.window.onChangeState(Tonvik::Clock);
    // With the Clock on screen this report causes no page change; the player has simply stopped by
    // the time the command arrives.
    m.window.onPlayingChanged(QMediaPlayer::StoppedState);

    m.window.onChangeState(Tonvik::Stop);
    QCOMPARE(m.window.currentState(), Tonvik::Clock);
    QVERIFY(m.key("_buttonPlay")->isVisible());
    QVERIFY(!m.key("_buttonPause")->isVisible());
    QVERIFY(m.key("_buttonStop")->isEnabled());  // only a page change sets it
    // The one show is from the change to the Clock above; the Stop command adds none.
    QCOMPARE(m.pages[Tonvik::Clock]->shows, 1);
}

void TestTonvikStates::streamEndsWhileAListIsShown()
{
    Machine m;
    m.window.onChangeState(Tonvik::Player);
    m.window.onPlayingChanged(QMediaPlayer::PlayingState);
    m.window.onChangeState(Tonvik::Sender);
    m.window.onPlayingChanged(QMediaPlayer::StoppedState);
    QCOMPARE(m.window.currentState(), Tonvik::Sender);
    // The end of the stream leaves the list page and the keys alone, so Pause and Stop still look
    // as they did while playing.
    QVERIFY(m.key("_buttonPause")->isVisible());
    QVERIFY(m.key("_buttonStop")->isEnabled());
    m.window.onChangeState(Tonvik::Songs);
    // The next page change brings the Stop key in line with the player's last reported state.
    QVERIFY(!m.key("_buttonStop")->isEnabled());
}

void TestTonvikStates::stopOnThePlayerPageLeadsToTheClock()
{
    Machine m;
    m.window.onChangeState(Tonvik::Player);
    m.window.onPlayingChanged(QMediaPlayer::PlayingState);
    // Has to be registered before the report that triggers it. The text must match to the space,
    // and the test fails if the message does not come.
    QTest::ignoreMessage(QtDebugMsg, " onStop:  QMediaPlayer::StoppedState :  0 :  Player");
    m.window.onPlayingChanged(QMediaPlayer::StoppedState);
    // Unlike on the list pages, a stop reported on the Player page leads to the Clock and resets
    // the keys with it.
    QCOMPARE(m.window.currentState(), Tonvik::Clock);
    QVERIFY(m.pages[Tonvik::Clock]->isVisible());
    QTRY_COMPARE(m.shownPage(), Tonvik::Clock);
    QVERIFY(m.key("_buttonPlay")->isVisible());
    QVERIFY(!m.key("_buttonPause")->isVisible());
    QVERIFY(!m.key("_buttonStop")->isEnabled());
    QVERIFY(m.key("_buttonShutdown")->isVisible());
}

void TestTonvikStates::playUrlMakesItCurrent()
{
    Machine m;
    m.window.onChangeState(Tonvik::Sender);
    // The address is empty, so there is nothing to fetch; the entry must still become current and
    // its title must be shown.
    m.window.onPlayUrl(OxUrl(QStringLiteral("Jazz"), QString()));
    QCOMPARE(m.window.currentEntry().title, QStringLiteral("Jazz"));
    QCOMPARE(m.window.currentState(), Tonvik::Player);
    QCOMPARE(m.title()->text(), QStringLiteral("Jazz"));
    QVERIFY(m.title()->styleSheet().contains("color: white;"));

    // The alarm plays the current entry the same way.
    m.window.onChangeState(Tonvik::Stop);
    m.window.onPlayCurrentUrl();
    QCOMPARE(m.window.currentState(), Tonvik::Player);
    // Still the entry from above: Stop has not dropped it, nor gone back to the default station.
    QCOMPARE(m.title()->text(), QStringLiteral("Jazz"));
}

void TestTonvikStates::keyBarWalkInTheWindow()
{
    Machine m;
    // From the Clock, Stop (disabled) and Pause (hidden) are passed over going down.
    m.window.onLeftDeltaChanged(-1);
    // An icon on a key marks where the walk stands; it is null again as soon as the walk moves on.
    QVERIFY(!m.key("_buttonPlay")->icon().isNull());
    m.window.onLeftButtonClicked();
    QCOMPARE(m.window.currentState(), Tonvik::Player);
    QVERIFY(m.pages[Tonvik::Player]->isVisible());

    // Ids, not places: from the Player, up goes to Pause, then Clock (Stop is disabled).
    m.window.onLeftDeltaChanged(1);
    QVERIFY(!m.key("_buttonPause")->icon().isNull());
    m.window.onLeftDeltaChanged(1);
    // From Pause 1 the step passes disabled Stop 2 and lands on Clock 3, which takes the mark away
    // from Pause.
    QVERIFY(m.key("_buttonPause")->icon().isNull());
    m.window.onLeftDeltaChanged(1);
    QVERIFY(!m.key("_buttonAlarm")->icon().isNull());
    m.window.onLeftButtonClicked();
    QCOMPARE(m.window.currentState(), Tonvik::Alarm);
    // The push ends the walk, so the key it triggered must not stay marked.
    QVERIFY(m.key("_buttonAlarm")->icon().isNull());
}

void TestTonvikStates::idleFallsBackToTheClock()
{
    Machine m;
    // Shortens the wait, which is 60000 ms by default, to 200 ms; set before the page change that
    // starts the timer.
    m.window.setIdleInterval(200);
    m.window.onChangeState(Tonvik::Alarm);
    QTRY_COMPARE_WITH_TIMEOUT(m.window.currentState(), Tonvik::Clock, 10000);
    QCOMPARE(m.pages[Tonvik::Alarm]->hides, 1);  // left through the normal change
    QTRY_COMPARE(m.shownPage(), Tonvik::Clock);
    // The Clock is where the fallback leads, so nothing is left to wait for and the timer must
    // rest.
    QVERIFY(!m.window.idleTimer().isActive());
}

void TestTonvikStates::noIdleFallbackOnPlayerOrClock_data()
{
    QTest::addColumn<Tonvik::PageId>("id");
    QTest::addRow("Player") << Tonvik::Player;
    QTest::addRow("Clock") << Tonvik::Clock;
}

void TestTonvikStates::noIdleFallbackOnPlayerOrClock()
{
    QFETCH(Tonvik::PageId, id);
    Machine m;
    // Gets the timer running first, so that the check after the change shows it being stopped and
    // not merely never started.
    m.window.onChangeState(Tonvik::Sender);
    QVERIFY(m.window.idleTimer().isActive());
    m.window.onChangeState(id);
    QVERIFY(!m.window.idleTimer().isActive());
    // Input restarts the wait on other pages, but must not start one on these two.
    m.window.onLeftDeltaChanged(1);
    QVERIFY(!m.window.idleTimer().isActive());
}

void TestTonvikStates::inputRestartsTheIdleWait()
{
    Machine m;
    QVERIFY(QTest::qWaitForWindowExposed(&m.window));
    QCOMPARE(m.window.idleTimer().interval(), 60000);
    m.window.onChangeState(Tonvik::Songs);

    // Waits until at least 100 ms of the 60000 have passed, then applies the input. A restart
    // lifts the remaining time, say from 59890 back to about 60000; without one it can only stay
    // or fall, and the result is false.
    auto waitsAgainAfter = [&](const std::function<void()>& input) {
        if (!QTest::qWaitFor([&] { return m.window.idleTimer().remainingTime() < 59900; }, 10000))
            return false;
        const int before = m.window.idleTimer().remainingTime();
        input();
        return m.window.idleTimer().remainingTime() > before;
    };
    QVERIFY(waitsAgainAfter([&] { QTest::mouseClick(m.pages[Tonvik::Songs], Qt::LeftButton); }));
    QVERIFY(waitsAgainAfter([&] { m.window.onLeftDeltaChanged(1); }));
    QVERIFY(waitsAgainAfter([&] { m.window.onLeftButtonClicked(); }));
    // Turning the right dial counts as input too, although the cases here use that dial only for
    // its push.
    QVERIFY(waitsAgainAfter([&] { m.window.onRightDeltaChanged(1); }));

    // A click outside the window does not count.
    QWidget elsewhere;
    elsewhere.show();
    QVERIFY(!waitsAgainAfter([&] { QTest::mouseClick(&elsewhere, Qt::LeftButton); }));
}

TONVIK_TEST_MAIN(TestTonvikStates)
#include "tst_tonvikstates.moc"
