/*
 * Tests the toggle switch through the offset of its thumb and the pixels of a grabbed image. The
 * expected sizes follow from the two radii given to the constructor, track first and thumb second.
 * Colours are compared with a small tolerance, translucent ones against a mix worked out from the
 * background in the same image. setChecked has to move the thumb at once, while a mouse click
 * reports first and slides afterwards, so the click test shows the widget and waits. Each test
 * builds its own switch and shares no state with the others.
 */
#include "support/testmain.h"
#include "widgets/oxtoggleswitch.h"

#include <QSignalSpy>

namespace {
QColor blend(const QColor& over, const QColor& under, double opacity)
{
    return QColor::fromRgbF(over.redF() * opacity + under.redF() * (1 - opacity),
                            over.greenF() * opacity + under.greenF() * (1 - opacity),
                            over.blueF() * opacity + under.blueF() * (1 - opacity));
}

// Allows a difference of 2 out of 255 per channel, for the rounding of blended paint; alpha is not
// compared.
bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

// A macro, so that QVERIFY2 returns from the test function itself and reports the caller's line.
// Both arguments are expanded twice and must have no side effects.
#define QCOMPARE_COLOR(actual, expected)                                                                     \
    QVERIFY2(near(actual, expected),                                                                         \
             qPrintable(QStringLiteral("%1 != %2").arg((actual).name(), (expected).name())))
}  // namespace

class TestOxToggleSwitch : public QObject
{
    Q_OBJECT

private slots:
    void newSwitchIsOffAndReportsItselfOnly()
    {
        OxToggleSwitch toggle(nullptr, 16, 20);
        QVERIFY(toggle.isCheckable());
        QVERIFY(!toggle.isChecked());
        QCOMPARE(toggle.offset(), 20);
        // The width is four track radii plus a margin of thumb minus track at both ends, 64 + 2 *
        // 4 = 72; the height is twice the larger radius, 40.
        QCOMPARE(toggle.sizeHint(), QSize(72, 40));
        QVERIFY(!toggle.acceptDial());
        QVERIFY(toggle.text().isEmpty());
    }

    // Thumb and track drawn where the radii put them, off and on, with the thumb larger and smaller.
    void geometry_data()
    {
        QTest::addColumn<int>("track");
        QTest::addColumn<int>("thumb");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("hint");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("onOffset");
        // The on position is the hint's width less the larger radius, 72 - 20 = 52, and stays 52
        // in a widget 76 wide. With the smaller thumb below it is 80 - 20 = 60.
        QTest::addRow("16/20 at the alarm page's 76 x 40")
            << 16 << 20 << QSize(76, 40) << QSize(72, 40) << 4 << 52;
        QTest::addRow("16/20 at its size hint") << 16 << 20 << QSize(72, 40) << QSize(72, 40) << 4 << 52;
        QTest::addRow("thumb 16 smaller than track 20")
            << 20 << 16 << QSize(80, 40) << QSize(80, 40) << 0 << 60;
    }

    void geometry()
    {
        QFETCH(int, track);
        QFETCH(int, thumb);
        QFETCH(QSize, size);
        QFETCH(QSize, hint);
        QFETCH(int, margin);
        QFETCH(int, onOffset);

        OxToggleSwitch toggle(nullptr, track, thumb);
        toggle.resize(size);
        QCOMPARE(toggle.sizeHint(), hint);
        const int base = qMax(track, thumb);
        const int w = size.width();
        const int h = size.height();

        for (bool on : {false, true}) {
            toggle.setChecked(on);
            const int centre = on ? onOffset : base;
            QCOMPARE(toggle.offset(), centre);
            const QImage image = toggle.grab().toImage();
            const QColor thumbColour = on ? QColor(Qt::gray) : QColor(Qt::darkGray);
            // Thumb: 2 * thumb radius across, centred at (offset, base).
            QCOMPARE_COLOR(image.pixelColor(centre, base), thumbColour);
            // One pixel inside the edge: radius 20 at centre 20 covers columns 0 to 39, and
            // columns 1 and 38 are read, clear of a softened rim.
            QCOMPARE_COLOR(image.pixelColor(centre - thumb + 1, base), thumbColour);
            QCOMPARE_COLOR(image.pixelColor(centre + thumb - 2, base), thumbColour);
            QCOMPARE_COLOR(image.pixelColor(centre, base - thumb + 1), thumbColour);
            // Track: the rectangle inset by the margin, beside the thumb.
            const int trackX = on ? margin + track : w - margin - track - 1;
            // The column is one track radius in from the end away from the thumb, where a rounded
            // end has reached its full height: for 16/20 at 76 wide, 55 when off and 20 when on.
            const QColor trackPixel = image.pixelColor(trackX, margin);
            QVERIFY(!near(trackPixel, thumbColour));
            QCOMPARE_COLOR(image.pixelColor(trackX, h - margin - 1), trackPixel);
            QCOMPARE_COLOR(image.pixelColor(trackX, base), trackPixel);
            // With margin 0 the track reaches the first and last rows, so there is no background
            // above it to compare or mix with.
            if (margin > 0) {
                const QColor outside = image.pixelColor(trackX, margin - 1);
                QVERIFY(!near(outside, trackPixel));
                QCOMPARE_COLOR(image.pixelColor(trackX, h - margin), outside);
                QCOMPARE_COLOR(trackPixel, blend(on ? QColor(Qt::lightGray) : toggle.palette().dark().color(),
                                                 outside, 0.5));
            }
            // Nothing of the thumb beyond its diameter.
            const int beside = on ? centre - thumb - 2 : centre + thumb + 1;
            QCOMPARE_COLOR(image.pixelColor(beside, base), trackPixel);
        }
    }

