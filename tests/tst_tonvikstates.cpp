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
        setAcceptDial(takesDial);
        setGeometry(0, 0, 800, 255);
    }
    void onShow() override { ++shows; }
    void onHide() override { ++hides; }
    void onDialPushed() override { ++pushes; }
    void onDialDeltaChanged(int delta) override { deltas.append(delta); }

    void reset()
    {
        shows = hides = pushes = 0;
        deltas.clear();
    }

    int shows = 0;
    int hides = 0;
    int pushes = 0;
    QList<int> deltas;
};

const QList<int> PageIds = {0, 3, 4, 5, 6, 7, 9};

// The real window with a test page under every id that shows a page, brought to the Clock.
struct Machine
{
    Machine()
    {
        // The real player would report its own states for the test station; the cases report them.
        QObject::disconnect(window.findChild<OxPlayerControl*>(), nullptr, &window, nullptr);
        for (int id : PageIds) {
            if (OxControl* real = window.control(id)) {
                real->hide();  // out of the map, out of sight
                // The test reports the player's states itself, so the real page's reports
                // (say, of a url it cannot open) must not reach the window.
                QObject::disconnect(real, nullptr, &window, nullptr);
            }
            pages[id] = new TestPage(&window, id != 0 && id != 3);
            window.addControl(id, pages[id]);
        }
        window.show();
        window.onChangeState(4);
        window.onChangeState(3);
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
                if (shown != -1)
                    return -2;
                shown = it.key();
            }
        }
        return shown;
    }

    int checkedKey()
    {
        return window.findChild<OxRadioButton*>(QStringLiteral("_buttonClock"))->group()->checkedId();
    }

    Tonvik window;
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
    settings.clear();
    // No address: the real player page behind the commands has nothing to play.
    settings.setValue("DefaultSender", "Test station;");
}

void TestTonvikStates::stateNames()
{
    Tonvik window;
    const QStringList names = {"Player", "Pause", "Stop", "Clock", "Alarm",
                               "Sender", "Songs", "USB",  "Back",  "Shutdown"};
    for (int id = 0; id < names.size(); ++id)
        QCOMPARE(window.stateName(id), names.at(id));
    QCOMPARE(window.stateName(10), QStringLiteral("42"));
    QCOMPARE(window.stateName(-1), QStringLiteral("42"));
}

void TestTonvikStates::perShownPage_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("dialOnPage");
    QTest::addColumn<int>("leftPushLeadsTo");  // after a turn up and down
    QTest::addColumn<int>("rightPushLeadsTo");

    // On the key bar, up then down from Clock passes checked Clock, disabled Stop and hidden
    // Pause to Play; from Player it passes checked Play to Shutdown.
    QTest::addRow("Player: key bar, Shutdown") << 0 << false << 9 << 9;
    QTest::addRow("Clock: key bar, Shutdown") << 3 << false << 0 << 9;
    QTest::addRow("Alarm: page, Back") << 4 << true << 4 << 3;
    QTest::addRow("Sender: page, Back") << 5 << true << 5 << 3;
    QTest::addRow("Songs: page, Back") << 6 << true << 6 << 3;
    QTest::addRow("USB: page, Back") << 7 << true << 7 << 3;
    QTest::addRow("Shutdown: page, Back") << 9 << true << 9 << 3;
}

