// The window with its real player page: keys, the right dial and real media through GStreamer,
// including a radio stream served by the test.

#include "support/audiofixtures.h"
#include "support/httpstreamserver.h"
#include "support/testmain.h"
#include "support/windowfixture.h"

#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
constexpr int MediaTimeout = 30000;

QByteArray mixerLine(int level)
{
    return "/usr/bin/amixer -q sset 'Master' " + QByteArray::number(level) + "% ";
}
}  // namespace

class TestPlayerJourney : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dropMidPlayPlaysOn();
    void stopDuringReconnectThenPlay();
    void stationTitleInTitleBar();
    void lastEntryBackAfterRestart();
    void keysWhilePlaying();
    void pauseFromClockPage();
    void stopWhileClockShown();
    void fileEndsWhileAnotherPageShown();
    void entryThatCannotOpenLeadsToClock_data();
    void entryThatCannotOpenLeadsToClock();
    void rightDialSetsMasterVolume_data();
    void rightDialSetsMasterVolume();
    void volumeDragSetsMasterVolumeOnRelease();

private:
    void playFile(const QString& name);
    // The key row as the user sees it after a Stop sequence or at start.
    void verifyClockShown();
    QString titleBar() const { return _window.title()->text(); }

    TonvikTest::WindowFixture _window{TonvikTest::WindowFixture::NoDaemon};
    ShellRecorder& _shell = _window.shell();
    QTemporaryDir _media;
    QByteArray _toneMp3;
    std::unique_ptr<HttpStreamServer> _server;
};

