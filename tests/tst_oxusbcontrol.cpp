#include "app/tonvik.h"
#include "pages/oxusbcontrol.h"
#include "support/listrows.h"
#include "support/mediamounts.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
using TonvikTest::itemWithBody;
using TonvikTest::mountTmpfs;
using TonvikTest::unmount;
const QString MountSkip = TonvikTest::isolateMedia();

bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// The shown list as "title|body", sorted: the folder view keeps the file system's order.
QStringList sortedRows(QListWidget* view)
{
    QStringList shown;
    for (int row = 0; row < view->count(); ++row)
        shown << view->item(row)->text() + QLatin1Char('|') +
                     view->item(row)->data(Qt::UserRole + 1).toString();
    shown.sort();
    return shown;
}

QStringList driveRows(const QStringList& drives)
{
    QStringList rows;
    for (const QString& drive : drives)
        rows << QStringLiteral("[%1]|dir:%1").arg(drive);
    rows.sort();
    return rows;
}
}  // namespace

Q_DECLARE_METATYPE(OxUrl)

// The USB page on real folders, and sticks mounted and unmounted as the automounter does it.
class TestOxUSBControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void folderViewEntriesAndMarkers();
    void walkUpToRootAndBackToTheDrives();
    void onlyFileEntriesAreReported();
    void deepFolderKeepsItsNameInTheHeader();
    void vanishedFolderShowsTheDrives_data();
    void vanishedFolderShowsTheDrives();
    void doubleTapOpensOneFolder();
    void pushActsOnTheHighlightedRow();
    void driveChangeWhileShownShowsTheDrives();
    void automounterCycleBringsUpThePage();
    void mountElsewhereChangesNothing();
    void mediaFolderMadeWithTheFirstStick();
    void stickMountedWhileTheWindowStarts();

private:
    QString folder(const QString& name = QString()) const { return QDir(_dir.path()).filePath(name); }

    QTemporaryDir _dir;
    QSettings _settings;
    OxUSBControl* _page = nullptr;
};

void TestOxUSBControl::initTestCase()
{
    qRegisterMetaType<OxUrl>();
    QVERIFY(_dir.isValid());
    // The header's own font, so the room measured is the room on the screen.
    QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/valleygrrrlnf.regular.ttf")) >= 0);
    if (MountSkip.isEmpty())
        QVERIFY(QDir().mkpath(QStringLiteral("/media/root")));
}

void TestOxUSBControl::init()
{
    const QDir dir(_dir.path());
    for (const char* name : {"a.mp3", "b.WAV", "c.wav", "notes.txt", ".hidden.mp3"})
        QVERIFY(touch(dir.filePath(name)));
    QVERIFY(dir.mkpath("x/y"));
    _page = new OxUSBControl(nullptr, &_settings);
}

void TestOxUSBControl::cleanup()
{
    delete _page;
    _page = nullptr;
    // What a failed case left mounted must not reach the next one.
    if (MountSkip.isEmpty()) {
        for (const char* left :
             {"/media/root/STICK", "/media/root/OTHER", "/media/rootless/STICK", "/media/mnt"}) {
            umount2(left, MNT_DETACH);
            QDir().rmdir(QString::fromLatin1(left));
        }
    }
    QDir(_dir.path()).removeRecursively();
    QDir().mkpath(_dir.path());
}

void TestOxUSBControl::folderViewEntriesAndMarkers()
{
    const QString top = QDir(_dir.path()).absolutePath();
    _page->loadFiles(top);
    QCOMPARE(_page->headerText(), "USB Source: " + top);
    QCOMPARE(_page->currentDir(), top);
    const QString parent = QFileInfo(top).absolutePath();
    QCOMPARE(sortedRows(_page->contentView()),
             QStringList({"[..]|dir:" + parent, "[x]|dir:" + top + "/x", "a.mp3|file:" + top + "/a.mp3",
                          "c.wav|file:" + top + "/c.wav"}));
    // The dial's remembered row, the first, is the one highlighted.
    QCOMPARE(_page->contentView()->selectedItems(), QList<QListWidgetItem*>{_page->contentView()->item(0)});

    // Shown again, the page lists the same folder.
    _page->loadFiles(top + "/x");
    _page->onShow();
    QCOMPARE(_page->headerText(), "USB Source: " + top + "/x");
    QCOMPARE(sortedRows(_page->contentView()), QStringList({"[..]|dir:" + top, "[y]|dir:" + top + "/x/y"}));
}

