/*
 * Starts the real main window against a cleared settings store and checks what it leaves behind:
 * the settings it seeds, its title, size, keys, fonts and screen position. Settings are cleared
 * before each run, a case writes the keys it needs, and the window is built after that, because
 * the window takes them up in its constructor. Later cases show the window, wait for a fade to
 * finish, then compare grabbed pixels or send touches through the native window. The small lookup
 * helpers find labels and keys by object name, so those names are part of what is tested.
 */
#include "app/readresource.h"
#include "app/tonvik.h"
#include "framework/oxcontrol.h"
#include "framework/oxradiobutton.h"
#include "support/testmain.h"

#include <QFontInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

namespace {
// The first station of the built-in list, as the file holds it (without its CR LF).
QString firstBuiltInStation()
{
    QFile file(QStringLiteral(":/data/tonvik.senderlist.csv"));
    // An empty result stands for a bundle without the list; the first-start case checks for it
    // before comparing anything.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // readLine() keeps the line ending, and the setting is later compared with this string
    // character for character. A line "Name;url" followed by CR LF comes back as "Name;url".
    return QString::fromUtf8(file.readLine()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
}

QString documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Searches all descendants of the window by object name. The callers use the result unchecked, so
// a label renamed in the form has to be renamed here too.
QLabel* label(QWidget& window, const char* name)
{
    return window.findChild<QLabel*>(QLatin1String(name));
}

OxRadioButton* key(QWidget& window, const char* name)
{
    return window.findChild<OxRadioButton*>(QLatin1String(name));
}
}  // namespace

// The main window as it comes up: settings seeded, fonts, form, keys and placement.
class TestTonvik : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, and again before each data row, so no row sees
    // the settings of the one before.
    void init();

    void firstStartWritesExactlyTwoKeys();
    void startSettings_data();
    void startSettings();
    void defaultSenderBecomesTheTitle_data();
    void defaultSenderBecomesTheTitle();
    void sizeAndKeysAfterStart();
    void placement_data();
    void placement();
    void readResourceOfAMissingFile();
    void fontFamiliesResolve_data();
    void fontFamiliesResolve();
    void grabShowsKeysTitleAndVersion();
    void alarmLabelsInTheWindowsGrey();
    void keysTakeTouchesOnTheirTopRows_data();
    void keysTakeTouchesOnTheirTopRows();
    void touchDuringAFadeReachesThePageComingIn_data();
    void touchDuringAFadeReachesThePageComingIn();
};

void TestTonvik::init()
{
    QSettings settings;
    settings.clear();
    // Writes the cleared state to the file at once instead of leaving it to the event loop or the
    // destructor.
    settings.sync();
}

void TestTonvik::firstStartWritesExactlyTwoKeys()
{
    QString fileName;
    {
        // The object lives only long enough to give its path. It has to be gone before the file is
        // removed, or its destructor could still write to that file.
        QSettings settings;
        fileName = settings.fileName();
    }
    // Guards the removal below: the test goes on only if the settings file lies under the test's
    // own home, not in the user's real configuration.
    QVERIFY(fileName.startsWith(TonvikTest::homePath()));
    QFile::remove(fileName);

    const QString station = firstBuiltInStation();
    QVERIFY2(!station.isEmpty(), "the built-in station list must be in the bundle");
    {
        // The window is destroyed at the end of this block. No event loop runs in between, so the
        // file looked for below has to be there by the end of the window's life.
        Tonvik window;
        // Shown before the window ever is.
        QCOMPARE(label(window, "_currentTitle")->text(), station.section(QLatin1Char(';'), 0, 0));
        // Field 0 of the station line is the title and field 1 the address, so "Name;url" must
        // arrive as title "Name" and url "url".
        QCOMPARE(window.currentEntry().url, station.section(QLatin1Char(';'), 1, 1));
        QCOMPARE(window.currentEntry().kind, 20);
    }
    QVERIFY(QFile::exists(fileName));
    QSettings settings;
    // Compares the whole list, so an additional key written at start fails here just as a missing
    // one does.
    QCOMPARE(settings.allKeys(), QStringList({"DefaultSender", "SongsPath"}));
    QCOMPARE(settings.value("DefaultSender").toString(), station);
    QCOMPARE(settings.value("SongsPath").toString(), documents() + "/my.tonvik/");
}