    void disabledColoursWhateverTheState()
    {
        OxToggleSwitch toggle(nullptr, 16, 20);
        toggle.resize(76, 40);
        toggle.setEnabled(false);
        const QPalette palette = toggle.palette();
        for (bool on : {false, true}) {
            toggle.setChecked(on);
            const QImage image = toggle.grab().toImage();
            const int centre = on ? 52 : 20;
            // Read in the corner away from the thumb and above the track, which begins in row 4,
            // so the expected mix holds with any theme.
            const QColor background = image.pixelColor(on ? 2 : 73, 1);
            QCOMPARE_COLOR(image.pixelColor(centre, 20), palette.color(QPalette::Disabled, QPalette::Mid));
            QCOMPARE_COLOR(image.pixelColor(on ? 22 : 50, 5),
                           blend(palette.color(QPalette::Disabled, QPalette::Shadow), background, 0.4));
        }
    }

    void setCheckedSnapsToTheEndPosition()
    {
        OxToggleSwitch toggle(nullptr, 16, 20);
        toggle.setChecked(true);
        QCOMPARE(toggle.offset(), 52);
        toggle.setOffset(30);
        // The switch is already on, so QAbstractButton has no change to signal; the offset must
        // still return from 30 to 52.
        toggle.setChecked(true);
        QCOMPARE(toggle.offset(), 52);
        toggle.setChecked(false);
        QCOMPARE(toggle.offset(), 20);
    }

    void leftClickTogglesAndSlides()
    {
        OxToggleSwitch toggle(nullptr, 16, 20);
        toggle.resize(76, 40);
        toggle.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toggle));
        QList<OxDialWidget*> clicked;
        QList<int> offsets;
        // Runs while the signal is being emitted, so the offset stored is the one at that moment.
        connect(&toggle, &OxToggleSwitch::widgetClicked, this, [&](OxDialWidget* widget) {
            clicked << widget;
            offsets << toggle.offset();
        });

        QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(toggle.isChecked());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0), static_cast<OxDialWidget*>(&toggle));
        QCOMPARE(offsets, QList<int>{20});  // still off when the click is reported: the thumb slides after
        QTRY_COMPARE(toggle.offset(), 52);

        QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(52, 20));
        QVERIFY(!toggle.isChecked());
        QTRY_COMPARE(toggle.offset(), 20);
        QCOMPARE(clicked.count(), 2);
    }

    void rightClickDoesNothing()
    {
        OxToggleSwitch toggle(nullptr, 16, 20);
        toggle.resize(76, 40);
        toggle.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toggle));
        QSignalSpy clicked(&toggle, &QAbstractButton::clicked);
        const QImage before = toggle.grab().toImage();
        QTest::mouseClick(&toggle, Qt::RightButton, {}, QPoint(20, 20));
        QTest::mouseClick(&toggle, Qt::MiddleButton, {}, QPoint(20, 20));
        QVERIFY(!toggle.isChecked());
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(toggle.offset(), 20);
        QCOMPARE(toggle.grab().toImage(), before);
    }

    void highlightDrawsTheMarkOnTop()
    {
        OxToggleSwitch toggle(nullptr, 16, 20);
        toggle.resize(76, 40);
        const QImage plain = toggle.grab().toImage();
        toggle.setHightlighted(true);
        const QImage marked = toggle.grab().toImage();
        QCOMPARE(marked.pixelColor(38, 0), QColor(Qt::white));
        QCOMPARE(marked.pixelColor(20, 39), QColor(Qt::white));  // over the thumb too
        // The middle of the picture stays as it was: the mark touches the edges, not the inside.
        QCOMPARE(marked.pixelColor(38, 20), plain.pixelColor(38, 20));
    }
};

TONVIK_TEST_MAIN(TestOxToggleSwitch)
#include "tst_oxtoggleswitch.moc"