void TestOxUSBControl::walkUpToRootAndBackToTheDrives()
{
    _page->loadFiles(folder("x/y"));
    QListWidget* view = _page->contentView();
    for (int step = 0; step < 64 && _page->currentDir() != QLatin1String("/"); ++step) {
        QListWidgetItem* up = view->findItems(QStringLiteral("[..]"), Qt::MatchExactly).value(0);
        QVERIFY(up);
        _page->onItemActivated(up);
    }
    QCOMPARE(_page->headerText(), QStringLiteral("USB Source: /"));
    QCOMPARE(view->item(0)->text(), QStringLiteral("[..]"));
    QCOMPARE(view->item(0)->data(Qt::UserRole + 1).toString(), QStringLiteral("root:/"));
    QVERIFY(itemWithBody(view, QStringLiteral("dir:/tmp")));
    // The root is its own parent: its one way up is back to the drives, never into "/..".
    QCOMPARE(view->findItems(QStringLiteral("[..]"), Qt::MatchExactly).size(), 1);

    _page->onItemActivated(view->item(0));
    QCOMPARE(_page->headerText(), QStringLiteral("USB Source: root"));
    QCOMPARE(sortedRows(view), driveRows(_page->drives()));
    // The drive list is the view now: shown again, the page does not go back to "/".
    QCOMPARE(_page->currentDir(), QString());
    _page->onShow();
    QCOMPARE(_page->headerText(), QStringLiteral("USB Source: root"));
}

void TestOxUSBControl::onlyFileEntriesAreReported()
{
    QSignalSpy activated(_page, &OxListControl::entryActivated);
    _page->loadFiles(folder());
    QListWidget* view = _page->contentView();
    _page->onItemActivated(itemWithBody(view, "dir:" + folder("x")));
    QCOMPARE(_page->currentDir(), folder("x"));
    QCOMPARE(activated.count(), 0);

    _page->loadFiles(folder());
    QListWidgetItem* song = itemWithBody(view, "file:" + folder("a.mp3"));
    QVERIFY(song);
    _page->onItemActivated(song);
    QCOMPARE(activated.count(), 1);
    const auto entry = activated.at(0).at(0).value<OxUrl>();
    QCOMPARE(entry.title, QStringLiteral("a.mp3"));
    QCOMPARE(entry.url, "file:" + folder("a.mp3"));
    QCOMPARE(_page->currentDir(), folder());
}

void TestOxUSBControl::deepFolderKeepsItsNameInTheHeader()
{
    const QString last = QStringLiteral("Die drei Fragezeichen – Folge 125");
    const QString deep = folder("Hörbücher/ein sehr langer Ordnername für Hörbücher/und noch einer/"
                                "Kapitel mit Überlänge/") +
                         last;
    QVERIFY(QDir().mkpath(deep));
    _page->loadFiles(deep);
    auto* label = _page->findChild<QLabel*>(QStringLiteral("_headerLabel"));
    QVERIFY(label);
    const QString shown = _page->headerText();
    QVERIFY2(shown.startsWith(QStringLiteral("USB Source: ")) && shown.endsWith("/" + last),
             qPrintable(shown));
    const QFontMetrics metrics(label->font());
    QVERIFY2(metrics.horizontalAdvance(shown) < label->contentsRect().width(), qPrintable(shown));
    // The folder itself is still listed whole.
    QCOMPARE(_page->currentDir(), deep);
}

void TestOxUSBControl::vanishedFolderShowsTheDrives_data()
{
    QTest::addColumn<bool>("activated");
    QTest::addRow("shown again") << false;
    QTest::addRow("its entry touched") << true;
}

// A folder deleted on the stick, and an entry that led to it: the page must not be left on an
// empty list without a way back.
void TestOxUSBControl::vanishedFolderShowsTheDrives()
{
    QFETCH(bool, activated);
    _page->loadFiles(folder("x"));
    QListWidgetItem* entry = itemWithBody(_page->contentView(), "dir:" + folder("x/y"));
    QVERIFY(entry);
    QVERIFY(QDir(folder("x")).removeRecursively());
    if (activated)
        _page->onItemActivated(entry);
    else
        _page->onShow();
    QCOMPARE(_page->headerText(), QStringLiteral("USB Source: root"));
    QCOMPARE(_page->currentDir(), QString());
    QCOMPARE(sortedRows(_page->contentView()), driveRows(_page->drives()));
}