void TestTonvikStates::perShownPage()
{
    QFETCH(int, id);
    QFETCH(bool, dialOnPage);
    QFETCH(int, leftPushLeadsTo);
    QFETCH(int, rightPushLeadsTo);

    Machine m;
    if (id == 3)
        m.window.onChangeState(9);  // come to the Clock from elsewhere
    m.window.onChangeState(id);
    TestPage* page = m.pages[id];
    QCOMPARE(m.window.currentState(), id);
    QVERIFY(page->isVisible());
    QTRY_COMPARE(m.shownPage(), id);
    QCOMPARE(m.checkedKey(), id);
    QCOMPARE(m.key("_buttonBack")->isVisible(), dialOnPage);
    QCOMPARE(m.key("_buttonShutdown")->isVisible(), !dialOnPage);

    // A left turn and push go to the page, or walk the key bar.
    m.window.onLeftDeltaChanged(1);
    m.window.onLeftDeltaChanged(-1);
    m.window.onLeftButtonClicked();
    QCOMPARE(page->deltas, dialOnPage ? QList<int>({1, -1}) : QList<int>());
    QCOMPARE(page->pushes, dialOnPage ? 1 : 0);
    QCOMPARE(m.window.currentState(), leftPushLeadsTo);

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
        int state;
        bool back;
    };
    const QList<Step> steps = {
        {"_buttonAlarm", 4, true},    {"_buttonSender", 5, true}, {"_buttonSongs", 6, true},
        {"_buttonBack", 3, false},    {"_buttonUSB", 7, true},    {"_buttonBack", 3, false},
        {"_buttonShutdown", 9, true}, {"_buttonBack", 3, false},  {"_buttonPlay", 0, false},
        {"_buttonPause", 0, false},   {"_buttonClock", 3, false}};
    for (const Step& step : steps) {
        OxRadioButton* button = m.key(step.key);
        QVERIFY2(button->isVisible(), step.key);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(m.window.currentState(), step.state);
        QVERIFY2(m.pages[step.state]->isVisible(), step.key);
        QCOMPARE(m.key("_buttonBack")->isVisible(), step.back);
        QCOMPARE(m.key("_buttonShutdown")->isVisible(), !step.back);
        if (step.state != 0)
            QCOMPARE(m.checkedKey(), step.state);
    }
    QTRY_COMPARE(m.shownPage(), 3);
    // Play swapped with Pause, and Pause back with Play.
    QVERIFY(m.key("_buttonPlay")->isVisible());
    QVERIFY(!m.key("_buttonPause")->isVisible());
}

void TestTonvikStates::backAlwaysLeadsToTheClock_data()
{
    QTest::addColumn<QList<int>>("before");
    QTest::addRow("after two list pages") << QList<int>{4, 5};
    QTest::addRow("from the shutdown page") << QList<int>{6, 9};
    QTest::addRow("from the player page") << QList<int>{5, 0};
}

void TestTonvikStates::backAlwaysLeadsToTheClock()
{
    QFETCH(QList<int>, before);
    Machine m;
    for (int id : before)
        m.window.onChangeState(id);
    m.window.onChangeState(8);
    QCOMPARE(m.window.currentState(), 3);
    QTRY_COMPARE(m.shownPage(), 3);
    QCOMPARE(m.checkedKey(), 3);
}

void TestTonvikStates::pageAlreadyShownIsNotFadedAgain()
{
    Machine m;
    m.window.onChangeState(4);
    m.window.onChangeState(4);
    QCOMPARE(m.pages[4]->shows, 1);
    QCOMPARE(m.pages[3]->hides, 1);
    m.window.onChangeState(8);
    m.window.onChangeState(8);
    m.window.onChangeState(3);
    QCOMPARE(m.pages[3]->shows, 1);
    QCOMPARE(m.pages[4]->hides, 1);
}

void TestTonvikStates::idsOutsideTheTableChangeNothing_data()
{
    QTest::addColumn<int>("id");
    QTest::addRow("10") << 10;
    QTest::addRow("-1") << -1;
    QTest::addRow("42") << 42;
}

void TestTonvikStates::idsOutsideTheTableChangeNothing()
{
    QFETCH(int, id);
    Machine m;
    m.window.onChangeState(5);
    m.window.onChangeState(id);
    QCOMPARE(m.window.currentState(), 5);
    QCOMPARE(m.checkedKey(), 5);
    QVERIFY(m.key("_buttonBack")->isVisible());
    QCOMPARE(m.window.control(id), nullptr);
    m.window.onChangeState(6);  // the next change still finds the page to leave
    QCOMPARE(m.pages[5]->hides, 1);
    QTRY_COMPARE(m.shownPage(), 6);
}

void TestTonvikStates::idWithoutAPage()
{
    Machine m;
    m.window.addControl(5, nullptr);
    m.window.onChangeState(5);
    // No page changes; the keys and the state follow the id.
    QCOMPARE(m.window.currentState(), 5);
    QCOMPARE(m.checkedKey(), 5);
    QVERIFY(m.key("_buttonBack")->isVisible());
    QVERIFY(m.pages[3]->isVisible());
    QCOMPARE(m.pages[3]->hides, 0);

    // Going on, the page still on screen is the one that leaves.
    m.window.onChangeState(4);
    QCOMPARE(m.pages[3]->hides, 1);
    QTRY_COMPARE(m.shownPage(), 4);
    m.window.onChangeState(5);
    m.window.onRightButtonClicked();
    QCOMPARE(m.window.currentState(), 3);
    QCOMPARE(m.pages[4]->hides, 1);
    QTRY_COMPARE(m.shownPage(), 3);

    // Back to the page that never left: it is not faded again.
    m.window.onChangeState(5);
    m.window.onChangeState(3);
    QCOMPARE(m.pages[3]->shows, 1);
    QCOMPARE(m.pages[3]->hides, 1);
    QVERIFY(m.key("_buttonShutdown")->isVisible());
}

