#include "widgets/oxflipdigit.h"

#include "support/testmain.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {

// Opens the protected drawing state so a test can stop the time line at a chosen frame and
// paint the card the long way for comparison.
class ProbeDigit : public OxFlipDigit
{
public:
    explicit ProbeDigit(QWidget* parent = nullptr) : OxFlipDigit(parent) { resize(254, 215); }

    int setValueCalls = 0;
    void setValue(int n) override
    {
        ++setValueCalls;
        OxFlipDigit::setValue(n);
    }

    // Puts the running animation at the first moment that shows `frame`.
    void goToFrame(int frame)
    {
        int ms = 0;
        while (ms < _timeLine.duration() && _timeLine.frameForTime(ms) < frame)
            ++ms;
        _timeLine.setCurrentTime(ms);
    }
    int frame() const { return _timeLine.currentFrame(); }

    const QPixmap& digits() { return digitsPixmap(); }
    bool madeDigits() const { return !_pixmap.isNull(); }

    // The pair rendered whole, as the digits pixmap held it before its digits were cached apart.
    QImage wholePair()
    {
        QImage image(size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.drawPixmap(0, 0, drawDigits(value(), rect()));
        p.end();
        return image;
    }

    // The regions of the paint events that reach the widget.
    QVector<QRegion> painted;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted.append(static_cast<QPaintEvent*>(e)->region());
        return OxFlipDigit::event(e);
    }

    // The card as the drawing rules describe it, every frame drawn from scratch.
    QImage reference()
    {
        digitsPixmap();
        QPixmap target(size());
        target.fill(Qt::transparent);
        QPainter p(&target);
        const QRect r = rect();
        const int w = width();
        const int h = height();
        const int f = frame();
        p.fillRect(r, Qt::black);
        if (!isAnimating()) {
            drawFrame(&p, r);
            p.drawPixmap(0, 0, _pixmap);
        } else if (transition() == Slide) {
            p.fillRect(r, Qt::black);
            drawFrame(&p, r);
            p.setClipRect(r);
            p.drawPixmap(0, h * f / 100, _lastPixmap);
            p.drawPixmap(0, h * f / 100 - h, _pixmap);
        } else if (transition() == Flip) {
            const int cx = w / 2;
            const int cy = h / 2;
            const QRect lower(QPoint(0, cy), QPoint(w - 1, 2 * cy - 1));
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            drawFrame(&p, r);
            p.drawPixmap(0, 0, _pixmap);
            QTransform t;
            t.translate(cx, cy);
            if (f <= 50) {
                t.rotate((-180 * f) / 100, Qt::XAxis);
                p.setTransform(t);
                drawFrame(&p, r.translated(-cx, -cy));
                p.drawPixmap(-cx, -cy, _lastPixmap);
                p.resetTransform();
                p.setClipRect(lower);
                drawFrame(&p, r);
                p.drawPixmap(0, 0, _lastPixmap);
            } else {
                p.setClipRect(lower);
                drawFrame(&p, r);
                p.drawPixmap(0, 0, _lastPixmap);
                t.rotate(180 - (180 * f) / 100, Qt::XAxis);
                p.setTransform(t);
                drawFrame(&p, r.translated(-cx, -cy));
                p.drawPixmap(-cx, -cy, _pixmap);
            }
        } else {
            drawFrame(&p, r);
            p.setClipRect(r);
            QTransform t;
            t.translate(w / 2, h / 2);
            t.rotate(f <= 50 ? (-180 * f) / 100 : 180 - (180 * f) / 100, Qt::XAxis);
            p.setTransform(t);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(-w / 2, -h / 2, f <= 50 ? _lastPixmap : _pixmap);
        }
        p.end();
        return target.toImage().convertToFormat(QImage::Format_ARGB32);
    }
};