// The second tap of a double tap lands on the list the first one opened, on an entry the user has
// not seen yet: it must not open that too.
void TestOxUSBControl::doubleTapOpensOneFolder()
{
    QVERIFY(QDir().mkpath(folder("one/two/three")));
    _page->resize(800, 255);
    _page->show();
    QVERIFY(QTest::qWaitForWindowExposed(_page));
    _page->loadFiles(folder("one"));
    QListWidget* view = _page->contentView();
    QListWidgetItem* two = itemWithBody(view, "dir:" + folder("one/two"));
    QVERIFY(two);
    const QPoint spot = view->visualItemRect(two).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, spot);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, spot);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, spot);
    QCOMPARE(_page->currentDir(), folder("one/two"));
}

// A refilled list keeps the dial's row and shows it: a push opens or plays what is highlighted,
// and past the end of a shorter folder, where nothing is, it does nothing.
void TestOxUSBControl::pushActsOnTheHighlightedRow()
{
    QSignalSpy activated(_page, &OxListControl::entryActivated);
    QListWidget* view = _page->contentView();
    const QString top = QDir(_dir.path()).absolutePath();
    _page->loadFiles(top);
    _page->onDialDeltaChanged(3);
    _page->loadFiles(top + "/x");  // "[..]" and "[y]"
    QCOMPARE(_page->currentRow(), 3);
    QVERIFY(view->selectedItems().isEmpty());
    _page->onDialPushed();
    QCOMPARE(_page->currentDir(), top + "/x");
    QCOMPARE(activated.count(), 0);

    _page->loadFiles(top);
    QCOMPARE(view->selectedItems(), QList<QListWidgetItem*>{view->item(3)});
    const QString title = view->item(3)->text();
    const QString body = view->item(3)->data(Qt::UserRole + 1).toString();
    _page->onDialPushed();
    if (body.startsWith("dir:")) {
        QCOMPARE(_page->currentDir(), body.mid(4));
        QCOMPARE(activated.count(), 0);
    } else {
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).value<OxUrl>().title, title);
    }
}

void TestOxUSBControl::driveChangeWhileShownShowsTheDrives()
{
    QSignalSpy mounted(_page, &OxUSBControl::driveMounted);
    _page->show();
    _page->loadFiles(folder("x"));
    _page->onUSBMount(QString());
    QCOMPARE(mounted.count(), 1);
    QCOMPARE(mounted.at(0).at(0).toInt(), OxUSBControl::PageId);
    QCOMPARE(_page->currentDir(), QString());
    QCOMPARE(_page->headerText(), QStringLiteral("USB Source: root"));
    QCOMPARE(sortedRows(_page->contentView()), driveRows(_page->drives()));
}

void TestOxUSBControl::automounterCycleBringsUpThePage()
{
    if (!MountSkip.isEmpty())
        QSKIP(qPrintable(MountSkip));
    const QString media = QStringLiteral("/media/root");
    const QString stick = media + "/STICK", other = media + "/OTHER";
    Tonvik window;
    window.show();
    auto* page = qobject_cast<OxUSBControl*>(window.control(Tonvik::USB));
    QVERIFY(page);
    QCOMPARE(page->mediaPath(), media);
    QListWidget* view = page->contentView();
    QCOMPARE(window.currentState(), Tonvik::Clock);

    // The automounter makes the folder first: the page comes up, without the stick as yet.
    QVERIFY(QDir().mkdir(stick));
    QTRY_COMPARE(window.currentState(), Tonvik::USB);
    QTRY_VERIFY(page->isVisible());
    QCOMPARE(page->drives(), QStringList());
    QCOMPARE(view->count(), 0);

    // Then the mount, onto a folder that is there already: only the mount table tells.
    window.onChangeState(Tonvik::Clock);
    QVERIFY(mountTmpfs(stick));
    QVERIFY(touch(stick + "/song.wav"));
    QTRY_COMPARE(window.currentState(), Tonvik::USB);
    QTRY_COMPARE(sortedRows(view), QStringList({"[" + stick + "]|dir:" + stick}));
    window.onLeftButtonClicked();  // the page holds the dial, on its first row
    QCOMPARE(page->headerText(), "USB Source: " + stick);
    QCOMPARE(sortedRows(view), QStringList({"[..]|dir:" + media, "song.wav|file:" + stick + "/song.wav"}));
    page->onItemActivated(itemWithBody(view, "dir:" + media));
    QCOMPARE(page->headerText(), "USB Source: " + media);
    QCOMPARE(sortedRows(view), QStringList({"[..]|dir:/media", "[STICK]|dir:" + stick}));

    // A second stick while a folder of the first is shown: the drive list, with both.
    page->onItemActivated(itemWithBody(view, "dir:" + stick));
    QVERIFY(QDir().mkdir(other));
    QVERIFY(mountTmpfs(other));
    QTRY_COMPARE(sortedRows(view), driveRows({stick, other}));
    QCOMPARE(page->headerText(), QStringLiteral("USB Source: root"));
    QCOMPARE(window.currentState(), Tonvik::USB);

    // Pulled while its folder is shown and the Clock is up: the page comes up with the drives left.
    page->onItemActivated(itemWithBody(view, "dir:" + stick));
    window.onChangeState(Tonvik::Clock);
    QTRY_VERIFY(!page->isVisible());
    QVERIFY(unmount(stick));
    QTRY_COMPARE(window.currentState(), Tonvik::USB);
    QTRY_COMPARE(sortedRows(view), driveRows({other}));
    QVERIFY(QDir().rmdir(stick));
    QVERIFY(unmount(other));
    QVERIFY(QDir().rmdir(other));
    QTRY_COMPARE(view->count(), 0);
    QCOMPARE(page->currentDir(), QString());
    QCOMPARE(window.currentState(), Tonvik::USB);
}