void TestTonvik::startSettings_data()
{
    // The marker is needed because an empty string is a case of its own: it is stored as a present
    // but empty key, while "-" leaves the key out.
    QTest::addColumn<QString>("songsPath");  // "-": absent
    QTest::addColumn<QString>("songsDir");   // "-": absent
    QTest::addColumn<QString>("expected");   // "DOCS" stands for the documents directory

    QTest::addRow("neither set") << "-"
                                 << "-"
                                 << "DOCS/my.tonvik/";
    // SongsDir is taken relative to the documents directory and joined as it stands: "/Musik/"
    // brings its own slashes and gives DOCS/Musik/.
    QTest::addRow("SongsDir used while SongsPath is absent") << "-"
                                                             << "/Musik/"
                                                             << "DOCS/Musik/";
    QTest::addRow("SongsDir used while SongsPath is empty") << ""
                                                            << "/Musik/"
                                                            << "DOCS/Musik/";
    // The path is neither checked for existence nor given a trailing slash; it must come back
    // exactly as it was stored.
    QTest::addRow("SongsPath to a missing folder is kept") << "/no/such/folder"
                                                           << "-"
                                                           << "/no/such/folder";
    QTest::addRow("SongsDir ignored once SongsPath is set") << "/srv/songs"
                                                            << "/Musik/"
                                                            << "/srv/songs";
}

void TestTonvik::startSettings()
{
    QFETCH(QString, songsPath);
    QFETCH(QString, songsDir);
    QFETCH(QString, expected);
    // Done here and not in the table, so the rows stay readable; rows with an absolute path hold
    // no "DOCS" and pass through unchanged.
    expected.replace("DOCS", documents());
    {
        QSettings settings;
        // With a station already present the start has none to seed, and the last comparison shows
        // that an existing value is kept.
        settings.setValue("DefaultSender", "Test;http://localhost/x.mp3");
        if (songsPath != "-")
            settings.setValue("SongsPath", songsPath);
        if (songsDir != "-")
            settings.setValue("SongsDir", songsDir);
    }
    {
        // Building and destroying the window is the whole action; what it did is read back from
        // the settings.
        Tonvik window;
    }
    QSettings settings;
    QCOMPARE(settings.value("SongsPath").toString(), expected);
    QCOMPARE(settings.contains("SongsDir"), songsDir != "-");  // never written
    if (songsDir != "-")
        QCOMPARE(settings.value("SongsDir").toString(), songsDir);
    QCOMPARE(settings.value("DefaultSender").toString(), QStringLiteral("Test;http://localhost/x.mp3"));
}

void TestTonvik::defaultSenderBecomesTheTitle_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("url");
    QTest::addRow("name and address") << "Radio X;http://x.example/live"
                                      << "Radio X"
                                      << "http://x.example/live";
    // A line counts as an entry only if it splits into exactly two parts. "a;b;c" has three, so
    // title and address both stay empty and "a" is not used.
    QTest::addRow("three parts give an empty entry") << "a;b;c"
                                                     << ""
                                                     << "";
    QTest::addRow("no separator gives an empty entry") << "just a name"
                                                       << ""
                                                       << "";
}

void TestTonvik::defaultSenderBecomesTheTitle()
{
    QFETCH(QString, line);
    QFETCH(QString, title);
    QFETCH(QString, url);
    // The temporary is destroyed at the end of the statement, so the value is stored before the
    // window below reads it.
    QSettings().setValue("DefaultSender", line);
    Tonvik window;
    QCOMPARE(label(window, "_currentTitle")->text(), title);
    QCOMPARE(window.currentEntry().title, title);
    QCOMPARE(window.currentEntry().url, url);
}

