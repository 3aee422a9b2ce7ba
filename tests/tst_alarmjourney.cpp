// The window when the alarm goes off: the stored alarm is armed at start, and at the ring time
// the current entry plays through the real player page and GStreamer.

#include "app/oxsystem.h"
#include "app/tonvik.h"
#include "framework/oxradiobutton.h"
#include "pages/oxalarmcontrol.h"
#include "pages/oxplayercontrol.h"
#include "support/audiofixtures.h"
#include "support/testmain.h"
#include "widgets/oxspectrumwidget.h"

#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
constexpr int MediaTimeout = 30000;
QDateTime s_now;

QDateTime at(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}
}  // namespace

class TestAlarmJourney : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(_media.isValid());
        // 1 kHz, loud enough to show in the spectrum; long enough to still play when looked at.
        QVERIFY(AudioFixtures::writeWav(_media.filePath("wake.wav"), 1000.0, 30.0));
        QVERIFY(AudioFixtures::writeWav(_media.filePath("chosen.wav"), 1000.0, 30.0));
        OxSystem::setClock([] { return s_now; });
        OxSystem::setShellRunner([](const QByteArray&) { return 0; });
    }

    void cleanupTestCase()
    {
        OxSystem::setClock({});
        OxSystem::setShellRunner({});
    }

    void cleanup()
    {
        _rings.reset();
        _states.reset();
        _window.reset();
        QSettings().clear();
    }

    void alarmPlaysTheDefaultStation_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("clockSet");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<QDateTime>("nextRing");
        QTest::addRow("on time, only once")
            << at("2026-12-22 07:29:58.000") << at("2026-12-22 07:30:00.100") << false << QDateTime();
        QTest::addRow("on time, daily") << at("2026-12-22 07:29:58.000") << at("2026-12-22 07:30:00.100")
                                        << true << at("2026-12-23 07:30:00.000");
        QTest::addRow("booted in 1970, network time 10 minutes after the ring time")
            << at("1970-01-01 00:00:30.000") << at("2026-12-22 07:40:00.000") << true
            << at("2026-12-23 07:30:00.000");
    }

    void alarmPlaysTheDefaultStation()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, clockSet);
        QFETCH(bool, repeat);
        QFETCH(QDateTime, nextRing);
        storeAlarm(repeat);
        s_now = start;
        makeWindow();
        QCOMPARE(alarm()->ringTime().time(), QTime(7, 30));  // armed at start, page never shown
        QVERIFY(!alarm()->isVisible());

        s_now = clockSet;
        QVERIFY(_rings->wait(5000));
        verifyPlaying("Wake up");

        alarm()->onAlarmTick();
        QCOMPARE(_rings->count(), 1);
        QCOMPARE(alarm()->ringTime(), nextRing);
        QCOMPARE(QSettings().value("AlarmEnabled").toBool(), repeat);
    }

    // The current entry is the one chosen last, not the default station.
    void alarmPlaysTheEntryChosenLast()
    {
        storeAlarm(false);
        s_now = at("2026-12-22 06:00:00.000");
        makeWindow();
        _window->onPlayUrl(OxUrl("Chosen", QUrl::fromLocalFile(_media.filePath("chosen.wav")).toString()));
        QTRY_COMPARE_WITH_TIMEOUT(lastState(), QMediaPlayer::PlayingState, MediaTimeout);
        _window->onChangeState(2);  // Stop: back to the Clock
        QCOMPARE(_window->currentState(), 3);
        QCOMPARE(lastState(), QMediaPlayer::StoppedState);
        QTRY_VERIFY(!player()->isVisible());

        s_now = at("2026-12-22 07:30:00.000");
        QVERIFY(_rings->wait(5000));
        verifyPlaying("Chosen");
    }

    // Ringing while the alarm page itself is shown: the page is left and stores the switched-off
    // alarm, so it stays off.
    void alarmGoesOffOnItsOwnPage()
    {
        storeAlarm(false);
        s_now = at("2026-12-22 07:29:59.000");
        makeWindow();
        _window->onChangeState(4);
        QTRY_VERIFY(alarm()->isVisible());
        s_now = at("2026-12-22 07:30:00.000");
        QVERIFY(_rings->wait(5000));
        verifyPlaying("Wake up");
        QTRY_VERIFY(!alarm()->isVisible());
        QCOMPARE(QSettings().value("AlarmEnabled").toBool(), false);
        QVERIFY(!alarm()->isArmed());
    }

private:
    void storeAlarm(bool repeat)
    {
        QSettings settings;
        settings.setValue("DefaultSender",
                          "Wake up;" + QUrl::fromLocalFile(_media.filePath("wake.wav")).toString());
        settings.setValue("AlarmEnabled", true);
        settings.setValue("AlarmRepeat", repeat);
        settings.setValue("WeekdaysOnly", false);
        settings.setValue("AlarmHour", 7);
        settings.setValue("AlarmMinute", 30);
    }

    void makeWindow()
    {
        _window = std::make_unique<Tonvik>();
        _window->show();
        QVERIFY(player());
        QVERIFY(alarm());
        _states = std::make_unique<QSignalSpy>(player(), &OxPlayerControl::stateChanged);
        _rings = std::make_unique<QSignalSpy>(alarm(), &OxAlarmControl::playCurrentUrl);
        QCOMPARE(_window->currentState(), 3);
    }

    void verifyPlaying(const QString& title)
    {
        QCOMPARE(_rings->count(), 1);
        QCOMPARE(_window->currentState(), 0);
        QCOMPARE(_window->findChild<QLabel*>("_currentTitle")->text(), title);
        QVERIFY(!key("_buttonPlay")->isVisible());
        QVERIFY(key("_buttonPause")->isVisible());
        QVERIFY(player()->isVisible());
        QTRY_VERIFY(!_window->control(3)->isVisible());  // the Clock faded out
        QTRY_COMPARE_WITH_TIMEOUT(lastState(), QMediaPlayer::PlayingState, MediaTimeout);
        // Sound, not only a state: the 1 kHz tone lights bar 1.
        QTRY_VERIFY_WITH_TIMEOUT(spectrum()->values().at(1) > 0.3f, MediaTimeout);
    }

    OxRadioButton* key(const char* name) const
    {
        return _window->findChild<OxRadioButton*>(QLatin1String(name));
    }
    OxPlayerControl* player() const { return qobject_cast<OxPlayerControl*>(_window->control(0)); }
    OxAlarmControl* alarm() const { return qobject_cast<OxAlarmControl*>(_window->control(4)); }
    OxSpectrumWidget* spectrum() const { return player()->findChild<OxSpectrumWidget*>("_spectrumWidget"); }
    QMediaPlayer::State lastState() const
    {
        return _states->isEmpty() ? QMediaPlayer::StoppedState
                                  : _states->last().at(0).value<QMediaPlayer::State>();
    }

    QTemporaryDir _media;
    std::unique_ptr<Tonvik> _window;
    std::unique_ptr<QSignalSpy> _states;
    std::unique_ptr<QSignalSpy> _rings;
};

TONVIK_TEST_MAIN(TestAlarmJourney)
#include "tst_alarmjourney.moc"
