/*
 * Checks the spectrum and volume bar widgets by their pixels, paint events and values. The widgets
 * sit in a black Host; a test feeds them values, dial steps or mouse events, then reads colours
 * from a grab, which paints everything afresh, or from the screen, which shows only what the
 * widget repainted by itself. Where the two agree, the widget asked for every repaint it needed;
 * PaintLog tells whether it asked for more. A grab sends paint events too, so it must not come
 * between a change and the reading of the log.
 */
#include "widgets/oxspectrumwidget.h"
#include "widgets/oxvolumewidget.h"

#include "support/testmain.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Runs from the dark end to the bright one, while blocks are counted the other way: with 14 or 16
// blocks, block 0 takes index 13.
const QStringList DefaultColors{"#010130", "#20014e", "#0C0786", "#40039C", "#6A00A7", "#8F0DA3", "#B02A8F",
                                "#CA4678", "#E06461", "#F1824C", "#FCA635", "#FCCC25", "#FFEE00", "#EFF821"};
const QColor Background(Qt::black);
using BarValues = QMap<int, float>;  // bar -> value, the others 0

// A black host, as the pages and the window are, so that gaps show the parent's background.
struct Host
{
    QWidget widget;
    explicit Host(QSize size)
    {
        widget.setStyleSheet("background:black;");
        widget.resize(size);
    }
    // Converted to RGB32 like onScreen(), so that comparing the two images is not upset by a mere
    // difference in pixel format.
    QImage grab() { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    void show()
    {
        widget.show();
        // QVERIFY leaves the enclosing function with a plain return when it fails, so it needs a
        // function returning void.
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
    }
};

// The regions of the paint events one widget receives.
struct PaintLog : QObject
{
    // Union of the regions in the widget's own coordinates. Painting the same pixels twice leaves
    // it unchanged, which is why the events are counted as well.
    QRegion painted;
    int events = 0;
    explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++events;
        }
        // False lets the event go on to the widget, so that watching does not stop the painting.
        return false;
    }
    void clear()
    {
        painted = QRegion();
        events = 0;
    }
};

