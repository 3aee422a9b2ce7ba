// The window when the alarm goes off: the stored alarm is armed at start, and at the ring time
// the current entry plays through the real player page and GStreamer; stations served by the test
// that are down, silent or stall give way to the next entry, down to the built-in tone.

#include "app/oxsystem.h"
#include "framework/oxdialbutton.h"
#include "pages/oxalarmcontrol.h"
#include "pages/oxalarmringer.h"
#include "support/audiofixtures.h"
#include "support/httpstreamserver.h"
#include "support/testmain.h"
#include "support/windowfixture.h"
#include "widgets/oxtoggleswitch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
constexpr int MediaTimeout = 30000;
const QString RingDay = QStringLiteral("2026-12-22");  // the stored alarm rings at 07:30
QDateTime s_now;

// Time passes as the tests move the wall clock forward; a move back is a clock corrected, and
// no time passing.
qint64 monotonicNow()
{
    static QDateTime last;
    static qint64 elapsed = 0;
    if (last.isValid() && last < s_now)
        elapsed += last.msecsTo(s_now);
    last = s_now;
    return elapsed;
}

QDateTime at(const QString& text)
{
    return TonvikTest::localTime(text);
}

QByteArray mixerLine(int level)
{
    return "/usr/bin/amixer -q sset 'Master' " + QByteArray::number(level) + "% ";
}

