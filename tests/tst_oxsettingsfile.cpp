/*
 * Tests how the program treats a settings file it cannot make sense of. A table feeds file
 * contents to the check that tells readable from unreadable, and two further tests build the whole
 * main window on a prepared file and then look at what is on disk. They all use the real default
 * path of QSettings, so cleanup removes the file and its ".bad" copy after each test.
 */
#include "app/oxsettingsfile.h"

#include "app/oxsystem.h"
#include "app/tonvik.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <memory>

namespace {
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& contents)
{
    // The settings folder may not exist yet, and opening a file does not create it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// The bytes depend on nothing but the seed. Seed 1 starts with byte 17 and seed 2 with 34, so a
// kept copy shows which file it came from.
QByteArray junk(int seed)
{
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes.append(char((i * 131 + seed * 17 + (i >> 3)) & 0xff));
    return bytes;
}
}  // namespace

// A settings file the program cannot read is kept beside it before the defaults replace it.
class TestOxSettingsFile : public QObject
{
    Q_OBJECT

    QString _path;

private slots:
    void initTestCase()
    {
        // Answers shell commands with 0 instead of running them. It is set before the first window
        // is built.
        OxSystem::setShellRunner([](const QByteArray&) { return 0; });
        _path = QSettings().fileName();
        QVERIFY(_path.endsWith("/mondrake/tonvik.conf"));
    }

    void cleanup()
    {
        QFile::remove(_path);
        QFile::remove(_path + ".bad");
    }

    void unreadable_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("unreadable");
        QTest::addRow("as the program writes it")
            << QByteArray("[General]\nDefaultSender=\"Radio;http://localhost/a.mp3\"\nAlarmHour=7\n")
            << false;
        // A file without any section header is still a valid one.
        QTest::addRow("a key without group") << QByteArray("AlarmHour=7\n") << false;
        // Nothing in it means nothing to lose, so an empty file is not kept aside.
        QTest::addRow("empty") << QByteArray() << false;
        QTest::addRow("comments and a group only") << QByteArray("; mine\n# also\n[General]\n\n") << false;
        QTest::addRow("binary junk") << junk(1) << true;
        // The length is given because the text has a NUL inside: 12 bytes for the first line, then
        // the NUL and a line break. Without it the array would end before the NUL and hold a
        // readable file.
        QTest::addRow("keys, then a NUL byte") << QByteArray("AlarmHour=7\n\0\n", 14) << true;
        QTest::addRow("JSON") << QByteArray("{\"DefaultSender\": \"Radio\"}\n") << true;
        QTest::addRow("a picture's first bytes") << QByteArray("\x89PNG\r\n\x1a\n") << true;
        QTest::addRow("a group never closed") << QByteArray("[General\nAlarmHour=7\n") << true;
    }

    void unreadable()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, unreadable);
        QVERIFY(writeAll(_path, contents));
        const QSettings settings;
        QCOMPARE(OxSettingsFile::isUnreadable(settings), unreadable);
    }

    void windowKeepsTheNewestUnreadableFile()
    {
        // The second round finds the ".bad" file of the first still there and has to replace it,
        // so seed 2 is what remains.
        for (int seed : {1, 2}) {
            QVERIFY(writeAll(_path, junk(seed)));
            // Must come before the window, which prints the message. Qt Test also fails the test
            // if the announced message never appears.
            QTest::ignoreMessage(QtDebugMsg,
                                 qPrintable("Settings file unreadable, kept as " + _path + ".bad"));
            {
                // Its own block, so the window is gone before the files are examined.
                Tonvik window;
            }
            QCOMPARE(readAll(_path + ".bad"), junk(seed));
            // The window went on with its defaults, written into a file that reads again.
            QSettings settings;
            QVERIFY(settings.contains("DefaultSender"));
            QVERIFY(!OxSettingsFile::isUnreadable(settings));
        }
        QVERIFY(!QFile::exists(_path + ".bad.bad"));
    }

    void readableFileIsLeftAlone()
    {
        const QByteArray mine = "[General]\nDefaultSender=\"Mine;http://localhost/mine.mp3\"\n";
        QVERIFY(writeAll(_path, mine));
        {
            Tonvik window;
            QCOMPARE(window.currentEntry().title, QString("Mine"));
        }
        QVERIFY(!QFile::exists(_path + ".bad"));
        // Looks for the one line instead of comparing the whole file, which leaves room for other
        // keys beside it.
        QVERIFY(readAll(_path).contains("DefaultSender=\"Mine;http://localhost/mine.mp3\""));
    }
};

TONVIK_TEST_MAIN(TestOxSettingsFile)
#include "tst_oxsettingsfile.moc"
