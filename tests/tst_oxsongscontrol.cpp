/*
 * Checks how the MP3 files of a folder become a sorted list of titles and URLs, both from the
 * static songEntries and in the list widget of the page. The tests fill a temporary folder with
 * empty files, as names and file types are enough to be listed, and compare what comes back.
 * Folder, settings and page are shared members: init builds a new page before a test, cleanup
 * deletes it and empties the folder, so no files pass from one test to the next.
 */
#include "pages/oxsongscontrol.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QStringList titles(const QList<OxUrl>& songs)
{
    QStringList shown;
    for (const OxUrl& song : songs)
        shown << song.title;
    return shown;
}

// Makes an empty file, or empties an existing one; it is closed as the QFile goes out of scope.
// False if it cannot be opened.
bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}
}  // namespace

// The songs page: the MP3 files of one folder.
class TestOxSongsControl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsTheFolderMp3sByName();
    void missingOrUnreadableFolderGivesNothing_data();
    void missingOrUnreadableFolderGivesNothing();
    void showReadsSongsPathAndKeepsTheRowInRange();

private:
    QTemporaryDir _dir;
    QSettings _settings;
    OxSongsControl* _page = nullptr;
};

void TestOxSongsControl::init()
{
    QVERIFY(_dir.isValid());
    _page = new OxSongsControl(nullptr, &_settings);
}

void TestOxSongsControl::cleanup()
{
    delete _page;
    _page = nullptr;
    // removeRecursively takes the folder itself away too, so it is made again under the same path,
    // which _dir keeps naming for the next test.
    QDir(_dir.path()).removeRecursively();
    QDir().mkpath(_dir.path());
}

void TestOxSongsControl::listsTheFolderMp3sByName()
{
    const QDir dir(_dir.path());
    for (const char* name : {"b.mp3", "A.MP3", "a.mp3", "c.wav", "notes.txt", ".hidden.mp3", "a.mp3.bak",
                             "Track #1.mp3", "100% Pure.mp3", "Mix.Mp3"})
        QVERIFY(touch(dir.filePath(name)));
    QVERIFY(dir.mkdir("d.mp3"));
    QVERIFY(touch(dir.filePath("d.mp3/inside.mp3")));
    QVERIFY(QFile::link(dir.filePath("b.mp3"), dir.filePath("link to b.mp3")));
    // gone.wav is never made, so this link has an MP3 name but no file behind it and must stay out
    // of the list.
    QVERIFY(QFile::link(dir.filePath("gone.wav"), dir.filePath("dangling.mp3")));

    const QList<OxUrl> songs = OxSongsControl::songEntries(_dir.path());
    // Case counts neither for the suffix nor for the order: by byte value Mix.Mp3 would come
    // before a.mp3.
    QCOMPARE(titles(songs), QStringList({"100% Pure.mp3", "A.MP3", "a.mp3", "b.mp3", "link to b.mp3",
                                         "Mix.Mp3", "Track #1.mp3"}));
    for (const OxUrl& song : songs) {
        // The path goes into the URL as it is, with '#' and '%' not escaped.
        QCOMPARE(song.url, "file:" + dir.absoluteFilePath(song.title));
        QCOMPARE(song.kind, 20);
    }
    // The window stores the folder with a trailing '/', and a hand-edited setting may be relative.
    QCOMPARE(OxSongsControl::songEntries(_dir.path() + "/").first().url, songs.first().url);
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QFileInfo(_dir.path()).absolutePath()));
    QCOMPARE(OxSongsControl::songEntries(QFileInfo(_dir.path()).fileName()).first().url, songs.first().url);
    QVERIFY(QDir::setCurrent(cwd));

    _page->loadDir(_dir.path());
    QListWidget* view = _page->contentView();
    QCOMPARE(view->count(), songs.size());
    for (int row = 0; row < view->count(); ++row) {
        QCOMPARE(view->item(row)->text(), songs.at(row).title);
        QCOMPARE(view->item(row)->data(Qt::UserRole + 1).toString(), songs.at(row).url);
    }
}

void TestOxSongsControl::missingOrUnreadableFolderGivesNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::addRow("no such folder") << "/no/such/folder";
    QTest::addRow("a file, not a folder") << "FILE";
}

void TestOxSongsControl::missingOrUnreadableFolderGivesNothing()
{
    QFETCH(QString, path);
    if (path == "FILE") {
        // Made anew for the row that needs it, because cleanup empties the folder after every row.
        path = _dir.filePath("song.mp3");
        QVERIFY(touch(path));
    }
    QVERIFY(OxSongsControl::songEntries(path).isEmpty());

    // A folder that vanished empties the list shown before.
    QVERIFY(touch(_dir.filePath("x.mp3")));
    _page->loadDir(_dir.path());
    QVERIFY(_page->contentView()->count() > 0);
    _page->loadDir(path);
    QCOMPARE(_page->contentView()->count(), 0);
    _page->onDialPushed();  // nothing to play, nothing to crash on
}

void TestOxSongsControl::showReadsSongsPathAndKeepsTheRowInRange()
{
    const QDir dir(_dir.path());
    for (int i = 0; i < 8; ++i)
        QVERIFY(touch(dir.filePath(QStringLiteral("song%1.mp3").arg(i))));
    _settings.setValue("SongsPath", _dir.path());
    _page->onShow();
    QCOMPARE(_page->headerText(), QStringLiteral("Songs"));
    QCOMPARE(_page->contentView()->count(), 8);
    _page->onDialDeltaChanged(6);
    QCOMPARE(_page->currentRow(), 6);

    for (int i = 2; i < 8; ++i)
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("song%1.mp3").arg(i))));
    // Only song0 and song1 are left, so row 6 is out of range and drops to the last row, 1.
    _page->onShow();
    QCOMPARE(_page->currentRow(), 1);
    QCOMPARE(_page->contentView()->currentRow(), 1);
    QCOMPARE(_page->contentView()->selectedItems().size(), 1);
    QCOMPARE(_page->contentView()->selectedItems().first()->text(), QStringLiteral("song1.mp3"));
}

TONVIK_TEST_MAIN(TestOxSongsControl)
#include "tst_oxsongscontrol.moc"