QImage picture(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// A digit animating from `from` to `to`, stopped at `frame`.
QImage frameOf(OxFlipDigit::FlipMode mode, int from, int to, int frame)
{
    ProbeDigit digit;
    digit.setTransition(mode);
    digit.setValue(from);
    digit.flipTo(to);
    digit.goToFrame(frame);
    return picture(digit);
}

QImage staticCard(int value, QSize size = QSize(254, 215))
{
    ProbeDigit digit;
    digit.resize(size);
    digit.setValue(value);
    return picture(digit);
}

// How far a picture lies from its reference of the same size.
struct Difference
{
    int maxChannel = 0;        // the largest difference of one channel of one pixel
    int over = 0;              // pixels with a channel off by more than the tolerance
    int overAwayFromEdge = 0;  // of those, pixels where the reference is flat around them
    int inkMismatch = 0;       // pixels clearly ink in one and clearly card or ground in the other
};

// The digits' greys are darker than any part of the card and brighter than the ground.
bool clearlyInk(QRgb p)
{
    return qGreen(p) > 16 && qGreen(p) < 140;
}

bool clearlyNoInk(QRgb p)
{
    return qGreen(p) < 4 || qGreen(p) > 170;
}

// The spread of the reference's grey around (x, y): large on lines, glyph and card edges.
int spread(const QImage& image, int x, int y)
{
    int low = 255;
    int high = 0;
    for (int v = std::max(y - 1, 0); v <= std::min(y + 1, image.height() - 1); ++v)
        for (int u = std::max(x - 1, 0); u <= std::min(x + 1, image.width() - 1); ++u) {
            low = std::min(low, qGreen(image.pixel(u, v)));
            high = std::max(high, qGreen(image.pixel(u, v)));
        }
    return high - low;
}

Difference difference(const QImage& shown, const QImage& reference, int tolerance)
{
    Difference d;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y);
            const QRgb q = reference.pixel(x, y);
            const int m = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            d.maxChannel = std::max(d.maxChannel, m);
            if (m > tolerance) {
                ++d.over;
                d.overAwayFromEdge += spread(reference, x, y) < 24;
            }
            d.inkMismatch += (clearlyInk(p) && clearlyNoInk(q)) || (clearlyNoInk(p) && clearlyInk(q));
        }
    return d;
}

// Glyphs side by side on a still card: runs of columns that hold ink (the digits' greys are
// darker than anything of the card) in the band between the rounded corners.
int glyphCount(const QImage& card)
{
    int runs = 0;
    bool inGlyph = false;
    for (int x = 2; x < card.width() - 2; ++x) {
        bool ink = false;
        for (int y = card.height() * 15 / 100; y < card.height() * 85 / 100 && !ink; ++y)
            ink = qGray(card.pixel(x, y)) < 150;
        if (ink && !inGlyph)
            ++runs;
        inGlyph = ink;
    }
    return runs;
}

QImage upperHalf(const QImage& image)
{
    return image.copy(0, 0, image.width(), image.height() / 2);
}

QImage lowerHalf(const QImage& image)
{
    return image.copy(0, image.height() / 2, image.width(), image.height() - image.height() / 2);
}

}  // namespace

