// The list pages in the window: a station chosen with the dial through the fake daemon plays from
// a stream served by the test; songs touched on the Songs page play, whatever their names hold.

#include "app/tonvik.h"
#include "framework/oxlistcontrol.h"
#include "pages/oxusbcontrol.h"
#include "support/audiofixtures.h"
#include "support/httpstreamserver.h"
#include "support/testmain.h"
#include "support/windowfixture.h"
#include "widgets/oxspectrumwidget.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using OxDialWiring::Left;

namespace {
// Upper limit in milliseconds for waits that depend on the media player. The waiting macros go on
// as soon as their condition holds, so a long limit costs time only when a test fails.
constexpr int MediaTimeout = 30000;
}  // namespace

class TestListJourney : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listPagesInTheMapPlayTheirEntries_data();
    void listPagesInTheMapPlayTheirEntries();
    void stickSignalBringsUpTheUsbPage();
    void stationChosenByDialPlays();
    void songTouchedPlays_data();
    void songTouchedPlays();

private:
    // The window's player page is up and plays what was chosen, its name in white in the title bar.
    void verifyPlaying(const QString& name);

    // Must stay declared before _daemon: members are initialised in declaration order, and the
    // reference below is taken from this object.
    TonvikTest::WindowFixture _window;
    FakePigpiod& _daemon = _window.daemon();
    QTemporaryDir _media;
    // Encoded once in initTestCase; init hands the same bytes to each new server.
    QByteArray _toneMp3;
    // Made anew for each test and data row, so openStreams() counts the connections of that test
    // alone.
    std::unique_ptr<HttpStreamServer> _server;
};

// Prepares the sound once for the whole run: a 1 kHz tone is written as WAV, encoded to MP3 and
// kept both as a file and as bytes. The songs are copies of it, so a station and a song can be
// recognised by the same spectrum bar.
void TestListJourney::initTestCase()
{
    QVERIFY(_media.isValid());
    QVERIFY(QDir(_media.path()).mkdir("songs"));
    QVERIFY(AudioFixtures::writeWav(_media.filePath("tone.wav"), 1000.0, 20.0));
    // The encoder returns an error text that is empty on success, which is why it is tested for
    // emptiness and shown as the failure message.
    const QString failure =
        AudioFixtures::encodeMp3(_media.filePath("tone.wav"), _media.filePath("tone.mp3"), &_toneMp3);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The names hold characters with a meaning in URLs: '#' starts a fragment, '%' an escape and
    // '?' a query. A path parsed as a URL without care would lose its tail.
    for (const char* name : {"Track #1.mp3", "100% Pure.mp3", "Why? Not.mp3"})
        QVERIFY(QFile::copy(_media.filePath("tone.mp3"), _media.filePath("songs/") + name));
}

