/*
 * Runs the main window against broken, truncated and vanishing audio files and checks that
 * playback ends in a clean stopped state. One set of file contents is built in memory once,
 * written to a songs folder and, where mounting is possible, to a tmpfs standing in for a USB
 * stick, then compared byte for byte after playback. Each test gets a new window and a new signal
 * spy from init(), and the spy is how the tests learn the player's state. The stick tests skip
 * themselves when the media area could not be isolated.
 */
#include "app/oxsystem.h"
#include "app/tonvik.h"
#include "framework/oxlistcontrol.h"
#include "framework/oxradiobutton.h"
#include "pages/oxplayercontrol.h"
#include "pages/oxusbcontrol.h"
#include "support/audiofixtures.h"
#include "support/listrows.h"
#include "support/mediamounts.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {
using TonvikTest::itemWithBody;
// Milliseconds. The waits poll, so this is an upper limit and a passing test moves on as soon as
// its condition holds.
constexpr int MediaTimeout = 30000;
// Empty when the stick tests may mount; otherwise the text they pass to QSKIP. It is set during
// static initialisation, before any test runs.
const QString MountSkip = TonvikTest::isolateMedia();
const QString Stick = QStringLiteral("/media/root/STICK");

// A file that cannot be opened gives an empty array, so a lost file that had content shows as a
// mismatch in verifyFilesKept().
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as failure, while an empty array succeeds because 0 bytes written equals
// its size.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
}  // namespace

// Bad files in the songs folder and on a stick, and a stick pulled out while one of its files
// plays: nothing crashes, the player stops honestly, the files stay as they were.
class TestBadMedia : public QObject
{
    Q_OBJECT

    QTemporaryDir _media;
    QMap<QString, QByteArray> _files;  // name: bytes
    std::unique_ptr<Tonvik> _window;
    std::unique_ptr<QSignalSpy> _states;

    OxPlayerControl* player() const
    {
        return qobject_cast<OxPlayerControl*>(_window->control(Tonvik::Player));
    }
    OxRadioButton* key(const char* name) const { return _window->findChild<OxRadioButton*>(name); }
    // Reads the newest state the spy has recorded. With no signal since init() the answer is
    // Stopped, so a Stopped result alone does not prove that anything was played.
    QMediaPlayer::State lastState() const
    {
        return _states->isEmpty() ? QMediaPlayer::StoppedState
                                  : _states->last().at(0).value<QMediaPlayer::State>();
    }

    // A failing QVERIFY leaves only this helper; the calling test carries on with the failure
    // recorded.
    void putFiles(const QString& folder)
    {
        for (auto it = _files.cbegin(); it != _files.cend(); ++it)
            QVERIFY(writeAll(folder + "/" + it.key(), it.value()));
    }

    void verifyFilesKept(const QString& folder)
    {
        for (auto it = _files.cbegin(); it != _files.cend(); ++it)
            QCOMPARE(readAll(folder + "/" + it.key()), it.value());
    }

    // A file that cannot play leaves the window on the Clock with the player stopped; a good one
    // plays afterwards.
    void playFromPage(OxListControl* page, const QString& folder, const QString& bad)
    {
        QListWidgetItem* item = itemWithBody(page->contentView(), "file:" + folder + "/" + bad);
        QVERIFY(item);
        page->onItemActivated(item);
        // The page is Songs or USB at activation, so this wait needs a real page change. It comes
        // before the state check, which would also pass with no signal at all.
        QTRY_COMPARE_WITH_TIMEOUT(_window->currentState(), Tonvik::Clock, MediaTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(lastState(), QMediaPlayer::StoppedState, MediaTimeout);
        QVERIFY(key("_buttonPlay")->isVisible());
        QVERIFY(!key("_buttonStop")->isEnabled());
    }

private slots:
    void initTestCase()
    {
        // The spy can only store the signal's argument as a value once its type is registered
        // under this name.
        qRegisterMetaType<QMediaPlayer::State>("QMediaPlayer::State");
        QVERIFY(_media.isValid());
        QByteArray tone;
        QVERIFY(AudioFixtures::writeWav(_media.filePath("tone.wav"), 1000.0, 20.0));
        const QString failure =
            AudioFixtures::encodeMp3(_media.filePath("tone.wav"), _media.filePath("tone.mp3"), &tone);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QByteArray junk;
        // A fixed formula rather than random bytes, so every run plays the same junk: i = 1 gives
        // 7919 & 0xff = 239, and i = 32 gives 224 + 1 = 225.
        for (int i = 0; i < 30000; ++i)
            junk.append(char((i * 7919 + (i >> 5)) & 0xff));
        // An MP3 whose frames after the first kilobyte are garbage.
        QByteArray damaged = tone.left(120000);
        // Alters bytes 1024, 1027, 1030 and so on. XOR with a non-zero value always changes the
        // byte, and writing to the copy leaves tone intact for good.mp3.
        for (int i = 1024; i < damaged.size(); i += 3)
            damaged[i] = char(damaged.at(i) ^ 0x5a);
        _files = {
            {"empty.mp3", QByteArray()}, {"junk.mp3", junk}, {"damaged.mp3", damaged}, {"good.mp3", tone}};
        QVERIFY(QDir(_media.path()).mkdir("songs"));
        putFiles(_media.filePath("songs"));
        if (MountSkip.isEmpty())
            QVERIFY(QDir().mkpath(QStringLiteral("/media/root")));
    }

    void init()
    {
        // Shell commands are replaced by a stub returning 0. It goes in before the window is
        // built, so calls made during construction reach it too.
        OxSystem::setShellRunner([](const QByteArray&) { return 0; });
        QSettings().setValue("SongsPath", _media.filePath("songs"));
        _window = std::make_unique<Tonvik>();
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        _states = std::make_unique<QSignalSpy>(player(), &OxPlayerControl::stateChanged);
    }

    void cleanup()
    {
        // The spy goes before the window that owns the player it watches. Settings are cleared
        // after the window is destroyed, and the stick is unmounted before rmdir, which removes
        // only an empty directory.
        _states.reset();
        _window.reset();
        QSettings().clear();
        if (MountSkip.isEmpty()) {
            TonvikTest::unmount(Stick, true);
            QDir().rmdir(Stick);
        }
        OxSystem::setShellRunner({});
    }

    void badFileInTheSongsFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addRow("zero bytes") << "empty.mp3";
        QTest::addRow("not an MP3 at all") << "junk.mp3";
        QTest::addRow("MP3 damaged after its start") << "damaged.mp3";
    }

