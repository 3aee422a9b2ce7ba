// The window with its real player page: keys, the right dial and real media through GStreamer,
// including a radio stream served by the test.

#include "app/oxsystem.h"
#include "app/tonvik.h"
#include "framework/oxradiobutton.h"
#include "pages/oxplayercontrol.h"
#include "support/audiofixtures.h"
#include "support/httpstreamserver.h"
#include "support/testmain.h"
#include "widgets/oxspectrumwidget.h"
#include "widgets/oxvolumewidget.h"

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>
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

    void radioStreamEndsOnPlayerPage();
    void keysWhilePlaying();
    void pauseFromClockPage();
    void stopWhileClockShown();
    void streamEndsWhileAnotherPageShown();
    void entryThatCannotOpenLeadsToClock_data();
    void entryThatCannotOpenLeadsToClock();
    void rightDialSetsMasterVolume_data();
    void rightDialSetsMasterVolume();
    void volumeDragSetsMasterVolumeOnRelease();

private:
    void makeWindow();
    OxRadioButton* key(const char* name) const
    {
        return _window->findChild<OxRadioButton*>(QLatin1String(name));
    }
    OxPlayerControl* player() const { return qobject_cast<OxPlayerControl*>(_window->control(0)); }
    OxSpectrumWidget* spectrum() const { return player()->findChild<OxSpectrumWidget*>("_spectrumWidget"); }
    QMediaPlayer::State lastState() const
    {
        return _states->isEmpty() ? QMediaPlayer::StoppedState
                                  : _states->last().at(0).value<QMediaPlayer::State>();
    }
    void click(const char* name) { QTest::mouseClick(key(name), Qt::LeftButton); }
    void playFile(const QString& name);
    // The key row as the user sees it after a Stop sequence or at start.
    void verifyClockShown();

    QTemporaryDir _media;
    QByteArray _toneMp3;
    std::unique_ptr<HttpStreamServer> _server;
    QList<QByteArray> _commands;
    std::unique_ptr<Tonvik> _window;
    std::unique_ptr<QSignalSpy> _states;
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
    _commands.clear();
    OxSystem::setShellRunner([this](const QByteArray& line) {
        _commands << line;
        return 0;
    });
    _server = std::make_unique<HttpStreamServer>(_toneMp3);
    QVERIFY(_server->listen());
    // The default station is what Play plays after start.
    QSettings().setValue("DefaultSender", "Test Radio;" + _server->url().toString());
    makeWindow();
}

void TestPlayerJourney::cleanup()
{
    _states.reset();
    _window.reset();  // stops the player first
    _server.reset();
    QSettings().clear();
    OxSystem::setShellRunner({});
}

void TestPlayerJourney::makeWindow()
{
    _window = std::make_unique<Tonvik>();
    _window->show();
    QVERIFY(player());
    _states = std::make_unique<QSignalSpy>(player(), &OxPlayerControl::stateChanged);
    QCOMPARE(_window->currentState(), 3);
}

void TestPlayerJourney::playFile(const QString& name)
{
    _window->onPlayUrl(OxUrl(name, QUrl::fromLocalFile(_media.filePath(name)).toString()));
    QTRY_COMPARE_WITH_TIMEOUT(lastState(), QMediaPlayer::PlayingState, MediaTimeout);
}

void TestPlayerJourney::verifyClockShown()
{
    QCOMPARE(_window->currentState(), 3);
    QVERIFY(key("_buttonPlay")->isVisible());
    QVERIFY(!key("_buttonPause")->isVisible());
    QVERIFY(key("_buttonClock")->isChecked());
    if (OxControl* clock = _window->control(3)) {
        QTRY_VERIFY(clock->isVisible());
        QTRY_VERIFY(!player()->isVisible());
    }
}

