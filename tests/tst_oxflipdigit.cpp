#include "widgets/oxflipdigit.h"

#include "support/testmain.h"

#include <QFontDatabase>

#include <QPainter>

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

    // The card as the drawing rules describe it, every frame drawn from scratch.
    QImage reference()
    {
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

    void singleDigitsGetALeadingZero()
    {
        // "0n" shares its left digit with "00"; a lone centred "n" would not.
        const QImage zeros = staticCard(0);
        const QRect leftDigit(0, 0, zeros.width() / 3, zeros.height());
        for (int n = 1; n <= 9; ++n)
            QCOMPARE(staticCard(n).copy(leftDigit), zeros.copy(leftDigit));
        QVERIFY(staticCard(15).copy(leftDigit) != zeros.copy(leftDigit));
        QVERIFY(staticCard(5) != staticCard(7));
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
        QCOMPARE(shown, digit.reference());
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