void TestTonvikStates::playWhileThePlayerIsShown()
{
    Machine m;
    m.window.onChangeState(0);
    QVERIFY(m.title()->styleSheet().contains("color: white;"));
    m.title()->setStyleSheet(QString());
    m.window.onChangeState(0);
    QVERIFY(m.title()->styleSheet().contains("color: white;"));
    QCOMPARE(m.title()->text(), QStringLiteral("Test station"));
    QVERIFY(!m.key("_buttonPlay")->isVisible());
    QVERIFY(m.key("_buttonPause")->isVisible());
    QCOMPARE(m.pages[0]->shows, 1);
    QCOMPARE(m.window.currentState(), 0);
}

void TestTonvikStates::pauseFromTheClockWhilePlaying()
{
    Machine m;
    m.window.onChangeState(0);
    m.window.onPlayingChanged(QMediaPlayer::PlayingState);
    m.window.onChangeState(3);
    QVERIFY(m.key("_buttonStop")->isEnabled());
    QVERIFY(m.key("_buttonPause")->isVisible());

    m.window.onChangeState(1);
    QCOMPARE(m.window.currentState(), 0);
    QVERIFY(m.pages[0]->isVisible());
    QVERIFY(m.key("_buttonPlay")->isVisible());
    QVERIFY(!m.key("_buttonPause")->isVisible());
    QVERIFY(m.key("_buttonPlay")->isChecked());
    QVERIFY(m.title()->styleSheet().contains("color: rgb(181,181,181);"));
}

void TestTonvikStates::stopWhileTheClockIsShown()
{
    Machine m;
    m.window.onChangeState(0);
    m.window.onPlayingChanged(QMediaPlayer::PlayingState);
    m.window.onChangeState(3);
    m.window.onPlayingChanged(QMediaPlayer::StoppedState);

    m.window.onChangeState(2);
    QCOMPARE(m.window.currentState(), 3);
    QVERIFY(m.key("_buttonPlay")->isVisible());
    QVERIFY(!m.key("_buttonPause")->isVisible());
    QVERIFY(m.key("_buttonStop")->isEnabled());  // only a page change sets it
    QCOMPARE(m.pages[3]->shows, 1);
}

void TestTonvikStates::streamEndsWhileAListIsShown()
{
    Machine m;
    m.window.onChangeState(0);
    m.window.onPlayingChanged(QMediaPlayer::PlayingState);
    m.window.onChangeState(5);
    m.window.onPlayingChanged(QMediaPlayer::StoppedState);
    QCOMPARE(m.window.currentState(), 5);
    QVERIFY(m.key("_buttonPause")->isVisible());
    QVERIFY(m.key("_buttonStop")->isEnabled());
    m.window.onChangeState(6);
    QVERIFY(!m.key("_buttonStop")->isEnabled());
}

void TestTonvikStates::stopOnThePlayerPageLeadsToTheClock()
{
    Machine m;
    m.window.onChangeState(0);
    m.window.onPlayingChanged(QMediaPlayer::PlayingState);
    QTest::ignoreMessage(QtDebugMsg, " onStop:  QMediaPlayer::StoppedState :  0 :  Player");
    m.window.onPlayingChanged(QMediaPlayer::StoppedState);
    QCOMPARE(m.window.currentState(), 3);
    QVERIFY(m.pages[3]->isVisible());
    QTRY_COMPARE(m.shownPage(), 3);
    QVERIFY(m.key("_buttonPlay")->isVisible());
    QVERIFY(!m.key("_buttonPause")->isVisible());
    QVERIFY(!m.key("_buttonStop")->isEnabled());
    QVERIFY(m.key("_buttonShutdown")->isVisible());
}