void TestTonvik::sizeAndKeysAfterStart()
{
    Tonvik window;
    QCOMPARE(window.size(), QSize(800, 440));
    QCOMPARE(window.objectName(), QStringLiteral("TonvikWidget"));
    QCOMPARE(window.windowTitle(), QStringLiteral("OxTonvik"));
    QCOMPARE(label(window, "_version")->text(), QStringLiteral("Tonvik " TONVIK_VERSION));
    // Children of a window that is not shown report isVisible() as false, so the visibility checks
    // have to come after this.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Play holds the shared place; the Clock page is current; nothing plays.
    QVERIFY(key(window, "_buttonPlay")->isVisible());
    QVERIFY(!key(window, "_buttonPause")->isVisible());
    QVERIFY(key(window, "_buttonClock")->isChecked());
    QVERIFY(!key(window, "_buttonStop")->isEnabled());
    QCOMPARE(window.currentState(), Tonvik::Clock);
    // Each pair lies on exactly the same rectangle, so visibility alone decides which of the two
    // keys is seen and touched.
    QCOMPARE(key(window, "_buttonBack")->geometry(), key(window, "_buttonShutdown")->geometry());
    QCOMPARE(key(window, "_buttonPause")->geometry(), key(window, "_buttonPlay")->geometry());

    // The Clock page leaves the dial to the key bar, so Shutdown holds the other place.
    QVERIFY(window.control(Tonvik::Clock));
    QVERIFY(window.control(Tonvik::Clock)->isVisible());
    QVERIFY(key(window, "_buttonShutdown")->isVisible());
    QVERIFY(!key(window, "_buttonBack")->isVisible());
}

void TestTonvik::placement_data()
{
    // The rows follow x = (width - 800) / 2 and y = (height - 440) / 2 + 40. For 1920 x 1040 that
    // is 1120 / 2 = 560 and 600 / 2 + 40 = 340.
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QPoint>("position");
    QTest::addRow("the device's 800 x 480 screen") << QSize(800, 480) << QPoint(0, 60);
    QTest::addRow("a desktop screen") << QSize(1920, 1040) << QPoint(560, 340);
    // The differences are -1 and -1; integer division makes both 0, giving (0, 40). Rounding down
    // would give (-1, 39).
    QTest::addRow("odd sizes truncate towards zero") << QSize(799, 439) << QPoint(0, 40);
    // A negative x is intended: the 800 px window stays centred on 640 px and sticks out by 80 px
    // on either side.
    QTest::addRow("a smaller screen") << QSize(640, 400) << QPoint(-80, 20);
}

void TestTonvik::placement()
{
    QFETCH(QSize, available);
    QFETCH(QPoint, position);
    QCOMPARE(Tonvik::startPosition(available), position);
}

void TestTonvik::readResourceOfAMissingFile()
{
    const QString path = TonvikTest::homePath() + "/no-such-file.css";
    QFile file(path);
    // The failed open is what fills errorString(), so it has to come before the comparison below.
    QVERIFY(!file.open(QIODevice::ReadOnly | QIODevice::Text));
    // On failure readResource() hands back the error text in place of the content, so a caller
    // can't tell the two apart by emptiness.
    QCOMPARE(readResource(path), file.errorString());
    QVERIFY(!readResource(path).isEmpty());
    QCOMPARE(readResource(":/data/no-such-entry"), QStringLiteral("No such file or directory"));
}

void TestTonvik::fontFamiliesResolve_data()
{
    QTest::addColumn<QString>("family");
    for (const char* family : {"Grado Gradoo Nf", "Valley Grrrl NF", "Josefin Sans", "Josefin Sans SemiBold",
                               "Josefin Sans Light", "Selznick Remix NF"})
        QTest::addRow("%s", family) << QString(family);
}

void TestTonvik::fontFamiliesResolve()
{
    QFETCH(QString, family);
    Tonvik window;  // registers the built-in fonts
    // QFontInfo reports the font really matched, whereas QFont would just repeat the name asked
    // for. If a family is not registered, the fallback's name shows up here.
    QCOMPARE(QFontInfo(QFont(family, 14)).family(), family);
}