void TestPlayerJourney::radioStreamEndsOnPlayerPage()
{
    QCOMPARE(_window->findChild<QLabel*>("_currentTitle")->text(), QString("Test Radio"));
    click("_buttonPlay");
    QCOMPARE(_window->currentState(), 0);
    QVERIFY(player()->isVisible());
    QVERIFY(!key("_buttonPlay")->isVisible());
    QVERIFY(key("_buttonPause")->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(lastState(), QMediaPlayer::PlayingState, MediaTimeout);
    // 1 kHz: bin 93, bar 1.
    QTRY_VERIFY_WITH_TIMEOUT(spectrum()->values().at(1) > 0.3f, MediaTimeout);
    // A stuck start is reopened without the window hearing a stop: it stays on the player page.
    QTRY_COMPARE(_server->openStreams(), 1);
    QCOMPARE(_states->count(), 1);
    QCOMPARE(_window->currentState(), 0);

    _server->dropConnections();
    QTRY_COMPARE_WITH_TIMEOUT(_window->currentState(), 3, MediaTimeout);
    verifyClockShown();
    QVERIFY(!key("_buttonStop")->isEnabled());
    QCOMPARE(spectrum()->values(), OxValVec(16, 0.0f));
}

void TestPlayerJourney::keysWhilePlaying()
{
    QVERIFY(!key("_buttonStop")->isEnabled());
    playFile("silence.wav");
    QCOMPARE(_window->currentState(), 0);
    QVERIFY(!key("_buttonPlay")->isVisible());
    QVERIFY(key("_buttonPause")->isVisible());
    // The playing state came inside the Play command, before the Stop key was decided.
    QVERIFY(key("_buttonStop")->isEnabled());

    click("_buttonPause");
    QTRY_COMPARE_WITH_TIMEOUT(lastState(), QMediaPlayer::PausedState, MediaTimeout);
    QCOMPARE(_window->currentState(), 0);
    QVERIFY(key("_buttonPlay")->isVisible());
    QVERIFY(!key("_buttonPause")->isVisible());
    QVERIFY(key("_buttonStop")->isEnabled());  // target already shown: left as it was

    click("_buttonPlay");
    QTRY_COMPARE_WITH_TIMEOUT(lastState(), QMediaPlayer::PlayingState, MediaTimeout);
    QVERIFY(key("_buttonPause")->isVisible());

    // The stopped state arrives inside the Stop command and runs the whole Stop sequence there;
    // the outer command then finds the Clock shown.
    _states->clear();
    click("_buttonStop");
    QCOMPARE(_states->count(), 1);
    QCOMPARE(lastState(), QMediaPlayer::StoppedState);
    verifyClockShown();
    QVERIFY(!key("_buttonStop")->isEnabled());
    QCOMPARE(spectrum()->values(), OxValVec(16, 0.0f));
}

void TestPlayerJourney::pauseFromClockPage()
{
    playFile("silence.wav");
    click("_buttonClock");
    QCOMPARE(_window->currentState(), 3);
    QVERIFY(key("_buttonPause")->isVisible());
    QVERIFY(key("_buttonStop")->isEnabled());

    click("_buttonPause");
    QTRY_COMPARE_WITH_TIMEOUT(lastState(), QMediaPlayer::PausedState, MediaTimeout);
    QCOMPARE(_window->currentState(), 0);
    QVERIFY(player()->isVisible());
    QVERIFY(key("_buttonPlay")->isVisible());
    QVERIFY(key("_buttonPlay")->isChecked());
    QVERIFY(!key("_buttonPause")->isVisible());
    QVERIFY(player()->findChild<QLabel*>("_pauseLabel")->isVisible());
    QVERIFY(!key("_buttonStop")->isEnabled());  // paused is not playing
}

void TestPlayerJourney::stopWhileClockShown()
{
    playFile("silence.wav");
    click("_buttonClock");
    QVERIFY(key("_buttonStop")->isEnabled());
    click("_buttonStop");
    QCOMPARE(lastState(), QMediaPlayer::StoppedState);
    QCOMPARE(_window->currentState(), 3);
    QVERIFY(key("_buttonPlay")->isVisible());
    QVERIFY(!key("_buttonPause")->isVisible());
    QVERIFY(key("_buttonStop")->isEnabled());  // nothing after the command part ran
    click("_buttonAlarm");
    QVERIFY(!key("_buttonStop")->isEnabled());
}

void TestPlayerJourney::streamEndsWhileAnotherPageShown()
{
    click("_buttonPlay");
    QTRY_COMPARE_WITH_TIMEOUT(lastState(), QMediaPlayer::PlayingState, MediaTimeout);
    // The player reports playing at once; the stream is live once spectra come.
    QTRY_VERIFY_WITH_TIMEOUT(spectrum()->values().at(1) > 0.3f, MediaTimeout);
    click("_buttonAlarm");
    QCOMPARE(_window->currentState(), 4);

    _server->dropConnections();
    QTRY_COMPARE_WITH_TIMEOUT(lastState(), QMediaPlayer::StoppedState, MediaTimeout);
    QCOMPARE(_window->currentState(), 4);
    QVERIFY(key("_buttonPause")->isVisible());  // until the user presses a key
    QVERIFY(!key("_buttonPlay")->isVisible());
    _window->onRightButtonClicked();  // Back
    QCOMPARE(_window->currentState(), 3);
    QVERIFY(!key("_buttonStop")->isEnabled());
}

void TestPlayerJourney::entryThatCannotOpenLeadsToClock_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file");
    QTest::addRow("missing file") << "Gone"
                                  << "gone.mp3";
    QTest::addRow("empty entry, as from a broken station line") << ""
                                                                << "";
}