class TestOxFlipDigit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Draw with the card face the program registers at start.
        QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/gradogradoonf.regular.ttf")) >= 0);
    }

    void startsAsAStillCardAtZero()
    {
        OxFlipDigit digit;
        QCOMPARE(digit.value(), 0);
        QCOMPARE(digit.rangeFrom(), 0);
        QCOMPARE(digit.rangeTo(), 99);
        QCOMPARE(digit.transition(), OxFlipDigit::Slide);
        QVERIFY(digit.acceptDial());
        QVERIFY(!digit.isAnimating());
        QCOMPARE(digit.focusPolicy(), Qt::StrongFocus);
    }

    void setValueClampsWithoutAnimation_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("shown");
        QTest::addRow("150 shows 99") << 150 << 99;
        QTest::addRow("-3 shows 00") << -3 << 0;
        QTest::addRow("42 shows 42") << 42 << 42;
    }

    void setValueClampsWithoutAnimation()
    {
        QFETCH(int, requested);
        QFETCH(int, shown);
        ProbeDigit digit;
        digit.setValue(requested);
        QCOMPARE(digit.value(), shown);
        QVERIFY(!digit.isAnimating());
        QCOMPARE(picture(digit), staticCard(shown));
    }

    // A digit nobody sees (a hidden page, sizes the layout passes through) renders nothing;
    // painted, it shows its value at its size.
    void digitsMadeWhenFirstPainted()
    {
        ProbeDigit digit;
        digit.setValue(42);
        digit.resize(200, 160);
        digit.setValue(43);
        QVERIFY(!digit.madeDigits());
        const QImage shown = digit.grab().toImage();
        QVERIFY(digit.madeDigits());
        QCOMPARE(digit.digits().size(), QSize(200, 160));
        ProbeDigit eager;
        eager.resize(200, 160);
        eager.setValue(43);
        QCOMPARE(shown, eager.grab().toImage());
    }

    void singleDigitsGetALeadingZero_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addRow("clock") << QSize(254, 215);
        QTest::addRow("alarm") << QSize(150, 127);
    }

    void singleDigitsGetALeadingZero()
    {
        QFETCH(QSize, size);
        // Two glyphs on every card, as on "10" and "47"; the left one of "0n" is the left one of
        // "00", where a lone centred "n" would leave the left third blank on both.
        QCOMPARE(glyphCount(staticCard(10, size)), 2);
        QCOMPARE(glyphCount(staticCard(47, size)), 2);
        const QImage zeros = staticCard(0, size);
        QCOMPARE(glyphCount(zeros), 2);
        const QRect leftDigit(0, 0, zeros.width() / 2, zeros.height());
        for (int n = 1; n <= 9; ++n) {
            const QImage card = staticCard(n, size);
            QCOMPARE(glyphCount(card), 2);
            QCOMPARE(card.copy(leftDigit), zeros.copy(leftDigit));
        }
        QVERIFY(staticCard(15, size).copy(leftDigit) != zeros.copy(leftDigit));
        QVERIFY(staticCard(5, size) != staticCard(7, size));
    }

    void flipToSameValueStartsNothing()
    {
        ProbeDigit digit;
        digit.setValue(7);
        digit.flipTo(7);
        QVERIFY(!digit.isAnimating());
        digit.flipTo(8);
        QVERIFY(digit.isAnimating());
        QCOMPARE(digit.value(), 8);
    }

    void animationEndsOnTheStillCard()
    {
        ProbeDigit digit;
        digit.setTransition(OxFlipDigit::Flip);
        digit.setValue(3);
        digit.flipTo(4);
        QTRY_VERIFY_WITH_TIMEOUT(!digit.isAnimating(), 10000);
        QCOMPARE(picture(digit), staticCard(4));
    }

    void setValueDuringAnimationKeepsItRunning()
    {
        ProbeDigit digit;
        digit.flipTo(4);
        digit.setValue(9);
        QVERIFY(digit.isAnimating());
        QCOMPARE(digit.value(), 9);
    }

    void flipDuringAnimationRestartsFromTheIncomingDigits_data()
    {
        QTest::addColumn<OxFlipDigit::FlipMode>("mode");
        QTest::addRow("slide") << OxFlipDigit::Slide;
        QTest::addRow("flip") << OxFlipDigit::Flip;
        QTest::addRow("rotate") << OxFlipDigit::Rotate;
    }

    void flipDuringAnimationRestartsFromTheIncomingDigits()
    {
        QFETCH(OxFlipDigit::FlipMode, mode);
        ProbeDigit digit;
        digit.setTransition(mode);
        digit.flipTo(11);
        digit.goToFrame(70);
        digit.flipTo(22);
        QCOMPARE(digit.frame(), 0);
        QVERIFY(digit.isAnimating());
        digit.goToFrame(30);
        // Old digits are 11, the ones that were coming in, not 00.
        QCOMPARE(picture(digit), frameOf(mode, 11, 22, 30));
    }

    void halfwayIsStillOldThenNew_data()
    {
        QTest::addColumn<OxFlipDigit::FlipMode>("mode");
        QTest::addRow("flip") << OxFlipDigit::Flip;
        QTest::addRow("rotate") << OxFlipDigit::Rotate;
    }

    void halfwayIsStillOldThenNew()
    {
        QFETCH(OxFlipDigit::FlipMode, mode);
        if (mode == OxFlipDigit::Rotate) {
            // Frame 50: the old digits edge-on, nothing of the new ones; 51: only the new ones.
            QCOMPARE(frameOf(mode, 12, 34, 50), frameOf(mode, 12, 86, 50));
            QVERIFY(frameOf(mode, 12, 34, 49) != frameOf(mode, 70, 34, 49));
            QCOMPARE(frameOf(mode, 12, 34, 51), frameOf(mode, 70, 34, 51));
            QVERIFY(frameOf(mode, 12, 34, 51) != frameOf(mode, 12, 86, 51));
        } else {
            // Frame 50: the flap is edge-on and the lower half still shows the old digits only.
            QCOMPARE(lowerHalf(frameOf(mode, 12, 34, 50)), lowerHalf(frameOf(mode, 12, 86, 50)));
            QVERIFY(lowerHalf(frameOf(mode, 12, 34, 50)) != lowerHalf(frameOf(mode, 70, 34, 50)));
            // Frame 51: the new flap starts to come down over the old lower half.
            QCOMPARE(upperHalf(frameOf(mode, 12, 34, 51)), upperHalf(frameOf(mode, 70, 34, 51)));
            QVERIFY(lowerHalf(frameOf(mode, 12, 34, 51)) != lowerHalf(frameOf(mode, 12, 86, 51)));
        }
    }

    void slideMovesTheDigitsDown()
    {
        // Slide keeps the card still: at frame 0 it is the old card, at 100 the new one.
        ProbeDigit digit;
        digit.setValue(12);
        digit.flipTo(34);
        digit.goToFrame(0);
        QCOMPARE(picture(digit), staticCard(12));
        digit.goToFrame(100);
        QCOMPARE(picture(digit), staticCard(34));
    }

    void everyFrameMatchesTheDrawingRules_data()
    {
        QTest::addColumn<OxFlipDigit::FlipMode>("mode");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("frame");
        const QList<QSize> sizes{{254, 215}, {101, 77}};
        for (const QSize& size : sizes)
            for (int f = 0; f < 100; ++f) {
                QTest::addRow("slide %dx%d frame %d", size.width(), size.height(), f)
                    << OxFlipDigit::Slide << size << f;
                QTest::addRow("flip %dx%d frame %d", size.width(), size.height(), f)
                    << OxFlipDigit::Flip << size << f;
                QTest::addRow("rotate %dx%d frame %d", size.width(), size.height(), f)
                    << OxFlipDigit::Rotate << size << f;
            }
    }

    void everyFrameMatchesTheDrawingRules()
    {
        QFETCH(OxFlipDigit::FlipMode, mode);
        QFETCH(QSize, size);
        QFETCH(int, frame);
        ProbeDigit digit;
        digit.resize(size);
        digit.setTransition(mode);
        digit.setValue(59);
        digit.flipTo(0);
        digit.goToFrame(frame);
        QCOMPARE(digit.frame(), frame);
        const QImage shown = picture(digit);
        const QImage reference = digit.reference();
        if (mode == OxFlipDigit::Slide) {
            QCOMPARE(shown, reference);
            return;
        }
        // The turning pictures are sampled from prepared cards, not rasterised under the turn:
        // Rotate samples what the painting samples and differs by rounding alone. Flip samples
        // the rasterised card, which blurs its one-pixel lines and rounded edges a little more.
        const Difference d = difference(shown, reference, 8);
        if (mode == OxFlipDigit::Rotate) {
            // At most 1 level here; Qt's painting on 32-bit ARM rounds differently, by up to 3.
            QVERIFY2(d.maxChannel <= 4, qPrintable(QString::number(d.maxChannel)));
            return;
        }
        // The differences lie along the card's lines and edges, so they grow with its perimeter.
        const int perimeter = 2 * (size.width() + size.height());
        QVERIFY2(d.maxChannel <= 72, qPrintable(QString::number(d.maxChannel)));  // a line's contrast at most
        QVERIFY2(d.over <= 2 * perimeter, qPrintable(QString::number(d.over)));
        QVERIFY2(d.overAwayFromEdge <= perimeter / 4, qPrintable(QString::number(d.overAwayFromEdge)));
        QVERIFY2(d.inkMismatch <= perimeter / 32, qPrintable(QString::number(d.inkMismatch)));
    }

    void stillCardMatchesTheDrawingRules_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addRow("clock") << QSize(254, 215);
        QTest::addRow("odd") << QSize(101, 77);
        QTest::addRow("alarm") << QSize(150, 127);
    }

    void stillCardMatchesTheDrawingRules()
    {
        QFETCH(QSize, size);
        ProbeDigit digit;
        digit.resize(size);
        digit.setValue(47);
        const QImage shown = picture(digit);
        QCOMPARE(shown, digit.reference());
        digit.resize(size + QSize(10, 10));
        const QImage resized = picture(digit);  // delivers the pending resize first
        QCOMPARE(resized, digit.reference());
    }

    void digitsDrawnApartMakeTheWholePair_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addRow("clock") << QSize(254, 215);
        QTest::addRow("odd") << QSize(101, 77);
    }

    // Each value is put together from two digits rendered once; it must be the pair rendered whole.
    void digitsDrawnApartMakeTheWholePair()
    {
        QFETCH(QSize, size);
        ProbeDigit digit;
        digit.resize(size);
        digit.setRange(-20, 150);  // three characters and minus signs are drawn whole
        for (int value : {1, 0, 99, 47, 10, 11, 23, 58, 61, 36, 0, -7, 150, 100}) {
            digit.setValue(value);
            QCOMPARE(digit.digits().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     digit.wholePair());
        }
    }

    void framesDrawnStraightOnAnImageMatchTheGrab_data()
    {
        QTest::addColumn<OxFlipDigit::FlipMode>("mode");
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<int>("frame");
        for (int frame : {0, 6, 30, 50, 51, 70, 99}) {
            QTest::addRow("flip frame %d", frame)
                << OxFlipDigit::Flip << QImage::Format_ARGB32_Premultiplied << frame;
            QTest::addRow("rotate frame %d", frame)
                << OxFlipDigit::Rotate << QImage::Format_ARGB32_Premultiplied << frame;
        }
        QTest::addRow("flip on RGB32") << OxFlipDigit::Flip << QImage::Format_RGB32 << 20;
        QTest::addRow("rotate on RGB32") << OxFlipDigit::Rotate << QImage::Format_RGB32 << 80;
    }

    // An image as painter's device is written directly (a pixmap, as grab() paints, is not):
    // the widget away from the image's origin, and only where the painter may paint.
    void framesDrawnStraightOnAnImageMatchTheGrab()
    {
        QFETCH(OxFlipDigit::FlipMode, mode);
        QFETCH(QImage::Format, format);
        QFETCH(int, frame);
        ProbeDigit digit;
        digit.setTransition(mode);
        digit.setValue(59);
        digit.flipTo(0);
        digit.goToFrame(frame);
        const QImage grabbed = picture(digit);
        const QPoint at(30, 20);
        const QRect placed(at, digit.size());

        QImage whole(digit.size() + QSize(40, 30), format);
        whole.fill(Qt::red);
        digit.render(&whole, at);
        QCOMPARE(whole.copy(placed).convertToFormat(QImage::Format_ARGB32), grabbed);

        // Two parts, one across the turning band and one beside it; render() puts the corner of
        // what it renders at the offset.
        const QRegion parts = QRegion(10, 40, 100, 90) + QRegion(150, 120, 80, 70);
        const QPoint shift = parts.boundingRect().topLeft() - at;
        QImage part(whole.size(), format);
        part.fill(Qt::red);
        digit.render(&part, at, parts);
        const QImage shown = part.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QPoint p = QPoint(x, y) + shift;
                const QRgb expected = parts.contains(p) ? grabbed.pixel(p) : qRgb(255, 0, 0);
                if (shown.pixel(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("pixel %1, %2").arg(p.x()).arg(p.y())));
            }
    }

    void framesRepaintOnlyTheTurningBand_data()
    {
        QTest::addColumn<OxFlipDigit::FlipMode>("mode");
        QTest::addRow("flip") << OxFlipDigit::Flip;
        QTest::addRow("rotate") << OxFlipDigit::Rotate;
    }

    // What the screen holds after partial repaints is what a whole repaint gives, and frames after
    // the first repaint less than the whole card.
    void framesRepaintOnlyTheTurningBand()
    {
        QFETCH(OxFlipDigit::FlipMode, mode);
        ProbeDigit digit;
        digit.setTransition(mode);
        digit.setValue(59);
        digit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&digit));
        digit.flipTo(0);
        int partial = 0;
        for (int frame : {0, 6, 14, 30, 47, 50, 51, 55, 70, 88, 99}) {
            digit.goToFrame(frame);
            digit.painted.clear();
            QCoreApplication::processEvents();  // delivers the pending update
            const QPixmap screen = digit.windowHandle()->screen()->grabWindow(digit.winId());
            QCOMPARE(screen.toImage().convertToFormat(QImage::Format_ARGB32), picture(digit));
            for (const QRegion& region : qAsConst(digit.painted))
                partial += region.boundingRect() != digit.rect();
        }
        QVERIFY(partial > 0);
    }

    void resizeRendersTheCardAgain()
    {
        ProbeDigit digit;
        digit.setValue(23);
        digit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&digit));
        digit.resize(180, 150);
        const QImage resized = picture(digit);
        QCOMPARE(resized.size(), QSize(180, 150));
        QCOMPARE(resized, staticCard(23, QSize(180, 150)));
    }

    void highlightIsDrawnOverTheCard()
    {
        ProbeDigit digit;
        const QImage plain = picture(digit);
        digit.setHightlighted(true);
        const QImage marked = picture(digit);
        QCOMPARE(marked.pixelColor(0, 100), QColor(Qt::white));
        QCOMPARE(marked.pixelColor(127, 100), plain.pixelColor(127, 100));
    }

    void dialStepsClampAtTheEnds_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("calls");
        QTest::addRow("99 + 1 stays 99") << 99 << 1 << 99 << 0;
        QTest::addRow("0 - 1 stays 0") << 0 << -1 << 0 << 0;
        QTest::addRow("97 + 5 stops at 99") << 97 << 5 << 99 << 1;
        QTest::addRow("40 - 1 gives 39") << 40 << -1 << 39 << 1;
    }

    void dialStepsClampAtTheEnds()
    {
        QFETCH(int, start);
        QFETCH(int, delta);
        ProbeDigit digit;
        digit.setValue(start);
        digit.setValueCalls = 0;
        digit.onDialDeltaChanged(delta);
        QTEST(digit.value(), "expected");
        QTEST(digit.setValueCalls, "calls");
        QVERIFY(!digit.isAnimating());
    }

    void emptyWidgetPaintsWithoutComplaint()
    {
        OxFlipDigit digit;
        digit.resize(0, 0);
        digit.setValue(3);
        digit.resize(10, 0);
        QVERIFY(digit.grab().isNull());
    }
};

TONVIK_TEST_MAIN(TestOxFlipDigit)
#include "tst_oxflipdigit.moc"
