/*
 * Checks the station list parser on plain strings and the station list page on real files in a
 * temporary folder. Before each test and each data row, init() removes the station file, clears
 * the settings, names the file in them and makes a new page, which cleanup() deletes. A page test
 * then prepares the file, calls onShow() and compares the rows of the list view with what the file
 * should give. The page holds a pointer to the same settings object, so a test can name another
 * file up to the call of onShow(). Tests about seeding or damage also read the file back.
 */
#include "pages/oxsendercontrol.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <sys/stat.h>

namespace {
// A Qt resource path, so the list can be taken away and put back at run time, as
// noSeedingWhenTheBuiltInListIsMissing() does.
const QString BuiltInList = QStringLiteral(":/data/tonvik.senderlist.csv");

// Entries as "title|url", the way the tables below write them.
QStringList entries(const QList<OxUrl>& stations)
{
    QStringList shown;
    for (const OxUrl& station : stations)
        shown << station.title + QLatin1Char('|') + station.url;
    return shown;
}

// The same "title|url" form as entries(), so the two can be compared directly. The url is read
// from Qt::UserRole + 1, which must stay the role under which the page stores it.
QStringList rows(QListWidget* view)
{
    QStringList shown;
    for (int row = 0; row < view->count(); ++row)
        shown << view->item(row)->text() + QLatin1Char('|') +
                     view->item(row)->data(Qt::UserRole + 1).toString();
    return shown;
}

// Replaces the old content. A short write counts as failure, and the QFile closes on return, so
// the page opens a finished file.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty array as an empty file. Where the difference
// matters, the caller has to check existence itself.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

// The station list page and the station list file format.
class TestOxSenderControl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void parseStations_data();
    void parseStations();
    void pageListsTheFileInOrder();
    void seedsAMissingOrEmptyFile_data();
    void seedsAMissingOrEmptyFile();
    void noSeedingWhenTheBuiltInListIsMissing();
    void noFileNamedNoFileMade_data();
    void noFileNamedNoFileMade();
    void readAsUtf8WhateverTheLocale();
    void rememberedRowBroughtIntoRange();
    void badStationFile_data();
    void badStationFile();

private:
    QString stationFile() const { return _dir.filePath(QStringLiteral("stations.csv")); }

    // One folder serves all tests of the class, so what one leaves behind is still there for the
    // next unless init() or the test removes it.
    QTemporaryDir _dir;
    QSettings _settings;
    // Owned by the test: made without a parent in init() and deleted in cleanup(), while the
    // settings it points to still exist.
    OxSenderControl* _page = nullptr;
};

// The settings are cleared as a whole, so that no key a page stored in an earlier test, or an
// earlier run, reaches this one. QFile::remove() does not remove a folder, which is why the folder
// case of badStationFile() clears up after itself.
void TestOxSenderControl::init()
{
    QVERIFY(_dir.isValid());
    QFile::remove(stationFile());
    _settings.clear();
    _settings.setValue(QStringLiteral("SenderFile"), stationFile());
    _page = new OxSenderControl(nullptr, &_settings);
}

void TestOxSenderControl::cleanup()
{
    delete _page;
    _page = nullptr;
}

void TestOxSenderControl::parseStations_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::addRow("five lines: two stations")
        << "Radio A;http://a.example/live\n\nX;http://x;y\nword\n;http://b.example/\n"
        << QStringList{"Radio A|http://a.example/live", "|http://b.example/"};
    QTest::addRow("CR LF line ends are not part of the url") << "A;http://a/\r\nB;http://b/\r\n"
                                                             << QStringList{"A|http://a/", "B|http://b/"};
    QTest::addRow("LF and CR LF mixed") << "A;http://a/\nB;http://b/\r\nC;http://c/"
                                        << QStringList{"A|http://a/", "B|http://b/", "C|http://c/"};
    QTest::addRow("last line without a line break")
        << "A;http://a/\nB;http://b/" << QStringList{"A|http://a/", "B|http://b/"};
    // The CR goes even when the text ends without the LF that would complete the pair.
    QTest::addRow("last line CR only") << "A;http://a/\r" << QStringList{"A|http://a/"};
    QTest::addRow("fields kept untrimmed") << " Radio A ; http://a/ \n\tB\t;\thttp://b/\t\n"
                                           << QStringList{" Radio A | http://a/ ", "\tB\t|\thttp://b/\t"};
    QTest::addRow("empty url kept") << "Only a name;\n" << QStringList{"Only a name|"};
    QTest::addRow("a lone ;") << ";\n" << QStringList{"|"};
    QTest::addRow("non-ASCII names") << QString::fromUtf8("Rádio Ñandú;http://ñ/\nСтанция;http://r/\n")
                                     << QStringList{QString::fromUtf8("Rádio Ñandú|http://ñ/"),
                                                    QString::fromUtf8("Станция|http://r/")};
    QTest::addRow("empty text") << "" << QStringList{};
    QTest::addRow("only line breaks") << "\n\r\n\n" << QStringList{};
}

