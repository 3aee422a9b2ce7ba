/*
 * Checks the files compiled into the program by opening them through Qt's resource paths, so a
 * missing, damaged or swapped entry fails here and not on a page. The data-driven tests take their
 * rows from the matching _data slots; the style template and the station list are examined down to
 * their bytes. Fonts get two checks: that the entry exists, and that the family name it should
 * provide resolves once the whole folder is registered.
 */
#include "app/readresource.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QResource>
#include <QTextCodec>
#include <QUrl>

// The built-in bundle: what the pages load from ":/data/", ":/fonts/" and ":/images/".
class TestResources : public QObject
{
    Q_OBJECT

    static QByteArray rawBytes(const QString& path)
    {
        // A file that cannot be opened looks the same as an empty one, so callers must check the
        // content.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void entryExists_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("compressed");
        for (const char* name :
             {"data/tonvik.titlelabel.css", "data/tonvik.senderlist.csv", "fonts/gradogradoonf.regular.ttf",
              "fonts/SelznickRemixNF.ttf", "fonts/JosefinSans-SemiBold.ttf",
              "fonts/JosefinSans-VariableFont_wght.ttf", "fonts/valleygrrrlnf.regular.ttf"})
            QTest::addRow("%s", name) << QStringLiteral(":/") + name << false;
        QTest::addRow("fonts/Afterclap_Personal_Use.otf (zlib)")
            << QStringLiteral(":/fonts/Afterclap_Personal_Use.otf") << true;
    }

    void entryExists()
    {
        QFETCH(QString, path);
        QFETCH(bool, compressed);
        const QResource resource(path);
        QVERIFY2(resource.isValid(), qPrintable(path));
        QVERIFY(resource.size() > 0);
        QCOMPARE(resource.compressionAlgorithm(),
                 compressed ? QResource::ZlibCompression : QResource::NoCompression);
        QVERIFY(!rawBytes(path).isEmpty());
    }

    void titleStyleTemplate()
    {
        const QByteArray raw = rawBytes(":/data/tonvik.titlelabel.css");
        // The 113 characters expected below and the 3-byte mark leave 5 bytes, which fits one
        // carriage return for each of the five lines.
        QCOMPARE(raw.size(), 121);
        QVERIFY(raw.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(readResource(":/data/tonvik.titlelabel.css"),
                 QStringLiteral("\tmargin-left: 0px;\n\tborder: 2px solid gray;\n\tborder-radius: 12px;\n"
                                "        color: %1;\n\tbackground: rgb(44,44,44);\n"));
    }

    void stationList()
    {
        const QByteArray raw = rawBytes(":/data/tonvik.senderlist.csv");
        QTextCodec::ConverterState state;
        // The converter state counts malformed bytes, which fromUtf8 below would silently replace.
        QTextCodec::codecForName("UTF-8")->toUnicode(raw.constData(), raw.size(), &state);
        QCOMPARE(state.invalidChars, 0);
        QVERIFY(raw.endsWith("\r\n"));

        QList<QByteArray> lines = raw.split('\n');
        // The file ends in a line break, so split leaves one empty piece at the end; it has to go
        // before the stations are counted.
        QCOMPARE(lines.takeLast(), QByteArray());
        QCOMPARE(lines.size(), 10);
        for (const QByteArray& line : lines) {
            QVERIFY2(line.endsWith('\r') && line.count('\r') == 1, line.constData());
            // Dropping the carriage return keeps it out of the address. A semicolon inside a name
            // would give three fields and fail.
            const QStringList fields = QString::fromUtf8(line.chopped(1)).split(';');
            QCOMPARE(fields.size(), 2);
            QVERIFY2(!fields[0].isEmpty(), line.constData());
            const QUrl url(fields[1], QUrl::StrictMode);
            QVERIFY2(url.isValid() && !url.host().isEmpty(), line.constData());
            QVERIFY2(url.scheme() == "http" || url.scheme() == "https", line.constData());
        }
    }

    void pictureLoads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addRow("halt") << QStringLiteral(":/images/tonvik.halt.png") << QSize(166, 157);
        // 13 keys in 3 looks give 39 rows; the empty look yields the plain name, such as
        // tonvik.play.png.
        for (const char* key : {"play", "pause", "stop", "alarm", "clock", "sender", "songs", "usb", "down",
                                "shutdown", "setup", "bluetooth", "weekday"})
            for (const char* look : {"", ".checked", ".hover"})
                QTest::addRow("%s%s", key, look)
                    << QStringLiteral(":/images/tonvik.%1%2.png").arg(key, look) << QSize(60, 60);
    }

    // Round keys keep their corners transparent and their centre opaque.
    void pictureLoads()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        const QImage image(path);
        // A picture that fails to load has size 0 x 0 and stops here, before any pixel is read.
        QCOMPARE(image.size(), size);
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(size.width() - 1, size.height() - 1)), 0);
        QCOMPARE(qAlpha(image.pixel(size.width() / 2, size.height() / 2)), 255);
    }

    void fontFamilyResolves_data()
    {
        QTest::addColumn<QString>("family");
        for (const char* family :
             {"Grado Gradoo Nf", "Valley Grrrl NF", "Josefin Sans", "Josefin Sans SemiBold",
              "Josefin Sans Light", "Selznick Remix NF", "Afterclap"})
            QTest::addRow("%s", family) << QString(family);
    }

    void fontFamilyResolves()
    {
        // Being static, this runs for the first row only; later rows reuse the result and the
        // registered fonts.
        static const bool registered = [] {
            bool all = true;
            // The call stands left of &&, so one failure does not keep the remaining fonts from
            // being registered.
            for (const QString& entry : QDir(":/fonts/").entryList())
                all = QFontDatabase::addApplicationFont(":/fonts/" + entry) != -1 && all;
            return all;
        }();
        QVERIFY(registered);
        QFETCH(QString, family);
        const QFont font(family, 14);
        // QFont accepts an unknown family without complaint; QFontInfo names the font really used,
        // which exposes a substitute.
        QCOMPARE(QFontInfo(font).family(), family);
    }
};

TONVIK_TEST_MAIN(TestResources)
#include "tst_resources.moc"
