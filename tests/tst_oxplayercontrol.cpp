#include "pages/oxplayercontrol.h"

#include "support/audiofixtures.h"
#include "support/httpstreamserver.h"
#include "support/shellrecorder.h"
#include "support/testmain.h"
#include "widgets/oxspectrumwidget.h"

#include <QAudioBuffer>
#include <QAudioFormat>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {
// Counts the spectrum display's repaints while the page is shown and keeps the largest bar value
// any of them showed.
class PaintWatcher : public QObject
{
public:
    explicit PaintWatcher(OxSpectrumWidget* spectrum) : _spectrum(spectrum)
    {
        spectrum->installEventFilter(this);
    }
    int paints = 0;
    float largest = 0.0f;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (float v : _spectrum->values())
                largest = std::max(largest, v);
        }
        return false;
    }

private:
    OxSpectrumWidget* _spectrum;
};

// Whether this process holds the file open, as an unmount of its stick would find.
bool heldOpen(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
            return true;
    return false;
}

QList<QMediaPlayer::State> statesOf(const QSignalSpy& spy)
{
    QList<QMediaPlayer::State> states;
    for (const QList<QVariant>& args : spy)
        states << args.at(0).value<QMediaPlayer::State>();
    return states;
}
}  // namespace

class TestOxPlayerControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void volumeCommands_data();
    void volumeCommands();
    void pauseLabelWithoutPlayback();
    void spectrumAveraging_data();
    void spectrumAveraging();
    void spectraIgnoredUnlessPlaying();
    void toneLightsItsBar();
    void silenceLightsNothing();
    void probedBufferAnalysedOnTheCalculatorsThread();
    void failureReportsStoppedOnce_data();
    void failureReportsStoppedOnce();
    void silentFirstStartSaysSoAndGivesUp();
    void nothingOpenedBeforePlay();
    void playAfterAnEndOpensAfresh_data();
    void playAfterAnEndOpensAfresh();
    void dropMidPlayReconnects();
    void stallNoticedAndRecovered();
    void stopDuringReconnectEndsIt();
    void healthyPlaybackNeverReopened_data();
    void healthyPlaybackNeverReopened();
    void streamTitlesShownAndCleared();
    void fileLetGo_data();
    void fileLetGo();

private:
    void playAndWait(const QString& url);
    QString fileUrl(const QString& name) const
    {
        return QUrl::fromLocalFile(_media.filePath(name)).toString();
    }

    QTemporaryDir _media;
    QByteArray _toneMp3;
    QSettings _settings;
    std::unique_ptr<ShellRecorder> _shell;
    std::unique_ptr<OxPlayerControl> _page;
    std::unique_ptr<QSignalSpy> _states;
    std::unique_ptr<QSignalSpy> _confirmed;
    std::unique_ptr<QSignalSpy> _failed;
    OxSpectrumWidget* _spectrum = nullptr;
};