void TestOxSenderControl::parseStations()
{
    QFETCH(QString, text);
    QTEST(entries(OxSenderControl::parseStations(text)), "expected");
    // entries() leaves the kind out, so it is checked here for each parsed station.
    for (const OxUrl& station : OxSenderControl::parseStations(text))
        QCOMPARE(station.kind, 20);
}

void TestOxSenderControl::pageListsTheFileInOrder()
{
    // Mixes CR LF with a last line that has no line end, and puts the dropped lines between the
    // two good ones, so a gap or a shifted row would show.
    QVERIFY(writeFile(stationFile(), "Radio A;http://a.example/live\r\n\r\nX;y;z\nword\n;http://b.example/"));
    _page->onShow();
    QCOMPARE(_page->headerText(), QStringLiteral("Sender"));
    QCOMPARE(rows(_page->contentView()),
             QStringList({"Radio A|http://a.example/live", "|http://b.example/"}));
    QCOMPARE(_page->contentView()->currentRow(), 0);
}

void TestOxSenderControl::seedsAMissingOrEmptyFile_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addRow("missing file") << false;
    QTest::addRow("empty file") << true;
}

void TestOxSenderControl::seedsAMissingOrEmptyFile()
{
    QFETCH(bool, exists);
    if (exists)
        QVERIFY(writeFile(stationFile(), QByteArray()));

    _page->onShow();

    // The built-in list with LF line ends, byte for byte otherwise.
    QByteArray builtIn = readFile(BuiltInList);
    // Without CR LF in the built-in list the replacement below would change nothing, and the
    // comparison could not show that line ends are converted.
    QVERIFY(builtIn.contains("\r\n"));
    builtIn.replace("\r\n", "\n");
    QCOMPARE(readFile(stationFile()), builtIn);
    const QList<OxUrl> stations = OxSenderControl::parseStations(QString::fromUtf8(builtIn));
    QCOMPARE(stations.size(), 10);
    QCOMPARE(rows(_page->contentView()), entries(stations));

    // A file with content is read, never seeded again.
    QVERIFY(writeFile(stationFile(), "Mine;http://mine/\n"));
    _page->onShow();
    QCOMPARE(rows(_page->contentView()), QStringList({"Mine|http://mine/"}));
}

void TestOxSenderControl::noSeedingWhenTheBuiltInListIsMissing()
{
    QVERIFY(writeFile(stationFile(), QByteArray()));
    // Unregisters the compiled-in resources for the whole process, not just for this page.
    Q_CLEANUP_RESOURCE(tonvik);
    QVERIFY(!QFile::exists(BuiltInList));
    _page->onShow();
    // Put back before the results are checked, because a failing check leaves the function at once
    // and later tests need the list.
    Q_INIT_RESOURCE(tonvik);
    QVERIFY(QFile::exists(BuiltInList));
    // Not an error text in the user's file: it stays empty and is seeded at the next showing.
    QCOMPARE(readFile(stationFile()), QByteArray());
    QCOMPARE(_page->contentView()->count(), 0);
    _page->onShow();
    QCOMPARE(_page->contentView()->count(), 10);
}

void TestOxSenderControl::noFileNamedNoFileMade_data()
{
    QTest::addColumn<bool>("keyPresent");
    QTest::addRow("SenderFile empty") << true;
    QTest::addRow("SenderFile absent") << false;
}