void TestTonvik::grabShowsKeysTitleAndVersion()
{
    QSettings().setValue("DefaultSender", firstBuiltInStation());
    Tonvik window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.control(Tonvik::Clock));
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(window.control(Tonvik::Clock)->graphicsEffect());
    QVERIFY(effect);
    // A grab taken during the fade would hold blended colours, so the page must have reached full
    // opacity first.
    QTRY_COMPARE_WITH_TIMEOUT(effect->opacity(), 1.0, 10000);  // the Clock page has faded in
    // Brings the grab to the same pixel format as the expected pictures built below, so images can
    // be compared directly.
    const QImage grab = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    TonvikTest::saveImageIfAsked(grab, "window.png");

    // Each visible key shows its picture; the Clock key, checked, shows its "hover" one.
    const QVector<QPair<const char*, QString>> keys = {
        {"_buttonPlay", "play"},     {"_buttonStop", "stop"},
        {"_buttonAlarm", "alarm"},   {"_buttonClock", "clock.hover"},
        {"_buttonSender", "sender"}, {"_buttonSongs", "songs"},
        {"_buttonUSB", "usb"}};
    for (const auto& [name, picture] : keys) {
        const QImage drawn(QStringLiteral(":/images/tonvik.%1.png").arg(picture));
        QVERIFY2(!drawn.isNull(), qPrintable(picture));
        QImage expected(drawn.size(), QImage::Format_RGB32);
        expected.fill(Qt::black);
        // Painted over black because a picture may be partly transparent and the target has no
        // alpha; the window's ground behind the keys is expected to be black as well.
        QPainter(&expected).drawImage(0, 0, drawn);
        // The button's frame may inset the picture by a few pixels; its middle must match.
        const QImage middle = expected.copy(8, 8, 44, 44);
        // pos() counts from the key's parent but is used as a place in the grab, so that parent
        // has to start at the window's origin.
        const QPoint at = key(window, name)->pos();
        bool found = false;
        // Tries 25 offsets, 0 to 4 px each way, until one matches exactly. With an inset of (2, 1)
        // the match is the 44 x 44 area that starts 10 px right of and 9 px below the key's
        // corner.
        for (int dy = 0; dy <= 4 && !found; ++dy)
            for (int dx = 0; dx <= 4 && !found; ++dx)
                found = grab.copy(QRect(at + QPoint(8 + dx, 8 + dy), middle.size())) == middle;
        QVERIFY2(found, name);
    }

    // Title bar and version line carry light text on their dark ground.
    auto lightPixels = [&](const QRect& area) {
        int count = 0;
        // QRect's bottom() and right() are inclusive, hence <=: the 400 x 25 area from (10, 335)
        // covers columns 10 to 409 and rows 335 to 359.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += qGray(grab.pixel(x, y)) > 150;
        return count;
    };
    QVERIFY(lightPixels(QRect(10, 335, 400, 25)) > 100);
    QVERIFY(lightPixels(QRect(250, 373, 300, 30)) > 100);
    QCOMPARE(QFontInfo(label(window, "_currentTitle")->font()).family(), QStringLiteral("Valley Grrrl NF"));
    QCOMPARE(QFontInfo(label(window, "_version")->font()).family(), QStringLiteral("Josefin Sans SemiBold"));
}

// The alarm page's disabled labels take the window's grey, not the page base's near-white.
void TestTonvik::alarmLabelsInTheWindowsGrey()
{
    QSettings().setValue("DefaultSender", "Test;http://127.0.0.1:1/none.mp3");
    Tonvik window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.onChangeState(Tonvik::Alarm);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(window.control(Tonvik::Alarm)->graphicsEffect());
    QVERIFY(effect);
    QTRY_COMPARE_WITH_TIMEOUT(effect->opacity(), 1.0, 10000);
    // The leaving Clock page must be gone too, or its pixels could mix with the labels.
    QTRY_VERIFY(!window.control(Tonvik::Clock)->isVisible());
    const QImage grab = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const char* name : {"_labelAlarm", "_labelRepeat", "_labelWeekdays"}) {
        // The geometry is relative to the Alarm page, so using it on the window's grab relies on
        // the page sitting at the window's top left corner.
        const QRect area = window.control(Tonvik::Alarm)->findChild<QLabel*>(QLatin1String(name))->geometry();
        // Smoothed glyph edges are darker than the text colour on a dark ground, so the brightest
        // pixel is the one that carries the colour itself.
        int brightest = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                brightest = qMax(brightest, qGray(grab.pixel(x, y)));
        // The window's style sheet colour, "grey"; the page base would give 234.
        QVERIFY2(brightest == qGray(QColor("grey").rgb()),
                 qPrintable(QString("%1: %2").arg(name).arg(brightest)));
    }
}