QColor pixel(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// Hands the event straight to the widget and returns once it is handled. No window system decides
// who receives it, so an x outside the widget arrives too, as the drags to 320 and -20 need.
void sendMouse(QWidget* widget, QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(x, 20), widget->mapToGlobal(QPoint(x, 20)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// What the screen shows of a shown top-level widget: its window's backing store, painted only
// by the widget's own repaints (a grab of the widget would paint it afresh).
QImage onScreen(QWidget& window)
{
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The screen once the repaints scheduled so far have been delivered.
QImage afterRepaints(QWidget& window)
{
    // A widget's update() only schedules a repaint. This pass through the event loop delivers it,
    // and updates made before the pass are merged.
    QCoreApplication::processEvents();
    return onScreen(window);
}

// Rows lit per bar, counted from the pixels of one column inside the bar.
int litBlocks(const QImage& image, int x)
{
    // Reads one row in each 15-pixel step, from the bottom up. At height 255 the first y is 242,
    // so row 243 is read, inside the lowest block's rows 240 to 251; the last y is 2, which makes
    // 17 samples.
    int blocks = 0;
    for (int y = image.height() - 13; y >= 0; y -= 15)
        if (pixel(image, x, y + 1) != Background)
            ++blocks;
    return blocks;
}

// Index of the colour the wedge gives block i of any bar, from the default list of 14 and 32 blocks.
QColor wedgeColor(int i)
{
    // Block 23 gives 13 - 10.0625 = 2.9375, cut to 2. Block 31 gives -0.56, which is still cut to
    // 0; block 32 would give -1, outside the list.
    return QColor(DefaultColors.at(int(13 - i * (14.0 / 32.0))));
}
}  // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data only fills a table;
// the slot of the same name without the ending then runs once per row, and its QFETCH names and
// types must match the columns.
class TestOxBarWidget : public QObject
{
    Q_OBJECT

private slots:
    void blockColors_data();
    void blockColors();
    void colorRangeSetsBlockCount();
    void spectrumBlocks_data();
    void spectrumBlocks();
    void spectrumValueLists();
    void spectrumRepaintsOnlyBarsThatChange_data();
    void spectrumRepaintsOnlyBarsThatChange();
    void volumeWedge_data();
    void volumeWedge();
    void volumeDialSteps_data();
    void volumeDialSteps();
    void volumeDialStepShowsOnScreen_data();
    void volumeDialStepShowsOnScreen();
    void volumeDrag();
    void volumeRepaintsOnlyBarsThatComeOrGo_data();
    void volumeRepaintsOnlyBarsThatComeOrGo();
    void degenerateSizesPaintSafely_data();
    void degenerateSizesPaintSafely();
};

void TestOxBarWidget::blockColors_data()
{
    // Entry i is the index into DefaultColors expected for block i. The rows with blocks fit
    // int((numBlocks - 1 - i) * 14 / numBlocks), held at 0: with 4 blocks 10.5 gives 10, then come
    // 7, 3 and 0; with 16 blocks, blocks 6 and 7 give 7.875 and 7, hence the repeated 7.
    QTest::addColumn<int>("numBlocks");
    QTest::addColumn<QVector<int>>("indices");
    QTest::addRow("spectrum: 16 blocks over 14 colours, 17th block darkest")
        << 16 << QVector<int>{13, 12, 11, 10, 9, 8, 7, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0};
    QTest::addRow("14 blocks map one to one")
        << 14 << QVector<int>{13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    QTest::addRow("4 blocks spread over the list, below the list held at the darkest")
        << 4 << QVector<int>{10, 7, 3, 0, 0, 0};
    QTest::addRow("stacks far taller than the list held at the darkest")
        << 16 << QVector<int>{13, 12, 11, 10, 9, 8, 7, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    QTest::addRow("no blocks: brightest, no division by zero") << 0 << QVector<int>{13, 13};
}

void TestOxBarWidget::blockColors()
{
    QFETCH(int, numBlocks);
    QFETCH(QVector<int>, indices);
    OxSpectrumWidget widget(nullptr);
    widget.setNumBlocks(numBlocks);
    // The list may be longer than numBlocks, so blocks past the last one are asked for as well.
    for (int block = 0; block < indices.size(); ++block) {
        const QColor expected(DefaultColors.at(indices.at(block)));
        QCOMPARE(widget.getBlockColor(block, block), expected);
        QCOMPARE(widget.getBlockColor(0, block), expected);  // the bar does not matter
    }
}

void TestOxBarWidget::colorRangeSetsBlockCount()
{
    OxVolumeWidget widget(nullptr);
    QCOMPARE(widget.numBlocks(), 32);
    QCOMPARE(widget.numBars(), 32);
    QCOMPARE(widget.padding(), 3);
    QCOMPARE(widget.value(), 0);
    QCOMPARE(widget.rangeTo(), 99);
    QVERIFY(widget.acceptDial());

    // The block count follows the length of the list, and the list is read from its end: block 0
    // takes the last name, block 4 the first.
    widget.setColorRange(QStringList{"red", "#00ff00", "no such colour", "#0000FF", "white"});
    QCOMPARE(widget.numBlocks(), 5);
    QCOMPARE(widget.getBlockColor(0, 0), QColor(Qt::white));
    QVERIFY(!widget.getBlockColor(0, 2).isValid());  // an unparsable name stays in the list
    QCOMPARE(widget.getBlockColor(0, 4), QColor(Qt::red));

    widget.setColorRange(QVector<QColor>{Qt::blue, Qt::green});
    QCOMPARE(widget.numBlocks(), 2);
    QCOMPARE(widget.getBlockColor(0, 0), QColor(Qt::green));

    // With no colours at all the answer is an invalid QColor, unlike no blocks over a filled list,
    // where blockColors() expects the brightest.
    widget.setColorRange(QVector<QColor>{});
    QCOMPARE(widget.numBlocks(), 0);
    QVERIFY(!widget.getBlockColor(0, 0).isValid());
}

void TestOxBarWidget::spectrumBlocks_data()
{
    // The rows fit int(value * 17), 17 being the 255 / 15 steps in the height: 0.5 gives 8.5 and
    // lights 8, 0.03 gives 0.51 and lights none, 0.06 gives 1.02 and lights one.
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("lit");
    QTest::addRow("1 lights 17 blocks, one more than the bar has") << 1.0f << 17;
    QTest::addRow("0.5 lights 8 blocks") << 0.5f << 8;
    QTest::addRow("0.03 lights nothing") << 0.03f << 0;
    QTest::addRow("0.06 lights one block, the brightest") << 0.06f << 1;
}

// The player page's geometry: 800 x 255, blocks of 47 x 12 on a grid of 50 x 15, aligned to the
// bottom edge, the top block of every stack the brightest colour.
void TestOxBarWidget::spectrumBlocks()
{
    QFETCH(float, value);
    QFETCH(int, lit);
    Host host(QSize(800, 255));
    OxSpectrumWidget spectrum(&host.widget);
    spectrum.setGeometry(0, 0, 800, 255);
    OxValVec values(16, 0.0f);
    values[3] = value;
    values[15] = value;
    spectrum.onValueListChanged(values);
    const QImage image = host.grab();

    const QVector<int> indices{13, 12, 11, 10, 9, 8, 7, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0};
    for (int bar : {3, 15}) {
        const int x = bar * 50;
        for (int i = 0; i < lit; ++i) {
            // Here i counts from the top of the stack down. With 8 lit blocks the first starts at
            // 255 - 120 = 135 and the last at 240. The colour goes with the place in the stack,
            // not the height on the screen, so a short stack begins with the brightest too.
            const int top = 255 - lit * 15 + i * 15;
            const QColor color(DefaultColors.at(indices.at(i)));
            QCOMPARE(pixel(image, x, top), color);
            QCOMPARE(pixel(image, x + 46, top + 11), color);
            QCOMPARE(pixel(image, x + 47, top), Background);  // gap right of the block
            QCOMPARE(pixel(image, x, top + 12), Background);  // gap below the block
        }
        // The loop above looks only where blocks are expected; counting the whole column also
        // catches one too many.
        QCOMPARE(litBlocks(image, x + 20), lit);
    }
    for (int bar : {0, 2, 4, 14})
        QCOMPARE(litBlocks(image, bar * 50 + 20), 0);
}

void TestOxBarWidget::spectrumValueLists()
{
    Host host(QSize(800, 255));
    OxSpectrumWidget spectrum(&host.widget);
    spectrum.setGeometry(0, 0, 800, 255);

    OxValVec spectrumOf2048(2048, 1.0f);
    spectrum.onValueListChanged(spectrumOf2048);
    QCOMPARE(spectrum.values().size(), 16);
    QImage image = host.grab();
    for (int bar = 0; bar < 16; ++bar)
        QCOMPARE(litBlocks(image, bar * 50 + 10), 17);
    QCOMPARE(pixel(image, 799, 254), Background);  // nothing right of the 16th bar's block

    spectrum.clearValueList();
    QCOMPARE(spectrum.values(), OxValVec(16, 0.0f));
    image = host.grab();
    for (int bar = 0; bar < 16; ++bar)
        QCOMPARE(litBlocks(image, bar * 50 + 10), 0);

    spectrum.onValueListChanged(OxValVec{0.5f});  // shorter lists are padded with zeros
    QCOMPARE(spectrum.values().size(), 16);
    image = host.grab();
    QCOMPARE(litBlocks(image, 10), 8);
    QCOMPARE(litBlocks(image, 60), 0);

    spectrum.onValueListChanged(OxValVec{});
    image = host.grab();
    QCOMPARE(litBlocks(image, 10), 0);

    // More bars than values: the extra bars stay dark, nothing is read past the list.
    spectrum.onValueListChanged(OxValVec(16, 1.0f));
    // The 16 values stay while the grid becomes 800 / 20 = 40 pixels a bar, so bar 15 starts at x
    // 600 and bar 19, which has no value, at x 760.
    spectrum.setNumBars(20);
    image = host.grab();
    QCOMPARE(litBlocks(image, 15 * 40 + 10), 17);
    QCOMPARE(litBlocks(image, 19 * 40 + 10), 0);
}

void TestOxBarWidget::spectrumRepaintsOnlyBarsThatChange_data()
{
    // By int(value * 17), 0.5 and 0.52 both light 8 blocks and 0.02 none, so the first row changes
    // no pixel, while 0.6 lights 10. In the last row bar 11 was never lit at 0.01, so clearing
    // leaves it out.
    QTest::addColumn<BarValues>("before");
    QTest::addColumn<BarValues>("after");  // empty: the list is cleared
    QTest::addColumn<QList<int>>("repainted");
    QTest::addRow("a bar moving inside its top block repaints nothing")
        << BarValues{{3, 0.5f}} << BarValues{{3, 0.52f}, {7, 0.02f}} << QList<int>{};
    QTest::addRow("a bar gaining two blocks repaints that bar alone")
        << BarValues{{3, 0.5f}, {4, 0.5f}} << BarValues{{3, 0.6f}, {4, 0.5f}} << QList<int>{3};
    QTest::addRow("the outer bars changing repaint the two of them")
        << BarValues{{0, 0.2f}, {15, 1.0f}} << BarValues{{0, 0.9f}, {15, 0.1f}} << QList<int>{0, 15};
    QTest::addRow("clearing repaints only the bars that were lit")
        << BarValues{{2, 1.0f}, {9, 0.3f}, {11, 0.01f}} << BarValues{} << QList<int>{2, 9};
}

// Buffers arrive about 38 times a second; a bar whose lit blocks stay the same keeps its pixels.
void TestOxBarWidget::spectrumRepaintsOnlyBarsThatChange()
{
    QFETCH(BarValues, before);
    QFETCH(BarValues, after);
    QFETCH(QList<int>, repainted);
    const auto values = [](const BarValues& bars) {
        OxValVec v(16, 0.0f);
        for (auto it = bars.cbegin(); it != bars.cend(); ++it)
            v[it.key()] = it.value();
        return v;
    };
    Host host(QSize(800, 255));
    OxSpectrumWidget spectrum(&host.widget);
    spectrum.setGeometry(0, 0, 800, 255);
    host.show();
    spectrum.onValueListChanged(values(before));
    // Brings the screen up to date before the log is installed, so that the log holds only what
    // the change below causes.
    QCOMPARE(afterRepaints(host.widget), host.grab());

    PaintLog log(&spectrum);
    if (after.isEmpty())
        spectrum.clearValueList();
    else
        spectrum.onValueListChanged(values(after));
    const QImage screen = afterRepaints(host.widget);
    QRegion expected;
    for (int bar : repainted)
        expected += QRect(bar * 50, 0, 50, 255);
    // A changed bar counts as its whole 50-pixel column, gap included: bar 3 is x 150 to 199. This
    // has to come before host.grab(), whose own painting would be added to the log.
    QCOMPARE(log.painted, expected);
    QCOMPARE(log.events, repainted.isEmpty() ? 0 : 1);
    QCOMPARE(screen, host.grab());

    // A new size lays every bar out again.
    log.clear();
    // The bars become 640 / 16 = 40 pixels wide and move, so a bar must be repainted here even if
    // its number of lit blocks stays the same.
    spectrum.setGeometry(0, 0, 640, 255);
    spectrum.onValueListChanged(values(before));
    afterRepaints(host.widget);
    QVERIFY(log.painted.contains(QRect(0, 0, 640, 255)));
    QCOMPARE(afterRepaints(host.widget), host.grab());
}

void TestOxBarWidget::volumeWedge_data()
{
    // The rows fit a bar being drawn when value * 302 / 99 is greater than its x: 1 fills 3.05,
    // short of x 5; 2 fills 6.1; 50 fills 152.5 and takes in the 17th bar at x 149.
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("bars");
    QTest::addRow("0 draws nothing") << 0 << 0;
    QTest::addRow("1 fills 3 pixels, short of the first bar") << 1 << 0;
    QTest::addRow("2 draws the first bar") << 2 << 1;
    QTest::addRow("50 draws 17 bars") << 50 << 17;
    QTest::addRow("99 draws 33 bars up to x 293") << 99 << 33;
}

// The window's volume bar, 306 x 58: a frame of rgb(44,44,44) inside a 2-pixel margin, bars 6
// pixels wide every 9 pixels from x 5; blocks of height -1 come out as one-pixel lines at rows
// 51, 49, ...; the lowest the brightest.
void TestOxBarWidget::volumeWedge()
{
    QFETCH(int, value);
    QFETCH(int, bars);
    Host host(QSize(306, 58));
    OxVolumeWidget volume(&host.widget);
    volume.setGeometry(0, 0, 306, 58);
    volume.setValue(value);
    const QImage image = host.grab();

    const QColor frameFill(44, 44, 44);
    QCOMPARE(pixel(image, 0, 29), Background);          // margin
    QCOMPARE(pixel(image, 2, 29), QColor(66, 66, 66));  // pen of the rounded frame
    QCOMPARE(pixel(image, 150, 10), frameFill);

    int drawn = 0;
    // Stops at the first place without a bar, so drawn counts an unbroken run from the left. The
    // last place tried is x 302, one past the 33rd bar, where even a full wedge must end.
    for (int x = 5; x < 303; x += 9) {
        if (pixel(image, x, 51) == frameFill)
            break;
        // The height follows from the place alone: x 5 gives round(0.4) + 1 = 1 block, x 149 gives
        // round(11.84) + 1 = 13, x 293 gives round(23.28) + 1 = 24.
        const int count = std::min(int(std::lround(x / 302.0 * 24)) + 1, 24);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(pixel(image, x, 51 - 2 * i), wedgeColor(i));
            QCOMPARE(pixel(image, x + 5, 51 - 2 * i), wedgeColor(i));
            QCOMPARE(pixel(image, x, 52 - 2 * i), frameFill);
            QCOMPARE(pixel(image, x + 6, 51 - 2 * i), frameFill);
        }
        QCOMPARE(pixel(image, x, 51 - 2 * count), frameFill);
        ++drawn;
    }
    QCOMPARE(drawn, bars);
    if (bars == 33) {
        QCOMPARE(pixel(image, 293, 51 - 2 * 23), wedgeColor(23));  // the tallest bar: 24 blocks
        QCOMPARE(wedgeColor(23), QColor("#0C0786"));
    }
}

void TestOxBarWidget::volumeDialSteps_data()
{
    // The dial keeps the value within 0 to 99, unlike a drag, which volumeDrag() expects to run
    // past both ends.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");
    QTest::addRow("+1 at 99 stays") << 99 << 1 << 99;
    QTest::addRow("-1 at 0 stays") << 0 << -1 << 0;
    QTest::addRow("+5 at 97 clamps to 99") << 97 << 5 << 99;
    QTest::addRow("-3 at 10 gives 7") << 10 << -3 << 7;
    QTest::addRow("+1 at 0 gives 1") << 0 << 1 << 1;
}

void TestOxBarWidget::volumeDialSteps()
{
    QFETCH(int, start);
    QFETCH(int, delta);
    QFETCH(int, expected);
    OxVolumeWidget volume(nullptr);
    volume.setValue(start);
    OxDialHandler* handler = &volume;  // the window reaches it as a dial handler too
    handler->onDialDeltaChanged(delta);
    QCOMPARE(volume.value(), expected);
}

void TestOxBarWidget::volumeDialStepShowsOnScreen_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("delta");
    QTest::addRow("20 up to 50") << 20 << 30;
    QTest::addRow("50 down to 20") << 50 << -30;
    QTest::addRow("0 up to 5: the first bars appear") << 0 << 5;
}

// A step of the dial shows the new level at once, not at the next repaint of something else.
void TestOxBarWidget::volumeDialStepShowsOnScreen()
{
    QFETCH(int, start);
    QFETCH(int, delta);
    Host reference(QSize(306, 58));
    OxVolumeWidget referenceVolume(&reference.widget);
    referenceVolume.setGeometry(0, 0, 306, 58);
    referenceVolume.setValue(start + delta);
    // A second widget set directly to the final level supplies the picture the screen has to
    // reach.
    const QImage expected = reference.grab();

    Host host(QSize(306, 58));
    OxVolumeWidget volume(&host.widget);
    volume.setGeometry(0, 0, 306, 58);
    volume.setValue(start);
    host.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host.widget));
    QTRY_COMPARE(onScreen(host.widget), host.grab());
    // Were the two pictures alike already, the last comparison would pass without any repaint.
    QVERIFY(onScreen(host.widget) != expected);

    OxDialHandler* handler = &volume;
    handler->onDialDeltaChanged(delta);
    QCOMPARE(volume.value(), start + delta);
    QTRY_COMPARE(onScreen(host.widget), expected);
}

void TestOxBarWidget::volumeDrag()
{
    Host host(QSize(306, 58));
    OxVolumeWidget volume(&host.widget);
    volume.setGeometry(0, 0, 306, 58);
    QSignalSpy dragged(&volume, &OxVolumeWidget::valueDragged);

    volume.setValue(40);
    // The tap leaves the value alone yet still sends valueDragged: it is the one signal counted
    // after the right button's sequence, which adds none.
    sendMouse(&volume, QEvent::MouseButtonPress, 100, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&volume, QEvent::MouseButtonRelease, 100, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(volume.value(), 40);  // a tap moves nothing

    sendMouse(&volume, QEvent::MouseButtonPress, 100, Qt::RightButton, Qt::RightButton);
    sendMouse(&volume, QEvent::MouseMove, 200, Qt::NoButton, Qt::RightButton);
    sendMouse(&volume, QEvent::MouseButtonRelease, 200, Qt::RightButton, Qt::NoButton);
    QCOMPARE(volume.value(), 40);
    QCOMPARE(dragged.count(), 1);

    // During a drag the value is rnd(x * 99 / 304), 304 being the width less 2: 320 gives 104.2
    // and so 104, -20 gives -6.51 and so -7.
    sendMouse(&volume, QEvent::MouseButtonPress, 100, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&volume, QEvent::MouseMove, 152, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(volume.value(), 50);  // 152 * 99 / 304 = 49.5, half away from zero
    sendMouse(&volume, QEvent::MouseMove, 320, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(volume.value(), 104);  // past the edge: not clamped
    QCOMPARE(dragged.count(), 1);   // nothing announced while dragging
    QImage image = host.grab();
    QVERIFY(pixel(image, 298, 51) != QColor(44, 44, 44));  // the wedge reaches the edge
    sendMouse(&volume, QEvent::MouseMove, -20, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(volume.value(), -7);
    image = host.grab();
    QCOMPARE(pixel(image, 5, 51), QColor(44, 44, 44));
    sendMouse(&volume, QEvent::MouseMove, 76, Qt::NoButton, Qt::LeftButton);
    sendMouse(&volume, QEvent::MouseButtonRelease, 76, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(dragged.count(), 2);
    QCOMPARE(dragged.last().at(0).toInt(), 25);  // rnd(76 * 99 / 304) = rnd(24.75)

    // The move reports the left button as held and is still ignored: a drag lasts from press to
    // release, whatever buttons a move carries.
    sendMouse(&volume, QEvent::MouseMove, 200, Qt::NoButton, Qt::LeftButton);  // no press first
    QCOMPARE(volume.value(), 25);
}

void TestOxBarWidget::volumeRepaintsOnlyBarsThatComeOrGo_data()
{
    // 51 fills 155.6 pixels, short of the 18th bar at x 158; 52 fills 158.6 and reaches it. Each
    // bar that comes or goes costs its 9-pixel step at full height, so dropping those at x 158,
    // 167 and 176 repaints 27 pixels.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QRect>("repainted");  // null: no repaint
    QTest::addRow("50 to 51 keeps 17 bars: nothing") << 50 << 1 << QRect();
    QTest::addRow("51 to 52 adds the 18th bar") << 51 << 1 << QRect(158, 0, 9, 58);
    QTest::addRow("60 to 50 takes the 18th to 20th") << 60 << -10 << QRect(158, 0, 27, 58);
    QTest::addRow("96 to 97 adds the last bar at x 293") << 96 << 1 << QRect(293, 0, 9, 58);
    QTest::addRow("1 to 0 draws nothing either way") << 1 << -1 << QRect();
}

// Bars every 9 pixels from x 5 in the window's 306 x 58 bar; a bar's height depends on its place.
void TestOxBarWidget::volumeRepaintsOnlyBarsThatComeOrGo()
{
    QFETCH(int, start);
    QFETCH(int, delta);
    QFETCH(QRect, repainted);
    Host host(QSize(306, 58));
    OxVolumeWidget volume(&host.widget);
    volume.setGeometry(0, 0, 306, 58);
    volume.setValue(start);
    host.show();
    afterRepaints(host.widget);

    PaintLog log(&volume);
    volume.onDialDeltaChanged(delta);
    const QImage screen = afterRepaints(host.widget);
    QCOMPARE(log.painted, repainted.isNull() ? QRegion() : QRegion(repainted));
    QCOMPARE(screen, host.grab());
}

void TestOxBarWidget::degenerateSizesPaintSafely_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("numBars");
    QTest::addColumn<int>("numBlocks");
    QTest::addColumn<int>("rangeTo");
    QTest::addRow("widget smaller than a block") << QSize(5, 5) << 16 << 16 << 99;
    QTest::addRow("no bars") << QSize(306, 58) << 0 << 32 << 99;
    QTest::addRow("no blocks") << QSize(306, 58) << 32 << 0 << 99;
    QTest::addRow("range ending at 0") << QSize(306, 58) << 32 << 32 << 0;
    QTest::addRow("zero size") << QSize(0, 0) << 32 << 32 << 99;
    QTest::addRow("more blocks than colours") << QSize(306, 200) << 32 << 4 << 99;
}

// Sizes the system never uses must neither divide by zero, spin, nor read past the lists.
void TestOxBarWidget::degenerateSizesPaintSafely()
{
    QFETCH(QSize, size);
    QFETCH(int, numBars);
    QFETCH(int, numBlocks);
    QFETCH(int, rangeTo);
    Host host(QSize(400, 300));
    OxVolumeWidget volume(&host.widget);
    OxSpectrumWidget spectrum(&host.widget);
    // The casts give both pointers one type; the braced list could not deduce its element type
    // from two different ones.
    for (OxBarWidget* bar : {static_cast<OxBarWidget*>(&volume), static_cast<OxBarWidget*>(&spectrum)}) {
        bar->resize(size);
        bar->setNumBars(numBars);
        bar->setNumBlocks(numBlocks);
        bar->setRange(0, rangeTo);
    }
    volume.setValue(99);
    // Three times the value that fills a bar, to ask for far more blocks than a stack has.
    spectrum.onValueListChanged(OxValVec(16, 3.0f));
    host.grab();
    // Runs the drag arithmetic at these sizes as well. Nothing is compared: the test passes by
    // getting through.
    sendMouse(&volume, QEvent::MouseButtonPress, 1, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&volume, QEvent::MouseMove, 3, Qt::NoButton, Qt::LeftButton);
    host.grab();
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it.
TONVIK_TEST_MAIN(TestOxBarWidget)
#include "tst_oxbarwidget.moc"