void TestOxUSBControl::mountElsewhereChangesNothing()
{
    if (!MountSkip.isEmpty())
        QSKIP(qPrintable(MountSkip));
    // Another user's media folder whose name starts with this one's, and a mount outside /media.
    const QString sibling = QStringLiteral("/media/rootless/STICK");
    const QString elsewhere = QStringLiteral("/media/mnt");
    QVERIFY(QDir().mkpath(sibling));
    QVERIFY(QDir().mkpath(elsewhere));
    QSignalSpy mounted(_page, &OxUSBControl::driveMounted);
    QVERIFY(mountTmpfs(sibling));
    QVERIFY(mountTmpfs(elsewhere));
    // Nothing is to come: give the mount table's report the time to arrive and be read.
    QTest::qWait(500);
    QCOMPARE(mounted.count(), 0);
    _page->fetchDirs();
    QCOMPARE(_page->drives(), QStringList());
    QVERIFY(unmount(sibling));
    QVERIFY(unmount(elsewhere));
}

void TestOxUSBControl::mediaFolderMadeWithTheFirstStick()
{
    if (!MountSkip.isEmpty())
        QSKIP(qPrintable(MountSkip));
    const QString media = QStringLiteral("/media/root"), stick = media + "/STICK";
    delete _page;
    QVERIFY(QDir().rmdir(media));
    _page = new OxUSBControl(nullptr, &_settings);
    QSignalSpy mounted(_page, &OxUSBControl::driveMounted);

    QVERIFY(QDir().mkpath(stick));
    QVERIFY(mountTmpfs(stick));
    QTRY_COMPARE(_page->drives(), QStringList({stick}));
    QCOMPARE(mounted.count(), 1);
    // From then on the media folder is watched: a stick's folder alone is news too.
    QVERIFY(QDir().mkdir(media + "/OTHER"));
    QTRY_COMPARE(mounted.count(), 2);
    QCOMPARE(_page->drives(), QStringList({stick}));
}

// A stick the automounter mounts while the window is still coming up is as new as a later one:
// the USB page comes up with it.
void TestOxUSBControl::stickMountedWhileTheWindowStarts()
{
    if (!MountSkip.isEmpty())
        QSKIP(qPrintable(MountSkip));
    const QString stick = QStringLiteral("/media/root/STICK");
    Tonvik window;
    window.show();
    QVERIFY(QDir().mkdir(stick));
    QVERIFY(mountTmpfs(stick));
    QTRY_COMPARE(window.currentState(), Tonvik::USB);
    auto* page = qobject_cast<OxUSBControl*>(window.control(Tonvik::USB));
    QVERIFY(page);
    QCOMPARE(page->drives(), QStringList({stick}));
}

TONVIK_TEST_MAIN(TestOxUSBControl)
#include "tst_oxusbcontrol.moc"