// The player reports no state change for these; the window must still get back to the Clock.
void TestPlayerJourney::entryThatCannotOpenLeadsToClock()
{
    QFETCH(QString, title);
    QFETCH(QString, file);
    const QString url = file.isEmpty() ? QString() : QUrl::fromLocalFile(_media.filePath(file)).toString();
    _window->onPlayUrl(OxUrl(title, url));
    QCOMPARE(_window->currentState(), 0);
    QCOMPARE(_window->findChild<QLabel*>("_currentTitle")->text(), title);
    QTRY_COMPARE_WITH_TIMEOUT(_window->currentState(), 3, MediaTimeout);
    verifyClockShown();
    QCOMPARE(_states->count(), 1);
}

void TestPlayerJourney::rightDialSetsMasterVolume_data()
{
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QList<int>>("levels");
    QTest::addRow("down at 0 runs nothing") << QList<int>{-1, -3} << QList<int>{};
    QTest::addRow("one level per detent") << QList<int>{1, 1, 1, -1} << QList<int>{1, 2, 3, 2};
    QTest::addRow("up past 99 clamps, then nothing more")
        << QList<int>{60, 60, 1, -1} << QList<int>{60, 99, 98};
    QTest::addRow("down past 0 clamps") << QList<int>{5, -10, -1, 2} << QList<int>{5, 0, 2};
}

// The bar takes the step, the master volume follows the bar's level.
void TestPlayerJourney::rightDialSetsMasterVolume()
{
    QFETCH(QList<int>, steps);
    QFETCH(QList<int>, levels);
    auto* volume = _window->findChild<OxVolumeWidget*>("_volumeWidget");
    int expectedBar = 0;
    for (int step : steps) {
        _window->onRightDeltaChanged(step);
        expectedBar = std::clamp(expectedBar + step, 0, 99);
        QCOMPARE(volume->value(), expectedBar);
        QCOMPARE(player()->value(), expectedBar);
    }
    QList<QByteArray> expected;
    for (int level : levels)
        expected << mixerLine(level);
    QCOMPARE(_commands, expected);
}

void TestPlayerJourney::volumeDragSetsMasterVolumeOnRelease()
{
    auto* volume = _window->findChild<OxVolumeWidget*>("_volumeWidget");
    QCOMPARE(volume->geometry(), QRect(247, 264, 306, 58));
    auto send = [volume](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(x, 20), volume->mapToGlobal(QPoint(x, 20)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(volume, &event);
    };
    send(QEvent::MouseButtonPress, 10, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, 100, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, 152, Qt::NoButton, Qt::LeftButton);
    QVERIFY(_commands.isEmpty());
    send(QEvent::MouseButtonRelease, 152, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(_commands, QList<QByteArray>{mixerLine(50)});

    // The wedge at the window's size: 17 bars at 50, the lowest block the brightest colour.
    const QImage image = volume->grab().toImage();
    QCOMPARE(image.pixelColor(5, 51), QColor("#EFF821"));
    QCOMPARE(image.pixelColor(149, 51), QColor("#EFF821"));
    QCOMPARE(image.pixelColor(158, 51), QColor(44, 44, 44));

    _window->onRightDeltaChanged(1);  // the dial goes on from where the drag left the bar
    QCOMPARE(_commands.last(), mixerLine(51));
}

TONVIK_TEST_MAIN(TestPlayerJourney)
#include "tst_playerjourney.moc"