void TestOxSenderControl::noFileNamedNoFileMade()
{
    QFETCH(bool, keyPresent);
    if (keyPresent)
        _settings.setValue(QStringLiteral("SenderFile"), QString());
    else
        _settings.remove(QStringLiteral("SenderFile"));
    // An empty name could end up as a relative path, so the working directory is listed before and
    // after. Hidden entries are included so that a dot file would be noticed too.
    const QStringList before = QDir::current().entryList(QDir::AllEntries | QDir::Hidden);
    _page->onShow();
    QCOMPARE(_page->contentView()->count(), 0);
    QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::Hidden), before);
    QVERIFY(!QFile::exists(stationFile()));
}

void TestOxSenderControl::readAsUtf8WhateverTheLocale()
{
    // A boot service without a UTF-8 locale: the file is still read as it was written.
    QTextCodec* locale = QTextCodec::codecForLocale();
    // The codec is global to the process, so it is restored before the comparison that may leave
    // the function. Read as ISO-8859-1, the two UTF-8 bytes of "ü" would become two characters and
    // the row would not match.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    QVERIFY(
        writeFile(stationFile(), QString::fromUtf8("Radio Zürich;http://zh/\nСтанция;http://r/\n").toUtf8()));
    _page->onShow();
    QTextCodec::setCodecForLocale(locale);
    QCOMPARE(rows(_page->contentView()), QStringList({QString::fromUtf8("Radio Zürich|http://zh/"),
                                                      QString::fromUtf8("Станция|http://r/")}));
}

void TestOxSenderControl::rememberedRowBroughtIntoRange()
{
    QByteArray ten;
    for (int i = 0; i < 10; ++i)
        ten += "Station " + QByteArray::number(i) + ";http://s/" + QByteArray::number(i) + "\n";
    QVERIFY(writeFile(stationFile(), ten));
    _page->onShow();
    // The first showing selects row 0, so a dial step of 7 leads to row 7 of 0 to 9.
    _page->onDialDeltaChanged(7);
    QCOMPARE(_page->currentRow(), 7);

    // Shown again, the page keeps its row.
    _page->onShow();
    QCOMPARE(_page->currentRow(), 7);
    QCOMPARE(_page->contentView()->currentRow(), 7);

    // Three stations have rows 0 to 2, so the remembered 7 must become 2. The page's own row and
    // the row of the view are separate values and are both checked, or the marked station could
    // differ from the one the page means.
    QVERIFY(writeFile(stationFile(), "A;http://a/\nB;http://b/\nC;http://c/\n"));
    _page->onShow();
    QCOMPARE(_page->currentRow(), 2);
    QCOMPARE(_page->contentView()->currentRow(), 2);
    QCOMPARE(_page->contentView()->selectedItems().size(), 1);
    QCOMPARE(_page->contentView()->selectedItems().first()->text(), QStringLiteral("C"));
}

// What the settings name as the station file may be anything: the page shows what it can read,
// never writes over it, and the user's file stays as it was.
void TestOxSenderControl::badStationFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("shown");  // -1: not looked at
    QTest::addRow("a folder") << "folder" << 0;
    QTest::addRow("a path below a regular file") << "below-file" << 0;
    QTest::addRow("no read permission") << "unreadable" << -1;  // root reads it all the same
    QTest::addRow("binary junk with NULs and separators") << "binary" << -1;
    QTest::addRow("50 MB of stations with long addresses") << "huge" << 51000;
    QTest::addRow("a named pipe with no writer") << "pipe" << 0;
    QTest::addRow("an endless device") << "device" << 0;
    QTest::addRow("more stations than the page keeps") << "many" << 100000;
    // 1000-byte lines: 67 108 whole ones in the first 64 MiB, the next one cut.
    QTest::addRow("over 64 MiB") << "over" << 67108;
}