    void badFileInTheSongsFolder()
    {
        QFETCH(QString, name);
        _window->onChangeState(Tonvik::Songs);
        auto* page = qobject_cast<OxListControl*>(_window->control(Tonvik::Songs));
        QVERIFY(page);
        QCOMPARE(page->contentView()->count(), _files.size());  // every file listed, none hidden
        playFromPage(page, _media.filePath("songs"), name);
        if (QTest::currentTestFailed())
            return;
        // A good song still plays.
        _window->onChangeState(Tonvik::Songs);
        page->onItemActivated(itemWithBody(page->contentView(), "file:" + _media.filePath("songs/good.mp3")));
        // playFromPage() has just seen Stopped as the last state, so Playing here must come from
        // the good song.
        QTRY_COMPARE_WITH_TIMEOUT(lastState(), QMediaPlayer::PlayingState, MediaTimeout);
        QCOMPARE(_window->currentState(), Tonvik::Player);
        _window->onChangeState(Tonvik::Stop);
        verifyFilesKept(_media.filePath("songs"));
    }

    void badFileOnAStick_data() { badFileInTheSongsFolder_data(); }

    void badFileOnAStick()
    {
        if (!MountSkip.isEmpty())
            QSKIP(qPrintable(MountSkip));
        QFETCH(QString, name);
        QVERIFY(QDir().mkpath(Stick));
        QVERIFY(TonvikTest::mountTmpfs(Stick));
        // Written after the mount, since files put there earlier would be hidden beneath it.
        putFiles(Stick);
        auto* usb = qobject_cast<OxUSBControl*>(_window->control(Tonvik::USB));
        QVERIFY(usb);
        QTRY_COMPARE(usb->drives(), QStringList{Stick});
        QTRY_COMPARE(_window->currentState(), Tonvik::USB);  // the stick brings the page up
        usb->onItemActivated(itemWithBody(usb->contentView(), "dir:" + Stick));
        QCOMPARE(usb->currentDir(), Stick);
        playFromPage(usb, Stick, name);
        verifyFilesKept(Stick);
    }

    // The automounter unmounts a pulled stick lazily: the file's data may still be there, but the
    // file is gone from its place, and what played from it stops.
    void stickPulledWhileItsFilePlays()
    {
        if (!MountSkip.isEmpty())
            QSKIP(qPrintable(MountSkip));
        QVERIFY(QDir().mkpath(Stick));
        QVERIFY(TonvikTest::mountTmpfs(Stick));
        putFiles(Stick);
        auto* usb = qobject_cast<OxUSBControl*>(_window->control(Tonvik::USB));
        QTRY_COMPARE(usb->drives(), QStringList{Stick});
        QTRY_COMPARE(_window->currentState(), Tonvik::USB);
        usb->onItemActivated(itemWithBody(usb->contentView(), "dir:" + Stick));
        // Looked up only after the drive's entry was activated, because that step is what fills
        // the list with the stick's files.
        usb->onItemActivated(itemWithBody(usb->contentView(), "file:" + Stick + "/good.mp3"));
        QTRY_COMPARE_WITH_TIMEOUT(lastState(), QMediaPlayer::PlayingState, MediaTimeout);
        QCOMPARE(_window->currentState(), Tonvik::Player);

        QVERIFY(TonvikTest::unmount(Stick, true));
        QTRY_COMPARE_WITH_TIMEOUT(lastState(), QMediaPlayer::StoppedState, MediaTimeout);
        QTRY_COMPARE(_window->currentState(), Tonvik::USB);  // the drive list comes back
        QVERIFY(usb->drives().isEmpty());
        QVERIFY(usb->currentDir().isEmpty());
        QVERIFY(!itemWithBody(usb->contentView(), "dir:" + Stick));
        QVERIFY(key("_buttonPlay")->isVisible());
        QVERIFY(!key("_buttonPause")->isVisible());
        QVERIFY(!key("_buttonStop")->isEnabled());
    }
};

TONVIK_TEST_MAIN(TestBadMedia)
#include "tst_badmedia.moc"