float loudestBar(const OxValVec& values)
{
    return values.isEmpty() ? 0.0f : *std::max_element(values.cbegin(), values.cend());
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
        QVERIFY(AudioFixtures::writeWav(_media.filePath("tone.wav"), 1000.0, 3.0));
        QVERIFY(AudioFixtures::writeWav(_media.filePath("silence.wav"), 0.0, 3.0));
        QString failure =
            AudioFixtures::encodeMp3(_media.filePath("tone.wav"), _media.filePath("tone.mp3"), &_toneMp3);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        failure = AudioFixtures::encodeMp3(_media.filePath("silence.wav"), _media.filePath("silence.mp3"),
                                           &_silenceMp3);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(QDir().mkpath(_media.filePath("songs")));
        QVERIFY(QFile::copy(_media.filePath("tone.mp3"), _media.filePath("songs/song.mp3")));
        OxSystem::setClock([] { return s_now; });
        OxSystem::setMonotonicClock(monotonicNow);
    }

    void init() { _shell.clear(); }

    void cleanupTestCase()
    {
        OxSystem::setClock({});
        OxSystem::setMonotonicClock({});
    }

    void cleanup()
    {
        _rings.reset();
        _sounds.reset();
        _window.reset();
        _stations.clear();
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
        QTRY_COMPARE_WITH_TIMEOUT(_window.lastState(), QMediaPlayer::PlayingState, MediaTimeout);
        _window->onChangeState(Tonvik::Stop);  // Stop: back to the Clock
        QCOMPARE(_window->currentState(), Tonvik::Clock);
        QCOMPARE(_window.lastState(), QMediaPlayer::StoppedState);
        QTRY_VERIFY(!_window.player()->isVisible());

        QVERIFY(ring());
        verifyPlaying("Chosen");
    }

    // Ringing while the alarm page itself is shown: the page is left and stores the switched-off
    // alarm, so it stays off.
    void alarmGoesOffOnItsOwnPage()
    {
        storeAlarm(false);
        makeWindowBeforeTheRing();
        _window->onChangeState(Tonvik::Alarm);
        QTRY_VERIFY(alarm()->isVisible());
        QVERIFY(ring());
        verifyPlaying("Wake up");
        QTRY_VERIFY(!alarm()->isVisible());
        QCOMPARE(QSettings().value("AlarmEnabled").toBool(), false);
        QVERIFY(!alarm()->isArmed());
    }

    // What rings when the entry does not sound: the fallback chain, each step with real media.
    void silentEntryFallsBack_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<bool>("songs");
        QTest::addColumn<QString>("rings");
        QTest::addRow("working station") << "Good" << QStringList{"Down", "Good"} << true << "Good";
        QTest::addRow("station down: the next one of the list")
            << "Down" << QStringList{"Down", "Good"} << true << "Good";
        QTest::addRow("station playing silence: the next one")
            << "Silent" << QStringList{"Silent", "Good"} << true << "Good";
        QTest::addRow("stall mid-ring: the next one")
            << "Stalls" << QStringList{"Stalls", "Good"} << true << "Good";
        QTest::addRow("every station down or gone: a song")
            << "Down" << QStringList{"Down", "Gone"} << true << "song.mp3";
        QTest::addRow("no songs folder either: the tone")
            << "Down" << QStringList{"Down", "Gone"} << false << "Alarm tone";
    }

    void silentEntryFallsBack()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, list);
        QFETCH(bool, songs);
        QFETCH(QString, rings);
        startStations();
        storeAlarm(false, station(current));
        storeStationList(list);
        QSettings().setValue("SongsPath",
                             songs ? _media.filePath("songs") : _media.filePath("no such folder"));
        makeWindowBeforeTheRing();

        // From the ring to each real sound the analysis confirms; the last one is what rang.
        QElapsedTimer sinceRing;
        qint64 toSound = -1;
        connect(alarm(), &OxAlarmControl::playCurrentUrl, this, [&sinceRing] { sinceRing.start(); });
        connect(_window.player(), &OxPlayerControl::soundConfirmed, this,
                [&sinceRing, &toSound] { toSound = sinceRing.elapsed(); });
        QVERIFY(ring());
        if (current == "Stalls") {
            // It rings first; then the station holds its stream back.
            QTRY_VERIFY_WITH_TIMEOUT(_sounds->count() == 1, MediaTimeout);
            QCOMPARE(title(), QStringLiteral("Stalls"));
            _stations.value("Stalls")->setStalled(true);
        }
        QTRY_COMPARE_WITH_TIMEOUT(title(), rings, MediaTimeout);
        // Sound from what rings now: a stalled station's own first sound does not count.
        const int heardBefore = current == "Stalls" ? 1 : 0;
        QTRY_VERIFY_WITH_TIMEOUT(_sounds->count() > heardBefore && ringer()->ringingEntry().title == rings,
                                 MediaTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(loudestBar(_window.spectrum()->values()) > 0.3f, MediaTimeout);
        qInfo("%s: \"%s\" sounds %lld ms after the ring", QTest::currentDataTag(), qPrintable(rings),
              toSound);
        QCOMPARE(_window->currentState(), Tonvik::Player);
        QVERIFY(_window.player()->isVisible());
        QVERIFY(snoozeButton()->isVisible());

        // Stop ends it, whatever rang; the window is as after any Stop.
        _window.click("_buttonStop");
        QCOMPARE(ringer()->state(), OxAlarmRinger::State::Idle);
        QCOMPARE(_window->currentState(), Tonvik::Clock);
        QCOMPARE(_window.lastState(), QMediaPlayer::StoppedState);
        QVERIFY(!snoozeButton()->isVisible());
        QVERIFY(_window.key("_buttonPlay")->isVisible());
        QCOMPARE(title(), current);
    }

    // The tone lasts seconds; the alarm does not: it plays again until someone stops it.
    void toneRepeatsUntilStopped()
    {
        storeAlarm(false, OxUrl("Down", "http://127.0.0.1:1/down.mp3"));
        QSettings().setValue("SenderFile", _media.filePath("no stations.csv"));
        QSettings().setValue("SongsPath", _media.filePath("no such folder"));
        {
            QFile file(_media.filePath("no stations.csv"));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        makeWindowBeforeTheRing();
        QVERIFY(ring());
        QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("Alarm tone"), MediaTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(_sounds->count() >= 2, MediaTimeout);  // heard again after its end
        QVERIFY(ringer()->isRinging());
        QCOMPARE(_window->currentState(), Tonvik::Player);
        QCOMPARE(ringer()->ringingEntry().title, QStringLiteral("Alarm tone"));
    }

    // Snooze by a touch or a push of the left dial; it rings again after 9 minutes, Stop ends it
    // for the day.
    void snooze_data()
    {
        QTest::addColumn<bool>("byDial");
        QTest::addRow("touch") << false;
        QTest::addRow("left dial push") << true;
    }

    void snooze()
    {
        QFETCH(bool, byDial);
        prepareGoodStationRing();
        QVERIFY(ring());
        QTRY_VERIFY_WITH_TIMEOUT(_sounds->count() == 1, MediaTimeout);
        QVERIFY(snoozeButton()->isHighlighted());  // the left dial reaches it first
        if (byDial)
            _window->onLeftButtonClicked();
        else
            QTest::mouseClick(snoozeButton(), Qt::LeftButton);
        QCOMPARE(ringer()->state(), OxAlarmRinger::State::Snoozed);
        QCOMPARE(_window->currentState(), Tonvik::Clock);
        QCOMPARE(_window.lastState(), QMediaPlayer::StoppedState);
        QVERIFY(!snoozeButton()->isVisible());
        QCOMPARE(ringer()->snoozedUntil(), at("2026-12-22 07:39:00.000"));

        s_now = at("2026-12-22 07:38:59.900");
        ringer()->onTick();
        QCOMPARE(_window->currentState(), Tonvik::Clock);
        s_now = at("2026-12-22 07:39:00.000");
        ringer()->onTick();
        QVERIFY(ringer()->isRinging());
        QCOMPARE(_window->currentState(), Tonvik::Player);
        QTRY_VERIFY_WITH_TIMEOUT(_sounds->count() == 2, MediaTimeout);
        QCOMPARE(_rings->count(), 1);  // the alarm page rang once; the snooze rang again

        // Switching the alarm off on its page ends a snooze.
        if (byDial) {
            _window->onLeftButtonClicked();
            QCOMPARE(ringer()->state(), OxAlarmRinger::State::Snoozed);
            alarm()->onWidgetClicked(alarm()->findChild<OxToggleSwitch*>("_switchAlarm"));
            QCOMPARE(ringer()->state(), OxAlarmRinger::State::Idle);
            s_now = at("2026-12-22 07:48:00.000");
            ringer()->onTick();
            QCOMPARE(_window->currentState(), Tonvik::Clock);
            return;
        }

        // Turning the left dial leaves the Snooze button for the keys: a push no longer snoozes.
        _window->onLeftDeltaChanged(1);
        QVERIFY(!snoozeButton()->isHighlighted());
        _window.click("_buttonStop");
        QCOMPARE(ringer()->state(), OxAlarmRinger::State::Idle);
        s_now = at("2026-12-22 07:48:00.000");
        ringer()->onTick();
        QCOMPARE(_window->currentState(), Tonvik::Clock);
        QCOMPARE(ringer()->state(), OxAlarmRinger::State::Idle);
    }

    // A clock corrected back while snoozed or ringing keeps the time that was left.
    void clockSetBackKeepsSnoozeAndAutoStop()
    {
        prepareGoodStationRing("2027-06-01");
        QVERIFY(ring("2027-06-01"));
        QTRY_VERIFY_WITH_TIMEOUT(_sounds->count() == 1, MediaTimeout);
        QTest::mouseClick(snoozeButton(), Qt::LeftButton);
        s_now = at("2027-06-01 07:31:00.000");
        ringer()->onTick();
        s_now = at("2026-12-22 07:31:00.000");  // the time server corrects the clock
        ringer()->onTick();
        alarm()->onAlarmTick();
        s_now = at("2026-12-22 07:38:59.900");
        ringer()->onTick();
        QCOMPARE(ringer()->state(), OxAlarmRinger::State::Snoozed);
        s_now = at("2026-12-22 07:39:00.000");
        ringer()->onTick();
        QVERIFY(ringer()->isRinging());

        s_now = at("2026-12-22 08:00:00.000");
        ringer()->onTick();
        s_now = at("2026-12-21 08:00:00.000");
        ringer()->onTick();
        s_now = at("2026-12-21 08:38:59.000");
        ringer()->onTick();
        QVERIFY(ringer()->isRinging());
        s_now = at("2026-12-21 08:39:00.000");
        ringer()->onTick();
        QCOMPARE(ringer()->state(), OxAlarmRinger::State::Idle);
    }

    // A ring nobody stops goes quiet after 60 minutes.
    void autoStop()
    {
        prepareGoodStationRing();
        QVERIFY(ring());
        QTRY_VERIFY_WITH_TIMEOUT(_sounds->count() == 1, MediaTimeout);
        s_now = at("2026-12-22 08:29:59.000");
        ringer()->onTick();
        QVERIFY(ringer()->isRinging());
        s_now = at("2026-12-22 08:30:00.000");
        ringer()->onTick();
        QCOMPARE(ringer()->state(), OxAlarmRinger::State::Idle);
        QCOMPARE(_window->currentState(), Tonvik::Clock);
        QCOMPARE(_window.lastState(), QMediaPlayer::StoppedState);
    }

    // From the wake level to the target, through the mixer command line and the volume bar; the
    // right dial or a touch on the bar ends the rise where it stands.
    void volumeRises_data()
    {
        QTest::addColumn<int>("interrupt");  // 0 none, 1 right dial, 2 touch on the bar
        QTest::addRow("rises to the target") << 0;
        QTest::addRow("right dial ends the rise") << 1;
        QTest::addRow("touch on the volume bar ends the rise") << 2;
    }

    void volumeRises()
    {
        QFETCH(int, interrupt);
        prepareGoodStationRing();
        QVERIFY(ring());
        // The mixer runs on a thread of its own.
        QTRY_COMPARE(_shell.lines(), QList<QByteArray>{mixerLine(20)});
        QCOMPARE(_window.volume()->value(), 20);
        s_now = at("2026-12-22 07:30:30.000");
        ringer()->onTick();
        QTRY_COMPARE(lastMixerLine(), mixerLine(40));
        QCOMPARE(_window.volume()->value(), 40);
        if (interrupt == 1) {
            _window->onRightDeltaChanged(-1);
            QTRY_COMPARE(lastMixerLine(), mixerLine(39));
        } else if (interrupt == 2) {
            QTest::mousePress(_window.volume(), Qt::LeftButton, {}, QPoint(10, 10));
            QTest::mouseRelease(_window.volume(), Qt::LeftButton, {}, QPoint(10, 10));
        }
        const int commands = _shell.lines().size();
        s_now = at("2026-12-22 07:31:00.000");
        ringer()->onTick();
        s_now = at("2026-12-22 07:31:30.000");
        ringer()->onTick();
        if (interrupt != 0) {
            QCOMPARE(_shell.lines().size(), commands);
            QVERIFY(!ringer()->isRising());
            return;
        }
        QTRY_COMPARE(lastMixerLine(), mixerLine(60));
        QCOMPARE(_window.volume()->value(), 60);
        // One line per level on the way, never down.
        const QList<QByteArray> lines = _shell.lines();
        for (int i = 1; i < lines.size(); ++i)
            QVERIFY(lines.at(i) != lines.at(i - 1));
        QVERIFY(!ringer()->isRising());
    }

    // Two minutes ahead, a station that refuses connections is found out: the ring starts with
    // the next station straight away instead of waiting for the first to fail.
    void preflightSkipsAStationThatIsDown()
    {
        startStations();
        storeAlarm(false, station("Down"));
        storeStationList({"Down", "Good"});
        s_now = at("2026-12-22 07:27:59.000");
        makeWindow();
        s_now = at("2026-12-22 07:28:00.000");
        alarm()->onAlarmTick();
        QTRY_VERIFY(ringer()->preflightDone(station("Down").url));
        QVERIFY(!ringer()->preflightPassed());
        QVERIFY(ring());
        QCOMPARE(ringer()->chain().first().title, QStringLiteral("Good"));
        QCOMPARE(title(), QStringLiteral("Good"));
        QTRY_VERIFY_WITH_TIMEOUT(_sounds->count() == 1, MediaTimeout);
    }

private:
    // Stations on loopback: one that plays the tone, one that plays silence, one that will stall,
    // one that answers 404; "Down" refuses connections.
    void startStations()
    {
        const QList<QPair<QString, QByteArray>> served{
            {"Good", _toneMp3}, {"Silent", _silenceMp3}, {"Stalls", _toneMp3}, {"Gone", _toneMp3}};
        for (const auto& entry : served) {
            auto server = std::make_shared<HttpStreamServer>(entry.second);
            QVERIFY(server->listen());
            server->setNotFound(entry.first == "Gone");
            _stations.insert(entry.first, server);
        }
    }

    OxUrl station(const QString& name) const
    {
        if (name == "Down")
            return OxUrl(name, "http://127.0.0.1:1/down.mp3");
        return OxUrl(name, _stations.value(name)->url().toString());
    }

    void storeStationList(const QStringList& names)
    {
        QFile file(_media.filePath("stations.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString& name : names)
            file.write((name + ";" + station(name).url + "\r\n").toUtf8());
        file.close();
        QSettings().setValue("SenderFile", file.fileName());
    }

    // The window made a second before the stored alarm's time on the day.
    void makeWindowBeforeTheRing(const QString& day = RingDay)
    {
        s_now = at(day + " 07:29:59.000");
        makeWindow();
    }

    // The daily alarm on the working station, and the window made a second before its time.
    void prepareGoodStationRing(const QString& day = RingDay)
    {
        startStations();
        storeAlarm(true, station("Good"));
        makeWindowBeforeTheRing(day);
    }

    // The clock reaches the stored alarm's time on the day; true once the alarm page rang.
    bool ring(const QString& day = RingDay)
    {
        s_now = at(day + " 07:30:00.000");
        return _rings->wait(5000);
    }

    void storeAlarm(bool repeat, const OxUrl& entry = {})
    {
        QSettings settings;
        settings.setValue("DefaultSender",
                          entry.url.isEmpty()
                              ? "Wake up;" + QUrl::fromLocalFile(_media.filePath("wake.wav")).toString()
                              : entry.title + ";" + entry.url);
        settings.setValue("AlarmEnabled", true);
        settings.setValue("AlarmRepeat", repeat);
        settings.setValue("WeekdaysOnly", false);
        settings.setValue("AlarmHour", 7);
        settings.setValue("AlarmMinute", 30);
    }

    // The window with the ring and each confirmed sound recorded.
    void makeWindow()
    {
        _window.make();
        QVERIFY(alarm());
        _rings = std::make_unique<QSignalSpy>(alarm(), &OxAlarmControl::playCurrentUrl);
        _sounds = std::make_unique<QSignalSpy>(_window.player(), &OxPlayerControl::soundConfirmed);
    }

    QString title() const { return _window.title()->text(); }
    OxAlarmRinger* ringer() const { return _window->alarmRinger(); }
    OxDialButton* snoozeButton() const { return _window->findChild<OxDialButton*>("_buttonSnooze"); }

    void verifyPlaying(const QString& title)
    {
        QCOMPARE(_rings->count(), 1);
        QCOMPARE(_window->currentState(), Tonvik::Player);
        QCOMPARE(_window.title()->text(), title);
        QVERIFY(!_window.key("_buttonPlay")->isVisible());
        QVERIFY(_window.key("_buttonPause")->isVisible());
        QVERIFY(_window.player()->isVisible());
        QTRY_VERIFY(!_window->control(Tonvik::Clock)->isVisible());  // the Clock faded out
        QTRY_COMPARE_WITH_TIMEOUT(_window.lastState(), QMediaPlayer::PlayingState, MediaTimeout);
        // Sound, not only a state: the 1 kHz tone lights bar 1.
        QTRY_VERIFY_WITH_TIMEOUT(_window.spectrum()->values().at(1) > 0.3f, MediaTimeout);
    }

    OxAlarmControl* alarm() const { return qobject_cast<OxAlarmControl*>(_window->control(Tonvik::Alarm)); }
    QByteArray lastMixerLine() const
    {
        const QList<QByteArray> lines = _shell.lines();
        return lines.isEmpty() ? QByteArray() : lines.last();
    }

    QTemporaryDir _media;
    QByteArray _toneMp3;
    QByteArray _silenceMp3;
    QMap<QString, std::shared_ptr<HttpStreamServer>> _stations;
    TonvikTest::WindowFixture _window{TonvikTest::WindowFixture::NoDaemon};
    ShellRecorder& _shell = _window.shell();
    std::unique_ptr<QSignalSpy> _sounds;
    std::unique_ptr<QSignalSpy> _rings;
};

TONVIK_TEST_MAIN(TestAlarmJourney)
#include "tst_alarmjourney.moc"