void TestOxSenderControl::badStationFile()
{
    QFETCH(QString, kind);
    QFETCH(int, shown);
    // Stays the station file except for the "below-file" and "device" kinds. The checks at the end
    // look at stationFile() in either case.
    QString path = stationFile();
    QByteArray contents;
    if (kind == "folder") {
        QVERIFY(QDir(_dir.path()).mkpath("stations.csv"));
    } else if (kind == "below-file") {
        // The parent of the path is a regular file, so the path can be neither opened nor created.
        // The contents are those of the parent, which must survive.
        QVERIFY(writeFile(stationFile(), "A;http://a/\n"));
        contents = "A;http://a/\n";
        path = stationFile() + "/stations.csv";
    } else if (kind == "unreadable") {
        contents = "Mine;http://mine/\n";
        QVERIFY(writeFile(path, contents));
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    } else if (kind == "pipe") {
        // Opening a pipe for reading normally waits until a writer comes, and none does here: a
        // page that simply opened it would hang the test.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "device") {
        path = QStringLiteral("/dev/zero");
    } else if (kind == "many") {
        // The loop runs up to and including shown, so the file has 100001 stations, one more than
        // the page keeps. The last row is then S99999.
        for (int i = 0; i <= shown; ++i)
            contents += "S" + QByteArray::number(i) + ";u\n";
        QVERIFY(writeFile(path, contents));
    } else if (kind == "over") {
        contents.reserve(70 << 20);
        for (int i = 0; i < 70000; ++i)
            contents += "Station " + QByteArray::number(i).rightJustified(7, '0') + ";http://s.example/" +
                        QByteArray(1000 - 34, 'a') + "\n";
        QVERIFY(writeFile(path, contents));
    } else if (kind == "binary") {
        // The unsigned product wraps around, which is well defined, so the 1 MiB of bytes is the
        // same in every run and a failure can be repeated.
        for (int i = 0; i < 1 << 20; ++i)
            contents.append(char((i * 2654435761u) >> 13));
        QVERIFY(writeFile(path, contents));
    } else {
        contents.reserve(54 << 20);
        const QByteArray longPath(1000, 'a');
        // Each line is 1041 bytes, so 51000 of them make 53091000: over the 50 MiB checked below,
        // yet under 64 MiB, so no station may be missing.
        for (int i = 0; i < shown; ++i)
            contents += "Station " + QByteArray::number(i).rightJustified(7, '0') + ";http://s.example/" +
                        longPath + QByteArray::number(i).rightJustified(7, '0') + "\n";
        QVERIFY(contents.size() >= 50 << 20);
        QVERIFY(writeFile(path, contents));
    }
    _settings.setValue(QStringLiteral("SenderFile"), path);
    _page->onShow();
    if (shown >= 0)
        QCOMPARE(_page->contentView()->count(), shown);
    // The right count alone would not show which stations were kept. The last row must be the last
    // whole line, "Station 0067107" for "over", without a row for the cut line after it.
    if (kind == "huge" || kind == "over")
        QCOMPARE(_page->contentView()->item(shown - 1)->text(),
                 QStringLiteral("Station %1").arg(shown - 1, 7, 10, QLatin1Char('0')));
    if (kind == "many")
        QCOMPARE(_page->contentView()->item(shown - 1)->text(), QStringLiteral("S%1").arg(shown - 1));
    // Must return before the file is read back below, since reading the pipe here could wait for a
    // writer as well.
    if (kind == "pipe" || kind == "device") {
        // Nothing seeded into them, nothing made beside them.
        QVERIFY(!QFileInfo(stationFile()).isFile());
        return;
    }
    // Gives back the read permission that the "unreadable" kind took away, or the file could not
    // be compared below.
    QFile::setPermissions(stationFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (kind == "folder") {
        QVERIFY(QFileInfo(stationFile()).isDir());
        // Removed here so that the next data row can create a regular file under the same name.
        QVERIFY(QDir(_dir.filePath("stations.csv")).removeRecursively());
        return;
    }
    QFile file(stationFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == contents);
    // Says something only for "below-file", where nothing may have appeared under the regular
    // file. For the other kinds the second half makes it true.
    QVERIFY(!QFileInfo::exists(stationFile() + "/stations.csv") || kind != "below-file");
}

// The test class is defined in this source file, so the moc output for its Q_OBJECT has to be
// included here, after the class.
TONVIK_TEST_MAIN(TestOxSenderControl)
#include "tst_oxsendercontrol.moc"