void TestTonvikStates::playUrlMakesItCurrent()
{
    Machine m;
    m.window.onChangeState(5);
    m.window.onPlayUrl(OxUrl(QStringLiteral("Jazz"), QString()));
    QCOMPARE(m.window.currentEntry().title, QStringLiteral("Jazz"));
    QCOMPARE(m.window.currentState(), 0);
    QCOMPARE(m.title()->text(), QStringLiteral("Jazz"));
    QVERIFY(m.title()->styleSheet().contains("color: white;"));

    // The alarm plays the current entry the same way.
    m.window.onChangeState(2);
    m.window.onPlayCurrentUrl();
    QCOMPARE(m.window.currentState(), 0);
    QCOMPARE(m.title()->text(), QStringLiteral("Jazz"));
}

void TestTonvikStates::keyBarWalkInTheWindow()
{
    Machine m;
    // From the Clock, Stop (disabled) and Pause (hidden) are passed over going down.
    m.window.onLeftDeltaChanged(-1);
    QVERIFY(!m.key("_buttonPlay")->icon().isNull());
    m.window.onLeftButtonClicked();
    QCOMPARE(m.window.currentState(), 0);
    QVERIFY(m.pages[0]->isVisible());

    // Ids, not places: from the Player, up goes to Pause, then Clock (Stop is disabled).
    m.window.onLeftDeltaChanged(1);
    QVERIFY(!m.key("_buttonPause")->icon().isNull());
    m.window.onLeftDeltaChanged(1);
    QVERIFY(m.key("_buttonPause")->icon().isNull());
    m.window.onLeftDeltaChanged(1);
    QVERIFY(!m.key("_buttonAlarm")->icon().isNull());
    m.window.onLeftButtonClicked();
    QCOMPARE(m.window.currentState(), 4);
    QVERIFY(m.key("_buttonAlarm")->icon().isNull());
}

void TestTonvikStates::idleFallsBackToTheClock()
{
    Machine m;
    m.window.setIdleInterval(200);
    m.window.onChangeState(4);
    QTRY_COMPARE_WITH_TIMEOUT(m.window.currentState(), 3, 10000);
    QCOMPARE(m.pages[4]->hides, 1);  // left through the normal change
    QTRY_COMPARE(m.shownPage(), 3);
    QVERIFY(!m.window.idleTimer().isActive());
}

void TestTonvikStates::noIdleFallbackOnPlayerOrClock_data()
{
    QTest::addColumn<int>("id");
    QTest::addRow("Player") << 0;
    QTest::addRow("Clock") << 3;
}

void TestTonvikStates::noIdleFallbackOnPlayerOrClock()
{
    QFETCH(int, id);
    Machine m;
    m.window.onChangeState(5);
    QVERIFY(m.window.idleTimer().isActive());
    m.window.onChangeState(id);
    QVERIFY(!m.window.idleTimer().isActive());
    m.window.onLeftDeltaChanged(1);
    QVERIFY(!m.window.idleTimer().isActive());
}

void TestTonvikStates::inputRestartsTheIdleWait()
{
    Machine m;
    QVERIFY(QTest::qWaitForWindowExposed(&m.window));
    QCOMPARE(m.window.idleTimer().interval(), 60000);
    m.window.onChangeState(6);

    auto waitsAgainAfter = [&](const std::function<void()>& input) {
        if (!QTest::qWaitFor([&] { return m.window.idleTimer().remainingTime() < 59900; }, 10000))
            return false;
        const int before = m.window.idleTimer().remainingTime();
        input();
        return m.window.idleTimer().remainingTime() > before;
    };
    QVERIFY(waitsAgainAfter([&] { QTest::mouseClick(m.pages[6], Qt::LeftButton); }));
    QVERIFY(waitsAgainAfter([&] { m.window.onLeftDeltaChanged(1); }));
    QVERIFY(waitsAgainAfter([&] { m.window.onLeftButtonClicked(); }));
    QVERIFY(waitsAgainAfter([&] { m.window.onRightDeltaChanged(1); }));

    // A click outside the window does not count.
    QWidget elsewhere;
    elsewhere.show();
    QVERIFY(!waitsAgainAfter([&] { QTest::mouseClick(&elsewhere, Qt::LeftButton); }));
}

TONVIK_TEST_MAIN(TestTonvikStates)
#include "tst_tonvikstates.moc"