// The clock and alarm pages are 275 high and lie over the key row's top 15 px.
void TestTonvik::keysTakeTouchesOnTheirTopRows_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("keyName");
    QTest::addColumn<int>("to");
    QTest::addRow("Alarm key over the Clock page") << 3 << "_buttonAlarm" << 4;
    QTest::addRow("Clock key over the Alarm page") << 4 << "_buttonClock" << 3;
    // The key leads to state 3, the Clock, since Back has no page of its own to stay on.
    QTest::addRow("Back key over the Alarm page") << 4 << "_buttonBack" << 3;
    QTest::addRow("Shutdown key over the Clock page") << 3 << "_buttonShutdown" << 9;
}

void TestTonvik::keysTakeTouchesOnTheirTopRows()
{
    QFETCH(int, from);
    QFETCH(QString, keyName);
    QFETCH(int, to);
    QSettings().setValue("DefaultSender", "Test;http://127.0.0.1:1/none.mp3");
    Tonvik window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.onChangeState(from);
    // bottom() is top + height - 1, so a 275 px page at the window's top ends on row 274.
    QCOMPARE(window.control(from)->geometry().bottom(), 274);
    OxRadioButton* target = key(window, qPrintable(keyName));
    QVERIFY(target->isVisible());
    // First, middle and last of the 15 key rows that the page overlaps.
    for (int row : {0, 7, 14}) {
        // The previous click has changed the page, so each row starts again from the page that
        // does the covering.
        window.onChangeState(from);
        // Through the window, as a touch arrives, so that whatever lies on top gets it.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          target->geometry().topLeft() + QPoint(32, row));
        QVERIFY2(window.currentState() == to, qPrintable(QString("row %1").arg(row)));
    }
}

// While two pages cross-fade both are on screen, and the one on top takes every touch: that must be
// the page coming in, whatever page was made first.
void TestTonvik::touchDuringAFadeReachesThePageComingIn_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addRow("Sender to Alarm") << int(Tonvik::Sender) << int(Tonvik::Alarm);
    QTest::addRow("Songs to Clock") << int(Tonvik::Songs) << int(Tonvik::Clock);
    QTest::addRow("USB to Clock") << int(Tonvik::USB) << int(Tonvik::Clock);
    QTest::addRow("Shutdown to Alarm") << int(Tonvik::Shutdown) << int(Tonvik::Alarm);
}

void TestTonvik::touchDuringAFadeReachesThePageComingIn()
{
    QFETCH(int, from);
    QFETCH(int, to);
    Tonvik window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.onChangeState(from);
    // Waits until the first page is gone, so that just two pages are involved in the next change;
    // in the rows that lead to the Clock it also has to be out before it can come in.
    QTRY_VERIFY(!window.control(Tonvik::Clock)->isVisible());
    window.onChangeState(to);
    OxControl* coming = window.control(to);
    QVERIFY(window.control(from)->isVisible());  // still fading out
    // childAt() gives the topmost visible widget at that point, the one a touch would reach. It
    // may be something inside the page, which is why a descendant is accepted below.
    const QWidget* touched = window.childAt(coming->geometry().center());
    QVERIFY(touched == coming || coming->isAncestorOf(touched));
}

TONVIK_TEST_MAIN(TestTonvik)
#include "tst_tonvik.moc"