// Runs before each test and each data row. The station list and the settings are complete before
// the window is made, so pages that read them while being built find them.
void TestListJourney::init()
{
    _server = std::make_unique<HttpStreamServer>(_toneMp3);
    QVERIFY(_server->listen());
    QFile stations(_media.filePath("stations.csv"));
    QVERIFY(stations.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Each line is name, semicolon, address, ended by CR LF. Local Radio stands third, at row 2;
    // stationChosenByDialPlays relies on that position and on the total of four.
    stations.write("Nowhere One;http://127.0.0.1:9/one\r\n"
                   "Nowhere Two;http://127.0.0.1:9/two\r\n"
                   "Local Radio;" +
                   _server->url().toEncoded() +
                   "\r\n"
                   "Nowhere Three;http://127.0.0.1:9/three\r\n");
    // Closing flushes the buffered text to disk; a reader that opened the file earlier could find
    // it empty.
    stations.close();
    QSettings settings;
    settings.setValue("SenderFile", stations.fileName());
    settings.setValue("SongsPath", _media.filePath("songs"));

    _window.make();
}

void TestListJourney::cleanup()
{
    // The window goes before the server its player may still be reading from. The settings are
    // cleared last, so whatever the window stores while closing does not reach the next test.
    _window.reset();
    _server.reset();
    QSettings().clear();
}

// A failed check returns from this helper but not from its caller, so callers look at
// QTest::currentTestFailed() before they go on. Playback starts asynchronously, hence the wait for
// the state first; the title and keys are then compared at once.
void TestListJourney::verifyPlaying(const QString& name)
{
    QTRY_COMPARE_WITH_TIMEOUT(_window.lastState(), QMediaPlayer::PlayingState, MediaTimeout);
    QCOMPARE(_window->currentState(), Tonvik::Player);
    QTRY_VERIFY(_window.player()->isVisible());
    QCOMPARE(_window.title()->text(), name);
    QVERIFY2(_window.title()->styleSheet().contains(QLatin1String("color: white;")),
             qPrintable(_window.title()->styleSheet()));
    QVERIFY(_window.key("_buttonPause")->isVisible());
    QVERIFY(!_window.key("_buttonPlay")->isVisible());
}

void TestListJourney::listPagesInTheMapPlayTheirEntries_data()
{
    QTest::addColumn<Tonvik::PageId>("id");
    QTest::addColumn<QString>("className");
    QTest::addRow("Sender") << Tonvik::Sender << "OxSenderControl";
    QTest::addRow("Songs") << Tonvik::Songs << "OxSongsControl";
    QTest::addRow("USB") << Tonvik::USB << "OxUSBControl";
}

void TestListJourney::listPagesInTheMapPlayTheirEntries()
{
    QFETCH(Tonvik::PageId, id);
    QFETCH(QString, className);
    auto* page = qobject_cast<OxListControl*>(_window->control(id));
    QVERIFY(page);
    QCOMPARE(page->metaObject()->className(), className);
    QCOMPARE(page->parentWidget(), _window.get());

    _window->onChangeState(id);
    QVERIFY(page->acceptDial());
    // Leaves the created entry as the sole row. The test selects nothing itself, so the click
    // below has to settle on that entry.
    page->contentView()->clear();
    page->createItem(QStringLiteral("Chosen"), "file:" + _media.filePath("songs/Track #1.mp3"));
    _window->onLeftButtonClicked();
    QCOMPARE(_window->currentState(), Tonvik::Player);
    QCOMPARE(_window->currentEntry().title, QStringLiteral("Chosen"));
    // The address stays the plain path behind "file:", with space and '#' unescaped.
    QCOMPARE(_window->currentEntry().url, "file:" + _media.filePath("songs/Track #1.mp3"));
    QCOMPARE(_window.title()->text(), QStringLiteral("Chosen"));
}

void TestListJourney::stickSignalBringsUpTheUsbPage()
{
    auto* usb = qobject_cast<OxUSBControl*>(_window->control(Tonvik::USB));
    QVERIFY(usb);
    // Emitted by hand, so no drive is needed. The state is compared without waiting: the page
    // change has to happen inside the emit, while the page may become visible later.
    emit usb->driveMounted(OxUSBControl::PageId);
    QCOMPARE(_window->currentState(), Tonvik::USB);
    QTRY_VERIFY(usb->isVisible());
    QVERIFY(_window.key("_buttonUSB")->isChecked());
    QVERIFY(_window.key("_buttonBack")->isVisible());
}

void TestListJourney::stationChosenByDialPlays()
{
    _window.click("_buttonSender");
    QCOMPARE(_window->currentState(), Tonvik::Sender);
    auto* page = qobject_cast<OxListControl*>(_window->control(Tonvik::Sender));
    QVERIFY(page);
    QTRY_VERIFY(page->isVisible());
    QCOMPARE(page->contentView()->count(), 4);

    _daemon.detent(Left, +1);
    _daemon.detent(Left, +1);
    // Two detents of +1 lead from row 0 to row 2. They come through the fake daemon and not by a
    // direct call, so the row is waited for.
    QTRY_COMPARE(page->currentRow(), 2);
    QCOMPARE(page->contentView()->currentItem()->text(), QStringLiteral("Local Radio"));
    _daemon.pressAndRelease(Left);

    QTRY_COMPARE(_window->currentState(), Tonvik::Player);
    verifyPlaying(QStringLiteral("Local Radio"));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(_window->currentEntry().url, _server->url().toString());
    // The playing state alone does not prove sound. A level above 0.3 in the bar of the served
    // tone shows that the stream was decoded.
    QTRY_VERIFY_WITH_TIMEOUT(_window.spectrum()->values().at(1) > 0.3f, MediaTimeout);  // 1 kHz: bar 1
    QCOMPARE(_server->openStreams(), 1);
    QTRY_VERIFY(!page->isVisible());
}

void TestListJourney::songTouchedPlays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addRow("a '#'") << "Track #1.mp3";
    // addRow takes a printf format, so the percent sign is doubled to appear once in the row's
    // name.
    QTest::addRow("a '%%'") << "100% Pure.mp3";
    QTest::addRow("a '?' and spaces") << "Why? Not.mp3";
}

void TestListJourney::songTouchedPlays()
{
    QFETCH(QString, name);
    _window.click("_buttonSongs");
    QCOMPARE(_window->currentState(), Tonvik::Songs);
    auto* page = qobject_cast<OxListControl*>(_window->control(Tonvik::Songs));
    QVERIFY(page);
    QTRY_VERIFY(page->isVisible());
    QListWidget* view = page->contentView();
    // value(0) gives null when the search finds nothing, so a missing song fails at the check
    // below instead of crashing.
    QListWidgetItem* song = view->findItems(name, Qt::MatchExactly).value(0);
    QVERIFY(song);
    // Item rectangles are in viewport coordinates and the viewport receives the mouse events, so
    // the click goes there and not to the list itself.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(song).center());

    verifyPlaying(name);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(_window->currentEntry().url, "file:" + _media.filePath("songs/" + name));
    // Sound comes: the file was found, not cut at the name's '#' or '?'.
    QTRY_VERIFY_WITH_TIMEOUT(_window.spectrum()->values().at(1) > 0.3f, MediaTimeout);
    // Asked again once the tone has been measured: playback must not have stopped or left the
    // player page in the meantime.
    QCOMPARE(_window.lastState(), QMediaPlayer::PlayingState);
    QCOMPARE(_window->currentState(), Tonvik::Player);
}

TONVIK_TEST_MAIN(TestListJourney)
#include "tst_listjourney.moc"
