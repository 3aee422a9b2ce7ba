#include "pages/oxplayercontrol.h"

#include "app/oxsystem.h"
#include "support/audiofixtures.h"
#include "support/httpstreamserver.h"
#include "support/testmain.h"
#include "widgets/oxspectrumwidget.h"

#include <QFile>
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
    void failureReportsStoppedOnce_data();
    void failureReportsStoppedOnce();
    void radioStreamPlaysUntilServerDrops();
    void startWatchLeavesWorkingPlayerAlone_data();
    void startWatchLeavesWorkingPlayerAlone();

private:
    void playAndWait(const QString& url);
    QString fileUrl(const QString& name) const
    {
        return QUrl::fromLocalFile(_media.filePath(name)).toString();
    }

    QTemporaryDir _media;
    QByteArray _toneMp3;
    QSettings _settings;
    QList<QByteArray> _commands;
    std::unique_ptr<OxPlayerControl> _page;
    std::unique_ptr<QSignalSpy> _states;
    OxSpectrumWidget* _spectrum = nullptr;
};

void TestOxPlayerControl::initTestCase()
{
    qRegisterMetaType<QMediaPlayer::State>("QMediaPlayer::State");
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
    _commands.clear();
    OxSystem::setShellRunner([this](const QByteArray& line) {
        _commands << line;
        return 0;
    });
    _page = std::make_unique<OxPlayerControl>(nullptr, &_settings);
    _states = std::make_unique<QSignalSpy>(_page.get(), &OxPlayerControl::stateChanged);
    _spectrum = _page->findChild<OxSpectrumWidget*>("_spectrumWidget");
    QVERIFY(_spectrum);
}

void TestOxPlayerControl::cleanup()
{
    _states.reset();
    _page.reset();  // also while playing: the worker thread must end cleanly
    OxSystem::setShellRunner({});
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
    QCOMPARE(label->text(), QString(27, ' ') + "Paused");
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
    QTest::addRow("single digits without padding") << QList<int>{1, 7, 100} << QList<int>{1, 7, 99};
}

void TestOxPlayerControl::volumeCommands()
{
    QFETCH(QList<int>, levels);
    QFETCH(QList<int>, commanded);
    for (int level : levels)
        _page->onDialDeltaChanged(level);
    QList<QByteArray> expected;
    for (int level : commanded)
        expected << "/usr/bin/amixer -q sset 'Master' " + QByteArray::number(level) + "% ";
    QCOMPARE(_commands, expected);
    QCOMPARE(_page->value(), std::clamp(levels.last(), 0, 99));
}

void TestOxPlayerControl::pauseLabelWithoutPlayback()
{
    auto* label = _page->findChild<QLabel*>("_pauseLabel");
    _spectrum->onValueListChanged(OxValVec(16, 0.5f));
    _page->togglePlaying(false);  // nothing plays, the label shows all the same
    QVERIFY(label->isVisibleTo(_page.get()));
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
    grab.save("/tmp/tonvik-player-tone.png");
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
    PaintWatcher watcher(_spectrum);
    playAndWait(fileUrl("silence.wav"));
    const int before = watcher.paints;
    // Every spectrum repaints the bars; a second of them, all dark.
    QTRY_VERIFY_WITH_TIMEOUT(watcher.paints >= before + 20, 20000);
    QCOMPARE(watcher.largest, 0.0f);
}

void TestOxPlayerControl::failureReportsStoppedOnce_data()
{
    QTest::addColumn<int>("source");
    QTest::addRow("missing file: no state change from the player") << 0;
    QTest::addRow("404 from the station") << 1;
    QTest::addRow("connection refused") << 2;
    QTest::addRow("file that is no audio") << 3;
    QTest::addRow("empty url") << 4;
}

// Whatever the failure, the window hears exactly one stopped state for the play command.
void TestOxPlayerControl::failureReportsStoppedOnce()
{
    QFETCH(int, source);
    HttpStreamServer server(_toneMp3);
    QVERIFY(server.listen());
    server.setNotFound(true);
    if (source == 0)
        _page->setUrl(fileUrl("no such file.mp3"));
    else if (source == 1)
        _page->setUrl(server.url().toString());
    else if (source == 2)
        _page->setUrl("http://127.0.0.1:1/stream.mp3");
    else if (source == 3)
        _page->setUrl(fileUrl("garbage.mp3"));
    else
        _page->setUrl(QString());
    _page->togglePlaying(true);
    QTRY_VERIFY_WITH_TIMEOUT(statesOf(*_states).contains(QMediaPlayer::StoppedState), 30000);

    // A later play must follow the one stop directly: no second stop is still on its way.
    _states->clear();
    playAndWait(fileUrl("silence.wav"));
    QCOMPARE(statesOf(*_states), QList<QMediaPlayer::State>{QMediaPlayer::PlayingState});
}

void TestOxPlayerControl::radioStreamPlaysUntilServerDrops()
{
    HttpStreamServer server(_toneMp3);
    QVERIFY(server.listen());
    playAndWait(server.url().toString());
    QTRY_VERIFY_WITH_TIMEOUT(_spectrum->values().at(1) > 0.3f, 20000);
    // A start that got stuck is reopened out of the window's sight: one playing state, one stream.
    QCOMPARE(statesOf(*_states), QList<QMediaPlayer::State>{QMediaPlayer::PlayingState});
    QTRY_COMPARE(server.openStreams(), 1);

    _states->clear();
    server.dropConnections();
    QTRY_COMPARE_WITH_TIMEOUT(statesOf(*_states), QList<QMediaPlayer::State>{QMediaPlayer::StoppedState},
                              30000);
    _page->onSpectrumReady(OxValVec(2048, 0.0f));  // a late spectrum after the end is dropped
    QVERIFY(_spectrum->values().at(1) > 0.3f);
}

void TestOxPlayerControl::startWatchLeavesWorkingPlayerAlone_data()
{
    QTest::addColumn<bool>("pause");
    QTest::addRow("stream with audio flowing") << false;
    QTest::addRow("paused stream") << true;
}

// The watch that reopens a start stuck without audio must not touch a stream that plays or waits
// paused: a reopen would ask the station again and show the window a stop.
void TestOxPlayerControl::startWatchLeavesWorkingPlayerAlone()
{
    QFETCH(bool, pause);
    auto* watch = _page->findChild<QTimer*>("_startWatch");
    QVERIFY(watch);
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
    QVERIFY(QMetaObject::invokeMethod(watch, "timeout"));
    QCoreApplication::processEvents();
    QCOMPARE(statesOf(*_states), before);
    QCOMPARE(server.requestCount(), requests);
}

TONVIK_TEST_MAIN(TestOxPlayerControl)
#include "tst_oxplayercontrol.moc"
