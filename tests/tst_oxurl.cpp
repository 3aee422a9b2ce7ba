/*
 * Checks an OxUrl made three ways: empty, from a "title;url" line with a kind, and from a separate
 * title and address. Qt Test runs fromLine once for each row of fromLine_data, so a new parsing
 * case needs only a new row.
 */
#include "app/oxurl.h"
#include "support/testmain.h"

class TestOxUrl : public QObject
{
    Q_OBJECT

private slots:
    void defaultIsEmpty()
    {
        const OxUrl entry;
        QVERIFY(entry.title.isEmpty());
        QVERIFY(entry.url.isEmpty());
        // -1 tells an empty entry from a parsed one, where a negative kind becomes 20.
        QCOMPARE(entry.kind, -1);
    }

    void fromLine_data()
    {
        // Each row must stream its values in this column order and with these types.
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("expectedKind");
        QTest::addRow("name and address") << "Radio X;http://host/x.mp3" << 20 << "Radio X"
                                          << "http://host/x.mp3" << 20;
        QTest::addRow("spaces around ; are kept") << " A ; http://h " << 20 << " A "
                                                  << " http://h " << 20;
        QTest::addRow("only ; at the end") << "Name;" << 20 << "Name"
                                           << "" << 20;
        QTest::addRow("no ;") << "Name only" << 20 << ""
                              << "" << 20;
        // Three parts give neither title nor address, rather than a split at the first ";"; the
        // kind still gets through.
        QTest::addRow("two ;") << "a;b;c" << 20 << ""
                               << "" << 20;
        // 3 instead of 20 shows that a line without content keeps the kind passed in.
        QTest::addRow("empty line") << "" << 3 << ""
                                    << "" << 3;
        QTest::addRow("negative kind becomes 20") << "a;b" << -5 << "a"
                                                  << "b" << 20;
        QTest::addRow("kind 0 is kept") << "a;b" << 0 << "a"
                                        << "b" << 0;
        QTest::addRow("umlauts") << QString::fromUtf8("Böhmerwald;http://ö") << 20
                                 << QString::fromUtf8("Böhmerwald") << QString::fromUtf8("http://ö") << 20;
    }

    void fromLine()
    {
        QFETCH(QString, line);
        QFETCH(int, kind);
        const OxUrl entry(line, kind);
        QTEST(entry.title, "title");
        QTEST(entry.url, "url");
        QTEST(entry.kind, "expectedKind");
    }

    void fromTitleAndUrlCopiesBoth()
    {
        // The ";" inside the address must survive: this constructor takes both strings whole,
        // without splitting.
        const OxUrl entry(QStringLiteral("song.mp3"), QStringLiteral("file:/x;y/song.mp3"));
        QCOMPARE(entry.title, QStringLiteral("song.mp3"));
        QCOMPARE(entry.url, QStringLiteral("file:/x;y/song.mp3"));
        QCOMPARE(entry.kind, 20);
    }
};

TONVIK_TEST_MAIN(TestOxUrl)
#include "tst_oxurl.moc"
