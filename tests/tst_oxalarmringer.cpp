// The ringer's own decisions: which entries follow a silent one, the tone it makes, the check two
// minutes ahead against real files and sockets, and its durations when the wall clock jumps.
// Ringing itself is in tst_alarmjourney.

#include "pages/oxalarmringer.h"

#include "app/oxsystem.h"
#include "pages/oxplayercontrol.h"
#include "support/testmain.h"

#include <QDataStream>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextCodec>

#include <sys/stat.h>

namespace {
// The clocks the ringer reads, through the lambdas that initTestCase() installs. They stand still
// until a test moves them, so hours of ringing or snoozing pass in no real time. Being at
// namespace scope, they can be read by lambdas that capture nothing.
QDateTime s_wall;
qint64 s_mono = 0;

// True only if the file opened and every byte was taken. Empty bytes count as success, 0 written
// of 0, and leave an empty file, which the chain and preflight tests need. The file is closed on
// return, so the ringer finds it complete.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
}  // namespace

// Each test function and each data row gets a new player and ringer, cleared settings and the same
// starting time. Nothing a row stores or starts may reach the next one.
class TestOxAlarmRinger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        OxSystem::setClock([] { return s_wall; });
        OxSystem::setMonotonicClock([] { return s_mono; });
    }

    void cleanupTestCase()
    {
        // Empty functions take the place of the lambdas, so the clock no longer depends on this
        // test's variables.
        OxSystem::setClock({});
        OxSystem::setMonotonicClock({});
    }

    // Qt Test calls this before every data row, not just once per test function.
    void init()
    {
        s_wall = QDateTime(QDate(2026, 12, 22), QTime(7, 30));
        // An arbitrary count, unrelated to the wall time above: a duration worked out from the
        // wrong clock would be far off and not pass by luck.
        s_mono = 123456789;
        // Rows that expect a default, such as the built-in station list, need the key to be absent
        // and not left over from an earlier row.
        QSettings().clear();
        _player = std::make_unique<OxPlayerControl>(nullptr, &_settings);
        _ringer = std::make_unique<OxAlarmRinger>(_player.get(), &_settings);
    }

    void cleanup()
    {
        // The ringer was given a plain pointer to the player, so it has to go first.
        _ringer.reset();
        _player.reset();
        QSettings().clear();
    }

    void chain_data()
    {
        QTest::addColumn<QString>("stations");  // the station file; empty: none set
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QStringList>("songs");
        QTest::addColumn<QStringList>("chain");
        const QString five = "A;http://a/\r\nB;http://b/\r\nC;http://c/\r\nD;http://d/\r\nE;http://e/\r\n";
        // D is the fourth of five, so the three after it are E and then, from the top again, A and
        // B. The song and the tone close the chain.
        QTest::addRow("the next three after the current one, wrapping")
            << five << "D;http://d/" << true << QStringList{"x.mp3"}
            << QStringList{"D", "E", "A", "B", "x.mp3", "Alarm tone"};
        // With no place in the list to go on from, the stations are the first three: A, B, C.
        QTest::addRow("an entry not in the list: the list from its start")
            << five << "File;file:///tmp/x.wav" << true << QStringList{}
            << QStringList{"File", "A", "B", "C", "Alarm tone"};
        // B is dropped but still marks the place: the stations go on with C, D, E and do not start
        // again at A.
        QTest::addRow("a failed check leaves the entry out")
            << five << "B;http://b/" << false << QStringList{} << QStringList{"C", "D", "E", "Alarm tone"};
        // Three more are wanted but only B is left. Going round again would reach A, which already
        // heads the chain.
        QTest::addRow("short list, the current one not twice")
            << "A;http://a/\nB;http://b/\n"
            << "A;http://a/" << true << QStringList{} << QStringList{"A", "B", "Alarm tone"};
        // The first line has no separator, the second has empty fields and the third has one field
        // too many, so only B is left to follow Z.
        QTest::addRow("malformed lines are no stations")
            << "junk\n;\nA;http://a/;x\nB;http://b/\n\n"
            << "Z;http://z/" << true << QStringList{} << QStringList{"Z", "B", "Alarm tone"};
        // By name a-empty.mp3 comes first but holds no bytes, and notes.txt is no MP3. That leaves
        // b.MP3 ahead of c.mp3, its capital extension notwithstanding.
        QTest::addRow("songs: the first MP3 by name that holds anything")
            << "A;http://a/\n"
            << "A;http://a/" << true << QStringList{"notes.txt", "b.MP3", "c.mp3", "a-empty.mp3"}
            << QStringList{"A", "b.MP3", "Alarm tone"};
        // A null string here means that SenderFile is not set at all. A "*" accepts any title, so
        // the test does not depend on which stations are built in.
        QTest::addRow("no station file: the built-in list")
            << QString() << "Z;http://z/" << true << QStringList{}
            << QStringList{"Z", "*", "*", "*", "Alarm tone"};
    }

    void chain()
    {
        QFETCH(QString, stations);
        QFETCH(QString, current);
        QFETCH(bool, usable);
        QFETCH(QStringList, songs);
        QFETCH(QStringList, chain);
        QTemporaryDir dir;
        if (!stations.isNull()) {
            QVERIFY(writeFile(dir.filePath("stations.csv"), stations.toUtf8()));
            _settings.setValue("SenderFile", dir.filePath("stations.csv"));
        }
        QVERIFY(QDir().mkpath(dir.filePath("songs")));
        // A name containing "empty" gets a file of no bytes, the others three bytes, enough to
        // count as holding something.
        for (const QString& song : songs)
            QVERIFY(writeFile(dir.filePath("songs/" + song), song.contains("empty") ? "" : "ID3"));
        _settings.setValue("SongsPath", dir.filePath("songs"));

        const QList<OxUrl> entries = _ringer->fallbackChain(OxUrl(current, 20), usable);
        // Checked first, because a failed compare leaves the function: the at() and last() calls
        // below rely on the length being right.
        QCOMPARE(entries.size(), chain.size());
        for (int i = 0; i < chain.size(); ++i)
            if (chain.at(i) != "*")
                QCOMPARE(entries.at(i).title, chain.at(i));
        // The tone must already be on disk when the chain is handed out, not merely be named in
        // it.
        QVERIFY(QFile::exists(QUrl(entries.last().url).toLocalFile()));
        // The song stands just before the tone. Its address is the bare path after "file:", with
        // no percent encoding, the same form as the last preflight source.
        if (!songs.isEmpty())
            QCOMPARE(entries.at(entries.size() - 2).url,
                     "file:" + dir.filePath("songs/" + chain.at(chain.size() - 2)));
    }

    // The fallback stations are read as the station page reads them, whatever the locale.
    void stationNamesReadAsUtf8()
    {
        QTemporaryDir dir;
        QVERIFY(
            writeFile(dir.filePath("stations.csv"), QString::fromUtf8("Radio Zürich;http://zh/\n").toUtf8()));
        _settings.setValue("SenderFile", dir.filePath("stations.csv"));
        QTextCodec* locale = QTextCodec::codecForLocale();
        // Read in this codec, the two UTF-8 bytes of the "ü" would come out as two separate
        // characters and the title would not match.
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
        const QList<OxUrl> entries = _ringer->fallbackChain(OxUrl("Z;http://z/", 20), true);
        // The codec holds for the whole process. It is put back before the compare, since a
        // failing compare would return and leave it changed for later tests.
        QTextCodec::setCodecForLocale(locale);
        // Entry 0 is Z, the current one, so the first station is entry 1. value() gives an empty
        // entry if the chain is too short, where at() would assert.
        QCOMPARE(entries.value(1).title, QString::fromUtf8("Radio Zürich"));
    }

    void unusableSources_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("vanished file and folder") << "vanished";
        QTest::addRow("a named pipe with no writer") << "pipe";
        QTest::addRow("an endless device") << "device";
    }

    // A station file or songs folder that is gone, or no plain file, still leaves something to
    // ring, and at once.
    void unusableSources()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString stations = QStringLiteral("/no/such/stations.csv");
        if (kind == "pipe") {
            stations = dir.filePath("stations.csv");
            // Opening a pipe for reading normally blocks until someone opens it for writing, which
            // nobody does here: a ringer that simply opened the file would hang.
            QCOMPARE(::mkfifo(QFile::encodeName(stations).constData(), 0600), 0);
        } else if (kind == "device") {
            // This device never reports an end and never yields a line break, so reading it whole
            // or by the line would not finish.
            stations = QStringLiteral("/dev/zero");
        }
        _settings.setValue("SenderFile", stations);
        _settings.setValue("SongsPath", "/no/such/folder");
        const QList<OxUrl> entries = _ringer->fallbackChain(OxUrl("Z;http://z/", 20), true);
        // The current entry, a full set of stations although the file gave none, and the tone. The
        // missing folder adds no song.
        QCOMPARE(entries.size(), 1 + OxAlarmRinger::FallbackStations + 1);
        QCOMPARE(entries.last().title, QStringLiteral("Alarm tone"));
    }

    // The tone is a valid PCM WAV with sound in it, written where the player can open it.
    void toneIsAPlayableWav()
    {
        const QByteArray wav = OxAlarmRinger::toneWav();
        QDataStream in(wav);
        // WAV numbers are little-endian, while QDataStream reads big-endian unless told otherwise.
        in.setByteOrder(QDataStream::LittleEndian);
        char riff[4], wave[8], data[4];
        quint32 riffSize, fmtSize, rate, byteRate, dataSize;
        quint16 format, channels, align, bits;
        // The reads follow the header field by field, 44 bytes in all, and leave the stream at the
        // first sample for the loop below.
        in.readRawData(riff, 4);
        in >> riffSize;
        in.readRawData(wave, 8);
        in >> fmtSize >> format >> channels >> rate >> byteRate >> align >> bits;
        in.readRawData(data, 4);
        in >> dataSize;
        QCOMPARE(QByteArray(riff, 4), QByteArray("RIFF"));
        QCOMPARE(QByteArray(wave, 8), QByteArray("WAVEfmt "));
        // The RIFF size leaves out its own eight bytes, the tag and the size field. The data size
        // further down leaves out the whole 44-byte header.
        QCOMPARE(riffSize, quint32(wav.size() - 8));
        QCOMPARE(format, quint16(1));
        QCOMPARE(byteRate, rate * channels * bits / 8);
        QCOMPARE(dataSize, quint32(wav.size() - 44));
        const double seconds = double(dataSize) / byteRate;
        QVERIFY2(seconds >= 2.0 && seconds <= 8.0, qPrintable(QString::number(seconds)));
        qint16 loudest = 0;
        while (!in.atEnd()) {
            qint16 sample;
            in >> sample;
            loudest = std::max<qint16>(loudest, qAbs(sample));
        }
        // About half of the 32767 a 16-bit sample can reach, so a silent or very faint tone fails.
        QVERIFY(loudest > 16000);

        const OxUrl entry = OxAlarmRinger::toneEntry();
        QCOMPARE(entry.title, QStringLiteral("Alarm tone"));
        QFile file(QUrl(entry.url).toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), wav);
    }

    void preflight_data()
    {
        // An index into the list of addresses in preflight(). The rows cannot hold the addresses
        // themselves, as the folder and the port exist only once the test runs.
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("passes");
        QTest::addRow("file that exists") << 0 << true;
        QTest::addRow("file that is missing") << 1 << false;
        QTest::addRow("empty file") << 2 << false;
        QTest::addRow("station that accepts the connection") << 3 << true;
        QTest::addRow("station that refuses it") << 4 << false;
        QTest::addRow("host that does not resolve") << 5 << false;
        QTest::addRow("no url at all") << 6 << false;
        QTest::addRow("file as the songs page names it, '#' in its name") << 7 << true;
    }

    void preflight()
    {
        QFETCH(int, source);
        QFETCH(bool, passes);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("song.mp3"), "ID3"));
        QVERIFY(writeFile(dir.filePath("empty.mp3"), ""));
        QVERIFY(writeFile(dir.filePath("Track #1.mp3"), "ID3"));
        QTcpServer station;
        // Nothing here speaks HTTP: the station passes as soon as the connection is made, without
        // sending any sound.
        QVERIFY(station.listen(QHostAddress::LocalHost));
        // The order must match the numbers in preflight_data(). The last address is put together
        // by hand because fromLocalFile() would encode the "#", while parsed as an ordinary URL
        // the bare one starts a fragment and cuts the name short.
        const QStringList urls{QUrl::fromLocalFile(dir.filePath("song.mp3")).toString(),
                               QUrl::fromLocalFile(dir.filePath("gone.mp3")).toString(),
                               QUrl::fromLocalFile(dir.filePath("empty.mp3")).toString(),
                               QString("http://127.0.0.1:%1/stream").arg(station.serverPort()),
                               "http://127.0.0.1:1/stream",
                               "http://no-such-station.invalid/stream",
                               QString(),
                               "file:" + dir.filePath("Track #1.mp3")};
        const QString url = urls.at(source);
        _ringer->preflight(OxUrl("Entry", url));
        QTRY_VERIFY_WITH_TIMEOUT(_ringer->preflightDone(url),
                                 OxAlarmRinger::PreflightTimeoutMilliseconds + 2000);
        QCOMPARE(_ringer->preflightPassed(), passes);
        // A result belongs to the address it was made for, so another one must not be taken as
        // checked.
        QVERIFY(!_ringer->preflightDone(url + "x"));
        QCOMPARE(_ringer->state(), OxAlarmRinger::State::Idle);  // only remembered, nothing plays
    }

    // New settings read with sound bounds; text or absent values fall back to the defaults.
    void settings_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("read");
        QTest::addRow("snooze default") << "AlarmSnoozeMinutes" << QVariant() << 9;
        QTest::addRow("snooze of text") << "AlarmSnoozeMinutes" << QVariant("abc") << 9;
        QTest::addRow("snooze of 0 is a minute") << "AlarmSnoozeMinutes" << QVariant(0) << 1;
        QTest::addRow("auto-stop default") << "AlarmAutoStopMinutes" << QVariant() << 60;
        QTest::addRow("wake level default") << "AlarmWakeVolume" << QVariant() << 20;
        QTest::addRow("target above the mixer's top") << "AlarmTargetVolume" << QVariant(150) << 99;
        QTest::addRow("rise default") << "AlarmRiseSeconds" << QVariant() << 60;
    }

    void settings()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(int, read);
        // An invalid QVariant stands for a key that was never stored, which is how the default
        // rows work.
        if (stored.isValid())
            _settings.setValue(key, stored);
        const QMap<QString, int> values{{"AlarmSnoozeMinutes", _ringer->snoozeMinutes()},
                                        {"AlarmAutoStopMinutes", _ringer->autoStopMinutes()},
                                        {"AlarmWakeVolume", _ringer->wakeVolume()},
                                        {"AlarmTargetVolume", _ringer->targetVolume()},
                                        {"AlarmRiseSeconds", _ringer->riseSeconds()}};
        // A misspelt key would give 0 here, which no row expects, so it cannot pass unnoticed.
        QCOMPARE(values.value(key), read);
    }

    // Snooze, rise and auto-stop are durations: a wall clock set forward or back while they run
    // (a time server, the user) leaves each as long as it was set.
    void durationsIgnoreClockJumps_data()
    {
        QTest::addColumn<bool>("snoozed");
        QTest::addColumn<qint64>("jumpMs");
        // 64 bits wide because 180 days come to 15,552,000,000 ms, more than an int holds.
        const qint64 minute = 60000;
        // The jumps forward are longer than the duration they test, 10 minutes against a snooze of
        // 9 and 61 against an auto-stop of 60. A ringer that went by the wall clock would act at
        // once.
        QTest::addRow("snoozed, clock 10 min forward") << true << 10 * minute;
        QTest::addRow("snoozed, clock 10 min back") << true << -10 * minute;
        QTest::addRow("snoozed, clock a day forward") << true << 24 * 60 * minute;
        QTest::addRow("ringing, clock 61 min forward") << false << 61 * minute;
        QTest::addRow("ringing, clock 10 min back") << false << -10 * minute;
        QTest::addRow("ringing, clock months back") << false << -180 * 24 * 60 * minute;
    }

    void durationsIgnoreClockJumps()
    {
        QFETCH(bool, snoozed);
        QFETCH(qint64, jumpMs);
        QSignalSpy silenced(_ringer.get(), &OxAlarmRinger::silenced);
        QSignalSpy volumes(_ringer.get(), &OxAlarmRinger::volumeRequested);
        const qint64 ringAt = s_mono;
        _ringer->ring(OxUrl("Tone", OxAlarmRinger::toneEntry().url));
        // Ordinary time: both clocks move together. Only the jump below moves the wall clock
        // alone.
        const auto pass = [](qint64 ms) {
            s_mono += ms;
            s_wall = s_wall.addMSecs(ms);
        };
        pass(20000);
        _ringer->onTick();
        if (snoozed) {
            _ringer->snooze();
            QCOMPARE(silenced.count(), 1);
        }
        const qint64 from = snoozed ? s_mono : ringAt;  // the auto-stop counts from the ring
        // With the defaults, 540,000 ms for the snooze and 3,600,000 ms for the auto-stop.
        const qint64 span = (snoozed ? _ringer->snoozeMinutes() : _ringer->autoStopMinutes()) * 60000LL;
        const OxAlarmRinger::State running = _ringer->state();

        s_wall = s_wall.addMSecs(jumpMs);
        pass(1000);
        _ringer->onTick();
        QCOMPARE(_ringer->state(), running);
        if (snoozed) {
            // The time shown to the user is a wall time, so it has to follow the jump: the new
            // wall time plus what is left, here 539,000 ms.
            QCOMPARE(_ringer->snoozedUntil(), s_wall.addMSecs(from + span - s_mono));
        } else {
            // In whole numbers 40 * 21 / 60 is 14, so the volume is 34: the rise has gone on
            // through the jump.
            QCOMPARE(volumes.last().at(0).toInt(), 20 + 40 * 21 / 60);  // 21 s of the minute's rise
            // Moves on to exactly 30 s after the ring began, half of the rise, where the volume is
            // 20 + 20.
            pass(ringAt + 30000 - s_mono);
            _ringer->onTick();
            QCOMPARE(volumes.last().at(0).toInt(), 40);
            QVERIFY(_ringer->isRising());
        }

        // One millisecond short of the end nothing may change yet. The single millisecond after it
        // must bring the change, which pins the length exactly.
        pass(from + span - 1 - s_mono);
        _ringer->onTick();
        QCOMPARE(_ringer->state(), running);
        pass(1);
        _ringer->onTick();
        QCOMPARE(_ringer->state(), snoozed ? OxAlarmRinger::State::Ringing : OxAlarmRinger::State::Idle);
        // When snoozed, the one signal came from snooze() and ringing again adds none. When
        // ringing, it came from the auto-stop.
        QCOMPARE(silenced.count(), 1);
    }

private:
    // Declared first and so destroyed last: the player and the ringer both hold its address.
    QSettings _settings;
    std::unique_ptr<OxPlayerControl> _player;
    std::unique_ptr<OxAlarmRinger> _ringer;
};

TONVIK_TEST_MAIN(TestOxAlarmRinger)
#include "tst_oxalarmringer.moc"