void TestOxPlayerControl::initTestCase()
{
    qRegisterMetaType<QMediaPlayer::State>("QMediaPlayer::State");
    QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/valleygrrrlnf.regular.ttf")) >= 0);
    QVERIFY(_media.isValid());
    QVERIFY(AudioFixtures::writeWav(_media.filePath("tone.wav"), 1000.0, 8.0));
    QVERIFY(AudioFixtures::writeWav(_media.filePath("silence.wav"), 0.0, 8.0));
    QFile garbage(_media.filePath("garbage.mp3"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(20000, 'x'));
    garbage.close();
    const QString failure =
        AudioFixtures::encodeMp3(_media.filePath("tone.wav"), _media.filePath("tone.mp3"), &_toneMp3);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestOxPlayerControl::init()
{
    _shell = std::make_unique<ShellRecorder>();
    _page = std::make_unique<OxPlayerControl>(nullptr, &_settings);
    _states = std::make_unique<QSignalSpy>(_page.get(), &OxPlayerControl::stateChanged);
    _confirmed = std::make_unique<QSignalSpy>(_page.get(), &OxPlayerControl::soundConfirmed);
    _failed = std::make_unique<QSignalSpy>(_page.get(), &OxPlayerControl::soundFailed);
    _spectrum = _page->findChild<OxSpectrumWidget*>("_spectrumWidget");
    QVERIFY(_spectrum);
}

void TestOxPlayerControl::cleanup()
{
    _states.reset();
    _confirmed.reset();
    _failed.reset();
    _page.reset();  // also while playing: the worker thread must end cleanly
    _shell.reset();
}

void TestOxPlayerControl::playAndWait(const QString& url)
{
    _page->setUrl(url);
    _page->startPlaying();
    QTRY_VERIFY_WITH_TIMEOUT(statesOf(*_states).contains(QMediaPlayer::PlayingState), 20000);
}

void TestOxPlayerControl::form()
{
    QCOMPARE(_page->objectName(), QString("OxPlayerControl"));
    QCOMPARE(_page->size(), QSize(800, 255));
    QVERIFY(!_page->acceptDial());
    QCOMPARE(_page->value(), 0);
    QCOMPARE(_spectrum->geometry(), QRect(0, 0, 800, 255));
    QCOMPARE(_spectrum->numBars(), 16);
    auto* label = _page->findChild<QLabel*>("_pauseLabel");
    QVERIFY(label);
    QCOMPARE(label->parentWidget(), _spectrum);  // drawn over the bars
    QCOMPARE(label->geometry(), QRect(150, 90, 501, 91));
    QCOMPARE(label->text(), QStringLiteral("Paused"));
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    QVERIFY(!label->isEnabled());
    QVERIFY(!label->isVisibleTo(_page.get()));
}

void TestOxPlayerControl::volumeCommands_data()
{
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<QList<int>>("commanded");
    QTest::addRow("first level 0 runs nothing") << QList<int>{0} << QList<int>{};
    QTest::addRow("40 runs once, the same level again runs nothing") << QList<int>{40, 40} << QList<int>{40};
    QTest::addRow("150 at 99 runs 99 again") << QList<int>{99, 150} << QList<int>{99, 99};
    QTest::addRow("-5 sets 0") << QList<int>{10, -5} << QList<int>{10, 0};
    QTest::addRow("single digits without padding") << QList<int>{1, 5} << QList<int>{1, 5};
    QTest::addRow("while 1 runs, 7 gives way to 99") << QList<int>{1, 7, 100} << QList<int>{1, 99};
}

void TestOxPlayerControl::volumeCommands()
{
    QFETCH(QList<int>, levels);
    QFETCH(QList<int>, commanded);
    // The first line runs, held in the shell, while the others come: they wait as one, the latest.
    // Were the shell run on this thread, the hold would never end.
    _shell->setHeld(true);
    for (int level : levels)
        _page->onDialDeltaChanged(level);
    QCOMPARE(_page->value(), std::clamp(levels.last(), 0, 99));
    _shell->setHeld(false);
    _page.reset();  // runs what still waits
    QList<QByteArray> expected;
    for (int level : commanded)
        expected << "/usr/bin/amixer -q sset 'Master' " + QByteArray::number(level) + "% ";
    QCOMPARE(_shell->lines(), expected);
}

void TestOxPlayerControl::pauseLabelWithoutPlayback()
{
    auto* label = _page->findChild<QLabel*>("_pauseLabel");
    _spectrum->onValueListChanged(OxValVec(16, 0.5f));
    _page->togglePlaying(false);  // nothing plays, the label shows all the same
    QVERIFY(label->isVisibleTo(_page.get()));

    // The word stands in the middle of its box, in our font: its light text between the borders.
    const QImage image = label->grab().toImage();
    int left = image.width();
    int right = -1;
    for (int y = 5; y < image.height() - 5; ++y)
        for (int x = 5; x < image.width() - 5; ++x)
            if (qGray(image.pixel(x, y)) > 120) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    QVERIFY(right - left > 60);
    QVERIFY2(qAbs(left - (image.width() - 1 - right)) <= 2,
             qPrintable(QStringLiteral("ink from x %1 to %2 of %3").arg(left).arg(right).arg(image.width())));
    _page->stopPlaying();
    QVERIFY(!label->isVisibleTo(_page.get()));
    QCOMPARE(_spectrum->values(), OxValVec(16, 0.0f));
}

void TestOxPlayerControl::spectrumAveraging_data()
{
    QTest::addColumn<OxValVec>("spectrum");
    QTest::addColumn<OxValVec>("bars");

    // Bar k gets the mean of values 64k .. 64k + 63; the upper half is never shown.
    OxValVec full(2048, 1.0f);
    OxValVec fullBars(16);
    for (int k = 0; k < 16; ++k) {
        for (int i = 0; i < 64; ++i)
            full[64 * k + i] = (i % 2 == 0) ? k / 16.0f : 0.0f;
        fullBars[k] = k / 32.0f;
    }
    QTest::addRow("2048 values: 64 per bar from the lower half") << full << fullBars;

    OxValVec few{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
    OxValVec fewBars(16, 0.0f);
    for (int k = 0; k < 4; ++k)
        fewBars[k] = few.at(k);
    QTest::addRow("10 values: fewer than bars, one each, no division by zero") << few << fewBars;

    OxValVec hundred(100, 0.0f);
    for (int i = 0; i < 50; ++i)
        hundred[i] = i < 48 ? 0.3f : 1.0f;  // 50 used, 3 per bar: the last 2 are left out
    QTest::addRow("100 values: remainder left out") << hundred << OxValVec(16, 0.3f);
    QTest::addRow("empty spectrum: all bars 0") << OxValVec{} << OxValVec(16, 0.0f);
}

void TestOxPlayerControl::spectrumAveraging()
{
    QFETCH(OxValVec, spectrum);
    QFETCH(OxValVec, bars);
    playAndWait(fileUrl("silence.wav"));
    _page->onSpectrumReady(spectrum);
    const OxValVec shown = _spectrum->values();
    QCOMPARE(shown.size(), 16);
    for (int k = 0; k < 16; ++k)
        QVERIFY2(qAbs(shown.at(k) - bars.at(k)) < 1e-6f,
                 qPrintable(QString("bar %1: %2").arg(k).arg(shown.at(k))));
}

void TestOxPlayerControl::spectraIgnoredUnlessPlaying()
{
    _page->onSpectrumReady(OxValVec(2048, 1.0f));
    QCOMPARE(_spectrum->values(), OxValVec(16, 0.0f));

    playAndWait(fileUrl("silence.wav"));
    _page->togglePlaying(false);
    QTRY_COMPARE_WITH_TIMEOUT(statesOf(*_states).last(), QMediaPlayer::PausedState, 20000);
    QVERIFY(_page->findChild<QLabel*>("_pauseLabel")->isVisibleTo(_page.get()));
    _page->onSpectrumReady(OxValVec(2048, 1.0f));  // late spectra leave the frozen bars alone
    QCOMPARE(_spectrum->values(), OxValVec(16, 0.0f));
}

void TestOxPlayerControl::toneLightsItsBar()
{
    _page->show();
    playAndWait(fileUrl("tone.wav"));
    // 1 kHz lies in bin 93 at 44.1 kHz, so in bar 1 (bins 64 to 127).
    QTRY_VERIFY_WITH_TIMEOUT(_spectrum->values().at(1) > 0.3f, 20000);
    QTRY_COMPARE(_confirmed->count(), 1);
    QTest::qWait(200);
    QCOMPARE(_confirmed->count(), 1);  // once for the opening, not per buffer
    const OxValVec bars = _spectrum->values();
    for (int k = 0; k < 16; ++k) {
        if (k == 1)
            continue;
        // The zero padding of short decoder buffers spreads some energy into the neighbours.
        QVERIFY2(bars.at(1) > 1.4f * bars.at(k), qPrintable(QString("bar %1: %2").arg(k).arg(bars.at(k))));
        if (k >= 4)
            QVERIFY2(bars.at(k) < 0.05f, qPrintable(QString("bar %1: %2").arg(k).arg(bars.at(k))));
    }
    const QImage grab = _page->grab().toImage();
    TonvikTest::saveImageIfAsked(grab, "player-tone.png");
    // Bar 1's stack: its top block the brightest colour, nothing above it, and bar 10 dark.
    const int lit = int(std::lround(255.0f * bars.at(1))) / 15;
    QVERIFY(lit >= 5);
    const QColor background = grab.pixelColor(10 * 50 + 20, 250);
    QCOMPARE(grab.pixelColor(50 + 20, 255 - lit * 15 + 5), QColor("#EFF821"));
    QCOMPARE(grab.pixelColor(50 + 20, 255 - (lit + 1) * 15 + 5), background);
    QVERIFY(grab.pixelColor(50 + 20, 250) != background);
}

void TestOxPlayerControl::silenceLightsNothing()
{
    _page->show();
    QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
    PaintWatcher watcher(_spectrum);
    playAndWait(fileUrl("silence.wav"));
    const int before = watcher.paints;
    // To the end of the file: every buffer analysed, no block lit, so no bar repainted.
    QTRY_VERIFY_WITH_TIMEOUT(statesOf(*_states).endsWith(QMediaPlayer::StoppedState), 30000);
    QCOMPARE(watcher.largest, 0.0f);
    QCOMPARE(watcher.paints, before);
    QCOMPARE(_confirmed->count(), 0);  // buffers came, sound did not
}

// A buffer handed to the page is analysed on the calculator's own thread, never on the caller's,
// where it would race the worker over the same work storage: its spectrum comes back queued, so
// the bars of the tone playing are still lit when the call returns.
void TestOxPlayerControl::probedBufferAnalysedOnTheCalculatorsThread()
{
    playAndWait(fileUrl("tone.wav"));
    QTRY_VERIFY_WITH_TIMEOUT(_spectrum->values().at(1) > 0.3f, 20000);
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    _page->onAudioProbed(QAudioBuffer(QByteArray(2 * OxFFTCalc::FFTSize, '\0'), format));  // silence
    QVERIFY(_spectrum->values().at(1) > 0.3f);
}

void TestOxPlayerControl::failureReportsStoppedOnce_data()
{
    QTest::addColumn<int>("source");
    QTest::addRow("missing file: no state change from the player") << 0;
    QTest::addRow("404 from the station") << 1;
    QTest::addRow("connection refused") << 2;
    QTest::addRow("file that is no audio") << 3;
    QTest::addRow("empty url") << 4;
    QTest::addRow("station that closes before any audio") << 5;
}

// Whatever the failure at the first start, the window hears exactly one stopped state for the play
// command, and the station is not asked again.
void TestOxPlayerControl::failureReportsStoppedOnce()
{
    QFETCH(int, source);
    HttpStreamServer server(_toneMp3);
    QVERIFY(server.listen());
    server.setNotFound(source == 1);
    server.setCloseAtOnce(source == 5);
    if (source == 0)
        _page->setUrl(fileUrl("no such file.mp3"));
    else if (source == 1 || source == 5)
        _page->setUrl(server.url().toString());
    else if (source == 2)
        _page->setUrl("http://127.0.0.1:1/stream.mp3");
    else if (source == 3)
        _page->setUrl(fileUrl("garbage.mp3"));
    else
        _page->setUrl(QString());
    _page->togglePlaying(true);
    QTRY_VERIFY_WITH_TIMEOUT(statesOf(*_states).contains(QMediaPlayer::StoppedState), 30000);
    QCOMPARE(_failed->count(), 1);
    QVERIFY(!_page->isReconnecting());
    QTest::qWait(1500);  // longer than the first pause of a reconnect
    QVERIFY(server.requestCount() <= 1);

    // A later play must follow the one stop directly: no second stop is still on its way.
    _states->clear();
    playAndWait(fileUrl("silence.wav"));
    QCOMPARE(statesOf(*_states), QList<QMediaPlayer::State>{QMediaPlayer::PlayingState});
    QCOMPARE(_failed->count(), 1);
}

// A station that takes the request and never answers: GStreamer would show it playing for half a
// minute. The page says so within the silence bound and gives up as for a wrong address.
void TestOxPlayerControl::silentFirstStartSaysSoAndGivesUp()
{
    HttpStreamServer server(_toneMp3);
    QVERIFY(server.listen());
    server.setStalled(true);
    QElapsedTimer since;
    since.start();
    playAndWait(server.url().toString());
    QTRY_COMPARE_WITH_TIMEOUT(_page->note(), QString("connecting…"), 10000);
    QVERIFY(since.elapsed() >= OxPlayWatch::SilenceMilliseconds);
    QTRY_COMPARE_WITH_TIMEOUT(statesOf(*_states).last(), QMediaPlayer::StoppedState, 20000);
    QVERIFY(since.elapsed() < OxPlayWatch::StartMilliseconds + 2000);
    QCOMPARE(statesOf(*_states),
             (QList<QMediaPlayer::State>{QMediaPlayer::PlayingState, QMediaPlayer::StoppedState}));
    QCOMPARE(_failed->count(), 1);
    QCOMPARE(_page->note(), QString());
    QCOMPARE(server.requestCount(), 1);  // a first start is not retried
}

void TestOxPlayerControl::nothingOpenedBeforePlay()
{
    HttpStreamServer server(_toneMp3);
    QVERIFY(server.listen());
    _page->setUrl(server.url().toString());
    QTest::qWait(1000);
    QCOMPARE(server.requestCount(), 0);
    QVERIFY(_states->isEmpty());
    playAndWait(server.url().toString());
    QTRY_COMPARE(server.requestCount(), 1);
}

void TestOxPlayerControl::playAfterAnEndOpensAfresh_data()
{
    QTest::addColumn<int>("end");
    QTest::addRow("file played to its end") << 0;
    QTest::addRow("station closed before any audio") << 1;
    QTest::addRow("station answered 404") << 2;
    QTest::addRow("station stopped by the user") << 3;
}

// Play after whatever ended before plays again: the station sees a new request, a file its start.
void TestOxPlayerControl::playAfterAnEndOpensAfresh()
{
    QFETCH(int, end);
    HttpStreamServer server(_toneMp3);
    QVERIFY(server.listen());
    server.setCloseAtOnce(end == 1);
    server.setNotFound(end == 2);
    QTemporaryDir dir;
    const QString shortTone = dir.filePath("short.wav");
    QVERIFY(AudioFixtures::writeWav(shortTone, 1000.0, 1.0));
    const QString url = end == 0 ? QUrl::fromLocalFile(shortTone).toString() : server.url().toString();
    _page->setUrl(url);
    _page->startPlaying();
    if (end == 3) {
        QTRY_VERIFY_WITH_TIMEOUT(_spectrum->values().at(1) > 0.3f, 20000);
        _page->stopPlaying();
    }
    QTRY_COMPARE_WITH_TIMEOUT(statesOf(*_states).last(), QMediaPlayer::StoppedState, 30000);
    const int requests = server.requestCount();
    server.setCloseAtOnce(false);
    server.setNotFound(false);

    _states->clear();
    _confirmed->clear();
    _page->startPlaying();  // the same entry, no new url
    QTRY_COMPARE_WITH_TIMEOUT(_confirmed->count(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(_spectrum->values().at(1) > 0.3f, 20000);
    QCOMPARE(statesOf(*_states), QList<QMediaPlayer::State>{QMediaPlayer::PlayingState});
    if (end != 0)  // more than one if this start got stuck and was reopened
        QTRY_VERIFY(server.requestCount() > requests);
}

// The window keeps seeing one playing state while the page gets the station back.
void TestOxPlayerControl::dropMidPlayReconnects()
{
    _page->show();
    HttpStreamServer server(_toneMp3);
    QVERIFY(server.listen());
    playAndWait(server.url().toString());
    QTRY_VERIFY_WITH_TIMEOUT(_spectrum->values().at(1) > 0.3f, 20000);
    const int requests = server.requestCount();

    server.dropConnections();
    QTRY_VERIFY_WITH_TIMEOUT(_page->isReconnecting(), 15000);
    QCOMPARE(_page->note(), QString("reconnecting…"));
    QCOMPARE(_spectrum->values(), OxValVec(16, 0.0f));  // silence shows, the bars do not freeze
    QTRY_VERIFY_WITH_TIMEOUT(!_page->isReconnecting(), 10000);
    QVERIFY(server.requestCount() > requests);
    QTRY_VERIFY_WITH_TIMEOUT(_spectrum->values().at(1) > 0.3f, 20000);
    QCOMPARE(_page->note(), QString());
    QCOMPARE(statesOf(*_states), QList<QMediaPlayer::State>{QMediaPlayer::PlayingState});
    QCOMPARE(_failed->count(), 0);
}

// A station that stops sending is silence within the bound, not after the back end's half
// minute; while it stays away the page asks again, and plays when it is back.
void TestOxPlayerControl::stallNoticedAndRecovered()
{
    HttpStreamServer server(_toneMp3);
    QVERIFY(server.listen());
    playAndWait(server.url().toString());
    QTRY_VERIFY_WITH_TIMEOUT(_spectrum->values().at(1) > 0.3f, 20000);

    // The silence starts when the player has played what it holds of the stream: at its last
    // spectrum, not at the stall.
    QElapsedTimer sinceSound;
    sinceSound.start();
    OxValVec lastBars = _spectrum->values();
    bool noticed = false;
    qint64 barsDark = -1;  // after the last sound
    const OxValVec dark(16, 0.0f);
    server.setStalled(true);
    QElapsedTimer stall;
    stall.start();
    while (!noticed && stall.elapsed() < 20000) {
        QTest::qWait(20);
        noticed = _page->isReconnecting();
        const OxValVec bars = _spectrum->values();
        if (noticed)
            break;
        if (bars == dark && barsDark < 0) {
            barsDark = sinceSound.elapsed();
        } else if (bars != dark && bars != lastBars) {
            lastBars = bars;
            sinceSound.start();
            barsDark = -1;
        }
    }
    QVERIFY(noticed);
    // The watch looks twice a second.
    QVERIFY2(sinceSound.elapsed() < OxPlayWatch::SilenceMilliseconds + 1000,
             qPrintable(QString::number(sinceSound.elapsed())));
    // The bars fell dark well before: they do not freeze on the last sound.
    QVERIFY2(barsDark >= 0 && barsDark < 2000, qPrintable(QString::number(barsDark)));
    QCOMPARE(_spectrum->values(), OxValVec(16, 0.0f));
    const int requests = server.requestCount();
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount() > requests, 5000);  // asked again, unanswered
    QVERIFY(_page->isReconnecting());

    server.setStalled(false);
    QTRY_VERIFY_WITH_TIMEOUT(!_page->isReconnecting(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(_spectrum->values().at(1) > 0.3f, 20000);
    QCOMPARE(statesOf(*_states), QList<QMediaPlayer::State>{QMediaPlayer::PlayingState});
}

void TestOxPlayerControl::stopDuringReconnectEndsIt()
{
    HttpStreamServer server(_toneMp3);
    QVERIFY(server.listen());
    playAndWait(server.url().toString());
    QTRY_VERIFY_WITH_TIMEOUT(_spectrum->values().at(1) > 0.3f, 20000);
    server.setStalled(true);
    server.dropConnections();
    QTRY_VERIFY_WITH_TIMEOUT(_page->isReconnecting(), 15000);

    _page->stopPlaying();  // nothing is open while the pause runs: the stop is still reported
    QCOMPARE(statesOf(*_states),
             (QList<QMediaPlayer::State>{QMediaPlayer::PlayingState, QMediaPlayer::StoppedState}));
    QVERIFY(!_page->isReconnecting());
    QCOMPARE(_page->note(), QString());
    const int requests = server.requestCount();
    server.setStalled(false);
    QTest::qWait(2500);  // past the longest pause the reconnect could have reached
    QCOMPARE(server.requestCount(), requests);
    QCOMPARE(server.openStreams(), 0);
    QCOMPARE(_states->count(), 2);
}

void TestOxPlayerControl::healthyPlaybackNeverReopened_data()
{
    QTest::addColumn<bool>("pause");
    QTest::addRow("stream with audio flowing") << false;
    QTest::addRow("paused stream") << true;
}

// The watch must leave a stream that plays, or waits paused, alone: a reopen would ask the station
// again. The wait is longer than both the stuck and the silence bound after the start settled.
void TestOxPlayerControl::healthyPlaybackNeverReopened()
{
    QFETCH(bool, pause);
    HttpStreamServer server(_toneMp3);
    QVERIFY(server.listen());
    playAndWait(server.url().toString());
    QTRY_VERIFY_WITH_TIMEOUT(_spectrum->values().at(1) > 0.3f, 20000);
    if (pause) {
        _page->togglePlaying(false);
        QTRY_COMPARE_WITH_TIMEOUT(statesOf(*_states).last(), QMediaPlayer::PausedState, 20000);
    }
    const QList<QMediaPlayer::State> before = statesOf(*_states);
    const int requests = server.requestCount();  // more than one if this start got stuck
    QTest::qWait(OxPlayWatch::SilenceMilliseconds + 1500);
    QCOMPARE(server.requestCount(), requests);
    QCOMPARE(statesOf(*_states), before);
    QVERIFY(!_page->isReconnecting());
    if (!pause)
        QVERIFY(_spectrum->values().at(1) > 0.3f);
}

void TestOxPlayerControl::streamTitlesShownAndCleared()
{
    HttpStreamServer server(_toneMp3);
    QVERIFY(server.listen());
    server.setTitle("First Song");
    QSignalSpy notes(_page.get(), &OxPlayerControl::noteChanged);
    playAndWait(server.url().toString());
    QTRY_COMPARE_WITH_TIMEOUT(_page->note(), QString("First Song"), 20000);
    QVERIFY(server.metadataRequests() >= 1);
    server.setTitle("Second Song");
    QTRY_COMPARE_WITH_TIMEOUT(_page->note(), QString("Second Song"), 10000);
    _page->stopPlaying();
    QCOMPARE(_page->note(), QString());
    QCOMPARE(notes.last().at(0).toString(), QString());

    // A file's own tags are no station title.
    playAndWait(fileUrl("tone.mp3"));
    QTest::qWait(500);
    QCOMPARE(_page->note(), QString());
}

void TestOxPlayerControl::fileLetGo_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("played to its end") << "end";
    QTest::addRow("stopped while playing") << "stop";
    QTest::addRow("stopped while paused") << "pause stop";
    QTest::addRow("replaced by another entry") << "replace";
}

// A file the page is done with stays closed, or the stick it is on cannot be unmounted; Play
// plays it again from its start.
void TestOxPlayerControl::fileLetGo()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QString path = dir.filePath("short.wav");
    QVERIFY(AudioFixtures::writeWav(path, 1000.0, 1.5));
    playAndWait(QUrl::fromLocalFile(path).toString());
    QTRY_VERIFY_WITH_TIMEOUT(_spectrum->values().at(1) > 0.3f, 20000);
    QVERIFY(heldOpen(path));
    if (how == "end") {
        QTRY_COMPARE_WITH_TIMEOUT(statesOf(*_states).last(), QMediaPlayer::StoppedState, 20000);
    } else if (how == "replace") {
        _page->setUrl(fileUrl("tone.wav"));
        _page->startPlaying();
        QTRY_VERIFY_WITH_TIMEOUT(heldOpen(_media.filePath("tone.wav")), 20000);
        QCOMPARE(statesOf(*_states), QList<QMediaPlayer::State>{QMediaPlayer::PlayingState});
    } else {
        if (how.startsWith("pause")) {
            _page->pausePlaying();
            QTRY_COMPARE_WITH_TIMEOUT(statesOf(*_states).last(), QMediaPlayer::PausedState, 20000);
        }
        _page->stopPlaying();
        QCOMPARE(statesOf(*_states).last(), QMediaPlayer::StoppedState);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!heldOpen(path), 5000);
    QTest::qWait(300);  // nothing opens it again behind the page's back
    QVERIFY(!heldOpen(path));
    if (how == "replace")
        return;

    _states->clear();
    _confirmed->clear();
    _page->startPlaying();
    QTRY_COMPARE_WITH_TIMEOUT(_confirmed->count(), 1, 20000);
    QCOMPARE(statesOf(*_states), QList<QMediaPlayer::State>{QMediaPlayer::PlayingState});
    QVERIFY(heldOpen(path));
}

TONVIK_TEST_MAIN(TestOxPlayerControl)
#include "tst_oxplayercontrol.moc"