void TestPlayerJourney::initTestCase()
{
    QVERIFY(_media.isValid());
    QVERIFY(AudioFixtures::writeWav(_media.filePath("tone.wav"), 1000.0, 3.0));
    QVERIFY(AudioFixtures::writeWav(_media.filePath("silence.wav"), 0.0, 30.0));
    const QString failure =
        AudioFixtures::encodeMp3(_media.filePath("tone.wav"), _media.filePath("tone.mp3"), &_toneMp3);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestPlayerJourney::init()
{
    _shell.clear();
    _server = std::make_unique<HttpStreamServer>(_toneMp3);
    QVERIFY(_server->listen());
    // The default station is what Play plays after start.
    QSettings().setValue("DefaultSender", "Test Radio;" + _server->url().toString());
    _window.make();
}

void TestPlayerJourney::cleanup()
{
    _window.reset();
    _server.reset();
    QSettings().clear();
}

void TestPlayerJourney::playFile(const QString& name)
{
    _window->onPlayUrl(OxUrl(name, QUrl::fromLocalFile(_media.filePath(name)).toString()));
    QTRY_COMPARE_WITH_TIMEOUT(_window.lastState(), QMediaPlayer::PlayingState, MediaTimeout);
}

void TestPlayerJourney::verifyClockShown()
{
    QCOMPARE(_window->currentState(), Tonvik::Clock);
    QVERIFY(_window.key("_buttonPlay")->isVisible());
    QVERIFY(!_window.key("_buttonPause")->isVisible());
    QVERIFY(_window.key("_buttonClock")->isChecked());
    QVERIFY(_window->control(Tonvik::Clock));
    QTRY_VERIFY(_window->control(Tonvik::Clock)->isVisible());
    QTRY_VERIFY(!_window.player()->isVisible());
}

// The station drops its listeners and is back at once: the radio plays on, the window never hears
// a stop and the title bar says what goes on meanwhile.
void TestPlayerJourney::dropMidPlayPlaysOn()
{
    QTest::qWait(1000);
    QCOMPARE(_server->requestCount(), 0);  // nothing is opened before Play
    QCOMPARE(titleBar(), QString("Test Radio"));
    _window.click("_buttonPlay");
    QCOMPARE(_window->currentState(), Tonvik::Player);
    QVERIFY(_window.player()->isVisible());
    QVERIFY(!_window.key("_buttonPlay")->isVisible());
    QVERIFY(_window.key("_buttonPause")->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(_window.lastState(), QMediaPlayer::PlayingState, MediaTimeout);
    // 1 kHz: bin 93, bar 1.
    QTRY_VERIFY_WITH_TIMEOUT(_window.spectrum()->values().at(1) > 0.3f, MediaTimeout);
    const int requests = _server->requestCount();

    _server->dropConnections();
    QTRY_COMPARE_WITH_TIMEOUT(titleBar(), QString("Test Radio – reconnecting…"), 15000);
    QCOMPARE(_window.spectrum()->values(), OxValVec(16, 0.0f));
    QTRY_VERIFY_WITH_TIMEOUT(_server->requestCount() > requests, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_window.spectrum()->values().at(1) > 0.3f, MediaTimeout);
    QCOMPARE(titleBar(), QString("Test Radio"));
    QCOMPARE(_window.states().count(), 1);
    QCOMPARE(_window->currentState(), Tonvik::Player);
    QVERIFY(_window.key("_buttonStop")->isEnabled());
    QVERIFY(_window.key("_buttonPause")->isVisible());
}

// Stop ends a reconnect for good; Play afterwards asks the station again.
void TestPlayerJourney::stopDuringReconnectThenPlay()
{
    _window.click("_buttonPlay");
    QTRY_VERIFY_WITH_TIMEOUT(_window.spectrum()->values().at(1) > 0.3f, MediaTimeout);
    _server->setStalled(true);
    _server->dropConnections();
    QTRY_COMPARE_WITH_TIMEOUT(titleBar(), QString("Test Radio – reconnecting…"), 15000);

    _window.click("_buttonStop");
    verifyClockShown();
    QCOMPARE(titleBar(), QString("Test Radio"));
    QCOMPARE(_window.lastState(), QMediaPlayer::StoppedState);
    _server->setStalled(false);
    const int requests = _server->requestCount();
    QTest::qWait(2500);  // past the pauses the reconnect had reached
    QCOMPARE(_server->requestCount(), requests);

    _window.click("_buttonPlay");
    QCOMPARE(_window->currentState(), Tonvik::Player);
    QTRY_VERIFY_WITH_TIMEOUT(_server->requestCount() > requests, MediaTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(_window.spectrum()->values().at(1) > 0.3f, MediaTimeout);
    QCOMPARE(_window.lastState(), QMediaPlayer::PlayingState);
}

void TestPlayerJourney::stationTitleInTitleBar()
{
    _server->setTitle("Morning Song");
    _window.click("_buttonPlay");
    QTRY_COMPARE_WITH_TIMEOUT(titleBar(), QString("Test Radio – Morning Song"), MediaTimeout);
    _server->setTitle("News");
    QTRY_COMPARE_WITH_TIMEOUT(titleBar(), QString("Test Radio – News"), MediaTimeout);
    _window.click("_buttonPause");
    QCOMPARE(titleBar(), QString("Test Radio – News"));  // paused, not ended
    _window.click("_buttonStop");
    QCOMPARE(titleBar(), QString("Test Radio"));
}

// The entry that sounded last is the current one after a restart; nothing plays by itself, and an
// entry that never sounded does not replace it.
void TestPlayerJourney::lastEntryBackAfterRestart()
{
    const QString chosen = QUrl::fromLocalFile(_media.filePath("tone.wav")).toString();
    _window->onPlayUrl(OxUrl("Chosen; with a ;", chosen));
    QTRY_VERIFY_WITH_TIMEOUT(_window.spectrum()->values().at(1) > 0.3f, MediaTimeout);
    QTest::qWait(500);  // heard for a moment
    _window->onPlayUrl(OxUrl("Gone", QUrl::fromLocalFile(_media.filePath("gone.mp3")).toString()));
    QTRY_COMPARE_WITH_TIMEOUT(_window->currentState(), Tonvik::Clock, MediaTimeout);

    _window.reset();
    _window.make();
    QCOMPARE(titleBar(), QString("Chosen; with a ;"));
    QCOMPARE(_window->currentEntry().url, chosen);
    QTest::qWait(500);
    QVERIFY(_window.states().isEmpty());
    QCOMPARE(_server->requestCount(), 0);

    _window.click("_buttonPlay");
    QTRY_VERIFY_WITH_TIMEOUT(_window.spectrum()->values().at(1) > 0.3f, MediaTimeout);
    QCOMPARE(_server->requestCount(), 0);  // the file, not the default station
}

void TestPlayerJourney::keysWhilePlaying()
{
    QVERIFY(!_window.key("_buttonStop")->isEnabled());
    playFile("silence.wav");
    QCOMPARE(_window->currentState(), Tonvik::Player);
    QVERIFY(!_window.key("_buttonPlay")->isVisible());
    QVERIFY(_window.key("_buttonPause")->isVisible());
    // The playing state came inside the Play command, before the Stop key was decided.
    QVERIFY(_window.key("_buttonStop")->isEnabled());

    _window.click("_buttonPause");
    QTRY_COMPARE_WITH_TIMEOUT(_window.lastState(), QMediaPlayer::PausedState, MediaTimeout);
    QCOMPARE(_window->currentState(), Tonvik::Player);
    QVERIFY(_window.key("_buttonPlay")->isVisible());
    QVERIFY(!_window.key("_buttonPause")->isVisible());
    QVERIFY(_window.key("_buttonStop")->isEnabled());  // target already shown: left as it was

    _window.click("_buttonPlay");
    QTRY_COMPARE_WITH_TIMEOUT(_window.lastState(), QMediaPlayer::PlayingState, MediaTimeout);
    QVERIFY(_window.key("_buttonPause")->isVisible());

    // The stopped state arrives inside the Stop command and runs the whole Stop sequence there;
    // the outer command then finds the Clock shown.
    _window.states().clear();
    _window.click("_buttonStop");
    QCOMPARE(_window.states().count(), 1);
    QCOMPARE(_window.lastState(), QMediaPlayer::StoppedState);
    verifyClockShown();
    QVERIFY(!_window.key("_buttonStop")->isEnabled());
    QCOMPARE(_window.spectrum()->values(), OxValVec(16, 0.0f));
}

void TestPlayerJourney::pauseFromClockPage()
{
    playFile("silence.wav");
    _window.click("_buttonClock");
    QCOMPARE(_window->currentState(), Tonvik::Clock);
    QVERIFY(_window.key("_buttonPause")->isVisible());
    QVERIFY(_window.key("_buttonStop")->isEnabled());

    _window.click("_buttonPause");
    QTRY_COMPARE_WITH_TIMEOUT(_window.lastState(), QMediaPlayer::PausedState, MediaTimeout);
    QCOMPARE(_window->currentState(), Tonvik::Player);
    QVERIFY(_window.player()->isVisible());
    QVERIFY(_window.key("_buttonPlay")->isVisible());
    QVERIFY(_window.key("_buttonPlay")->isChecked());
    QVERIFY(!_window.key("_buttonPause")->isVisible());
    QVERIFY(_window.player()->findChild<QLabel*>("_pauseLabel")->isVisible());
    QVERIFY(!_window.key("_buttonStop")->isEnabled());  // paused is not playing
}

void TestPlayerJourney::stopWhileClockShown()
{
    playFile("silence.wav");
    _window.click("_buttonClock");
    QVERIFY(_window.key("_buttonStop")->isEnabled());
    _window.click("_buttonStop");
    QCOMPARE(_window.lastState(), QMediaPlayer::StoppedState);
    QCOMPARE(_window->currentState(), Tonvik::Clock);
    QVERIFY(_window.key("_buttonPlay")->isVisible());
    QVERIFY(!_window.key("_buttonPause")->isVisible());
    QVERIFY(_window.key("_buttonStop")->isEnabled());  // nothing after the command part ran
    _window.click("_buttonAlarm");
    QVERIFY(!_window.key("_buttonStop")->isEnabled());
}

void TestPlayerJourney::fileEndsWhileAnotherPageShown()
{
    playFile("tone.wav");  // three seconds
    _window.click("_buttonAlarm");
    QCOMPARE(_window->currentState(), Tonvik::Alarm);

    QTRY_COMPARE_WITH_TIMEOUT(_window.lastState(), QMediaPlayer::StoppedState, MediaTimeout);
    QCOMPARE(_window->currentState(), Tonvik::Alarm);
    QVERIFY(_window.key("_buttonPause")->isVisible());  // until the user presses a key
    QVERIFY(!_window.key("_buttonPlay")->isVisible());
    _window->onRightButtonClicked();  // Back
    QCOMPARE(_window->currentState(), Tonvik::Clock);
    QVERIFY(!_window.key("_buttonStop")->isEnabled());
}

void TestPlayerJourney::entryThatCannotOpenLeadsToClock_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file");
    QTest::addRow("missing file") << "Gone"
                                  << "gone.mp3";
    QTest::addRow("empty entry, as from a broken station line") << ""
                                                                << "";
    QTest::addRow("station that refuses connections") << "Wrong"
                                                      << "http://127.0.0.1:1/stream.mp3";
}

// The player reports no state change for these; the window must still get back to the Clock.
void TestPlayerJourney::entryThatCannotOpenLeadsToClock()
{
    QFETCH(QString, title);
    QFETCH(QString, file);
    const QString url = file.isEmpty() || file.startsWith("http:")
                            ? file
                            : QUrl::fromLocalFile(_media.filePath(file)).toString();
    _window->onPlayUrl(OxUrl(title, url));
    QCOMPARE(_window->currentState(), Tonvik::Player);
    QCOMPARE(titleBar(), title);
    QTRY_COMPARE_WITH_TIMEOUT(_window->currentState(), Tonvik::Clock, MediaTimeout);
    verifyClockShown();
    QCOMPARE(_window.lastState(), QMediaPlayer::StoppedState);
    int stops = 0;
    for (const QList<QVariant>& args : qAsConst(_window.states()))
        stops += args.at(0).value<QMediaPlayer::State>() == QMediaPlayer::StoppedState;
    QCOMPARE(stops, 1);
}

void TestPlayerJourney::rightDialSetsMasterVolume_data()
{
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QList<int>>("levels");
    QTest::addRow("down at 0 runs nothing") << QList<int>{-1, -3} << QList<int>{};
    // The first level runs while the mixer is held; the later ones wait as one, the latest.
    QTest::addRow("one level per detent, merged") << QList<int>{1, 1, 1, -1} << QList<int>{1, 2};
    QTest::addRow("up past 99 clamps, then nothing more") << QList<int>{60, 60, 1, -1} << QList<int>{60, 98};
    QTest::addRow("down past 0 clamps") << QList<int>{5, -10, -1} << QList<int>{5, 0};
    QTest::addRow("the last level wins") << QList<int>{5, -10, -1, 2} << QList<int>{5, 2};
}

// The bar takes the step, the master volume follows the bar's level.
void TestPlayerJourney::rightDialSetsMasterVolume()
{
    QFETCH(QList<int>, steps);
    QFETCH(QList<int>, levels);
    OxVolumeWidget* volume = _window.volume();
    int expectedBar = 0;
    _shell.setHeld(true);
    for (int step : steps) {
        _window->onRightDeltaChanged(step);
        expectedBar = std::clamp(expectedBar + step, 0, 99);
        QCOMPARE(volume->value(), expectedBar);
        QCOMPARE(_window.player()->value(), expectedBar);
    }
    _shell.setHeld(false);
    _window.reset();  // the player page runs what still waits
    QList<QByteArray> expected;
    for (int level : levels)
        expected << mixerLine(level);
    QCOMPARE(_shell.lines(), expected);
}

void TestPlayerJourney::volumeDragSetsMasterVolumeOnRelease()
{
    OxVolumeWidget* volume = _window.volume();
    QCOMPARE(volume->geometry(), QRect(247, 264, 306, 58));
    auto send = [volume](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(x, 20), volume->mapToGlobal(QPoint(x, 20)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(volume, &event);
    };
    send(QEvent::MouseButtonPress, 10, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, 100, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, 152, Qt::NoButton, Qt::LeftButton);
    QVERIFY(_shell.lines().isEmpty());
    send(QEvent::MouseButtonRelease, 152, Qt::LeftButton, Qt::NoButton);
    QTRY_COMPARE(_shell.lines(), QList<QByteArray>{mixerLine(50)});

    // The wedge at the window's size: 17 bars at 50, the lowest block the brightest colour.
    const QImage image = volume->grab().toImage();
    QCOMPARE(image.pixelColor(5, 51), QColor("#EFF821"));
    QCOMPARE(image.pixelColor(149, 51), QColor("#EFF821"));
    QCOMPARE(image.pixelColor(158, 51), QColor(44, 44, 44));

    _window->onRightDeltaChanged(1);  // the dial goes on from where the drag left the bar
    QTRY_COMPARE(_shell.lines().last(), mixerLine(51));
}

TONVIK_TEST_MAIN(TestPlayerJourney)
#include "tst_playerjourney.moc"
