/*
 * Drives OxAdjustableDigit by code, mouse and dial and checks which value it keeps, which signals
 * it sends and when a held press stops repeating. Tests build a shown card with makeDigit and
 * attach their spies afterwards, so the reports of the set-up are not counted. The hold tests run
 * on real timers: letRepeatsHappen keeps a second digit pressed until it has repeated, which shows
 * that enough time has passed for the first one to move if it still could. Drawing is checked on
 * grabbed images.
 */
#include "widgets/oxadjustabledigit.h"

#include "support/testmain.h"

#include <QFontDatabase>

#include <QElapsedTimer>
#include <QSignalSpy>

#include <memory>

namespace {

// The range is set before the value because setValue clamps to the range in force. The caller owns
// the digit, and the size gives the height of 127 that the press tests calculate with.
std::unique_ptr<OxAdjustableDigit> makeDigit(int from, int to, int value)
{
    auto digit = std::make_unique<OxAdjustableDigit>();
    digit->resize(150, 127);
    digit->setRange(from, to);
    digit->setValue(value);
    digit->show();
    return digit;
}

// A quarter of the way down: 127 / 4 = 31, well above the middle row 63, so a press here counts
// up.
QPoint upperHalf(const QWidget& w)
{
    return QPoint(w.width() / 2, w.height() / 4);
}

// Holds a second digit until it has repeated twice (a press, nothing at 200 ms, steps at about
// 300 and 400 ms): by then any repeat timer the first digit still had would have fired too.
void letRepeatsHappen()
{
    auto witness = makeDigit(0, 99, 50);
    QTest::mousePress(witness.get(), Qt::LeftButton, Qt::NoModifier, upperHalf(*witness));
    // 53 is 50 plus the step of the press plus two repeats. Waiting for a value rather than for a
    // fixed time keeps the proof valid on a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(witness->value() >= 53, 10000);
    QTest::mouseRelease(witness.get(), Qt::LeftButton, Qt::NoModifier, upperHalf(*witness));
}

// Rows of pixels that show part of a glyph (the glyphs are dark, the card light).
int glyphHeight(QWidget& w)
{
    // Scans the grabbed picture row by row, leaving out an eighth of the width on either side so
    // that the card's edges do not count as glyph.
    const QImage image = w.grab().toImage();
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() / 8; x < image.width() * 7 / 8; ++x)
            if (qGray(image.pixel(x, y)) < 150) {
                // The first dark row fixes the top, while the bottom moves on with each later dark
                // pixel.
                if (top < 0)
                    top = y;
                bottom = y;
            }
    // The distance between first and last dark row, one less than the number of rows. Without any
    // dark pixel both are -1 and the result is 0.
    return bottom - top;
}

// Counts the timer events a widget receives: none may arrive once a hold has ended.
class TimerEventCounter : public QObject
{
public:
    int count = 0;
    // Sees the events before the widget it is installed on does.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            ++count;
        // False passes the event on to the widget, so counting does not itself suppress the repeat
        // it is meant to detect.
        return false;
    }
};

}  // namespace

class TestOxAdjustableDigit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Draw with the card face the program registers at start.
        QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/gradogradoonf.regular.ttf")) >= 0);
    }

    void setValueReportsEveryValueAndEveryOverflow_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("expected");
        // The values valueOverflow must carry, in order; an empty list means it must stay silent.
        // The signal carries the requested value and not the clamped one: 500 asked from 3 keeps
        // 59 and reports 500.
        QTest::addColumn<QList<int>>("overflows");
        QTest::addRow("inside the range") << 10 << 11 << 11 << QList<int>{};
        QTest::addRow("unchanged value still reports") << 10 << 10 << 10 << QList<int>{};
        QTest::addRow("60 past 59 reports 60, keeps 59") << 59 << 60 << 59 << QList<int>{60};
        QTest::addRow("-1 below 0 reports -1, keeps 0") << 0 << -1 << 0 << QList<int>{-1};
        QTest::addRow("far above clamps to the top") << 3 << 500 << 59 << QList<int>{500};
    }

    void setValueReportsEveryValueAndEveryOverflow()
    {
        QFETCH(int, start);
        QFETCH(int, requested);
        QFETCH(int, expected);
        QFETCH(QList<int>, overflows);
        auto digit = makeDigit(0, 59, start);
        QSignalSpy changed(digit.get(), &OxAdjustableDigit::valueChanged);
        QSignalSpy overflow(digit.get(), &OxAdjustableDigit::valueOverflow);
        digit->setValue(requested);
        QCOMPARE(digit->value(), expected);
        // One report for each call, even when the value stays the same: setting 10 on 10 still
        // gives one valueChanged(10).
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), expected);
        QCOMPARE(overflow.count(), overflows.size());
        for (int i = 0; i < overflows.size(); ++i)
            QCOMPARE(overflow.at(i).at(0).toInt(), overflows.at(i));
        // A value set from code is in place at once, with no flip still running.
        QVERIFY(!digit->isAnimating());
    }

    void overflowReceiverCanWrapTheValue()
    {
        auto digit = makeDigit(0, 59, 59);
        // Runs inside the outer setValue(60): the digit has clamped to 59 and reports 60, and the
        // receiver sets 60 - 60 = 0 before the outer call sends its own valueChanged.
        connect(digit.get(), &OxAdjustableDigit::valueOverflow, digit.get(), [&](int v) {
            QCOMPARE(digit->value(), 59);  // already clamped when reported
            digit->setValue(v - 60);
        });
        QSignalSpy changed(digit.get(), &OxAdjustableDigit::valueChanged);
        QTest::mousePress(digit.get(), Qt::LeftButton, Qt::NoModifier, upperHalf(*digit));
        QTest::mouseRelease(digit.get(), Qt::LeftButton, Qt::NoModifier, upperHalf(*digit));
        QCOMPARE(digit->value(), 0);
        // The nested call reports 0, and so does the outer one: the value at that moment.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toInt(), 0);
        auto plain = makeDigit(0, 59, 0);
        // A digit set to 0 directly is the reference picture, so a card still drawn with 59 after
        // the nested change would show up here.
        QCOMPARE(digit->grab().toImage(), plain->grab().toImage());
    }

    void pressStepsByTheHalfItLandsOn_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("expected");
        // The card is 127 high: rows 0 to 62 count up, 63 (the middle row) and below down.
        QTest::addRow("top row counts up") << 0 << 6;
        QTest::addRow("row above the middle counts up") << 62 << 6;
        QTest::addRow("middle row counts down") << 63 << 4;
        QTest::addRow("bottom row counts down") << 126 << 4;
    }

    void pressStepsByTheHalfItLandsOn()
    {
        QFETCH(int, y);
        auto digit = makeDigit(0, 59, 5);
        QSignalSpy overflow(digit.get(), &OxAdjustableDigit::valueOverflow);
        QTest::mousePress(digit.get(), Qt::LeftButton, Qt::NoModifier, QPoint(75, y));
        // Compared between press and release, because the step belongs to the press.
        QTEST(digit->value(), "expected");
        QTest::mouseRelease(digit.get(), Qt::LeftButton, Qt::NoModifier, QPoint(75, y));
        QCOMPARE(overflow.count(), 0);
    }

    void holdingRepeatsAfterAPause()
    {
        auto digit = makeDigit(0, 59, 5);
        QElapsedTimer clock;
        QList<qint64> steps;  // when each value came, in ms after the press
        // The first entry is the step of the press itself and the later ones are repeats, which is
        // why the checks below begin at index 1.
        connect(digit.get(), &OxAdjustableDigit::valueChanged, digit.get(),
                [&](int) { steps << clock.elapsed(); });
        clock.start();
        // Uses the right button, so holding is covered for a button other than the left.
        QTest::mousePress(digit.get(), Qt::RightButton, Qt::NoModifier, upperHalf(*digit));
        QCOMPARE(digit->value(), 6);
        QTRY_VERIFY_WITH_TIMEOUT(steps.size() >= 4, 10000);
        QTest::mouseRelease(digit.get(), Qt::RightButton, Qt::NoModifier, upperHalf(*digit));
        // Each report must stand for one step: with four reports the value is 5 + 4 = 9.
        QCOMPARE(digit->value(), 5 + steps.size());
        // Nothing at 200 ms: the first repeat comes one repeat interval later, then one every
        // 100 ms (coarse timers may come up to 5 % early). Timed from the press: a repeat that
        // comes late under load does not move the next one, so the gap after it may be short.
        QVERIFY2(steps.at(1) >= 270, qPrintable(QString::number(steps.at(1))));
        QVERIFY2(steps.at(2) >= 370, qPrintable(QString::number(steps.at(2))));
        // Repeats are due at 300, 400 and 500 ms; 5 % early gives 285, 380 and 475, so the limits
        // 270, 370 and 470 leave a little room. There is no upper limit, since a loaded machine
        // may be late.
        QVERIFY2(steps.at(3) >= 470, qPrintable(QString::number(steps.at(3))));
        const int released = digit->value();
        letRepeatsHappen();
        QCOMPARE(digit->value(), released);
    }

    void holdingCountsDownToTheEndAndOverflows()
    {
        auto digit = makeDigit(0, 59, 1);
        QSignalSpy overflow(digit.get(), &OxAdjustableDigit::valueOverflow);
        const QPoint lower(75, 100);
        QTest::mousePress(digit.get(), Qt::LeftButton, Qt::NoModifier, lower);
        QCOMPARE(digit->value(), 0);
        // The press already reached 0, so each repeat asks for -1. Two overflows show that the
        // repeat goes on at the end of the range.
        QTRY_VERIFY_WITH_TIMEOUT(overflow.count() >= 2, 10000);
        QTest::mouseRelease(digit.get(), Qt::LeftButton, Qt::NoModifier, lower);
        QCOMPARE(digit->value(), 0);
        QCOMPARE(overflow.at(0).at(0).toInt(), -1);
    }

    void releaseBeforeTheDelayGivesOneStep()
    {
        auto digit = makeDigit(0, 59, 5);
        QSignalSpy changed(digit.get(), &OxAdjustableDigit::valueChanged);
        QTest::mousePress(digit.get(), Qt::LeftButton, Qt::NoModifier, upperHalf(*digit));
        QTest::mouseRelease(digit.get(), Qt::LeftButton, Qt::NoModifier, upperHalf(*digit));
        // Outlasts the delay before the first repeat, so a timer left running by the quick release
        // would change the value.
        letRepeatsHappen();
        QCOMPARE(digit->value(), 6);
        QCOMPARE(changed.count(), 1);
    }

    void slidingWithinTheCardKeepsTheDirection()
    {
        auto digit = makeDigit(0, 59, 5);
        QTest::mousePress(digit.get(), Qt::LeftButton, Qt::NoModifier, upperHalf(*digit));
        // Row 120 lies in the lower half, where a new press would count down. The event names the
        // left button as still held.
        QMouseEvent move(QEvent::MouseMove, QPointF(75, 120), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(digit.get(), &move);
        // From 5 the press gives 6 and two repeats give 8; a direction that followed the pointer
        // would never get there.
        QTRY_VERIFY_WITH_TIMEOUT(digit->value() >= 8, 10000);
        QTest::mouseRelease(digit.get(), Qt::LeftButton, Qt::NoModifier, QPoint(75, 120));
    }

    void endingTheHoldStopsTheRepeat_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("sliding off the card") << "slide off";
        QTest::addRow("page hidden while held") << "hide";
        QTest::addRow("second button, one release") << "two buttons";
    }

    void endingTheHoldStopsTheRepeat()
    {
        QFETCH(QString, how);
        auto digit = makeDigit(0, 59, 5);
        QTest::mousePress(digit.get(), Qt::LeftButton, Qt::NoModifier, upperHalf(*digit));
        if (how == "slide off") {
            // Row -1 is the first one above the card.
            QMouseEvent move(QEvent::MouseMove, QPointF(75, -1), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(digit.get(), &move);
        } else if (how == "hide") {
            digit->hide();
        } else {
            // The left button stays down while the right one is pressed and released: that one
            // release must end the hold.
            QTest::mousePress(digit.get(), Qt::RightButton, Qt::NoModifier, upperHalf(*digit));
            QTest::mouseRelease(digit.get(), Qt::RightButton, Qt::NoModifier, upperHalf(*digit));
        }
        // Read after the hold has ended, so the test does not depend on how many steps were made
        // before.
        const int stopped = digit->value();
        TimerEventCounter ticks;
        // Installed only now, so timer events from the hold itself are not counted.
        digit->installEventFilter(&ticks);
        letRepeatsHappen();
        QCOMPARE(digit->value(), stopped);
        // An unchanged value could hide a timer that still fires without stepping; the count of
        // timer events rules that out.
        QCOMPARE(ticks.count, 0);
    }

    void dialClampsWithoutOverflow_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("changes");
        QTest::addRow("59 + 1 does nothing") << 59 << 1 << 59 << 0;
        QTest::addRow("0 - 1 does nothing") << 0 << -1 << 0 << 0;
        // 57 + 5 = 62 is cut to 59 and reported once. Unlike setValue, the dial reports nothing
        // when the value stays, as the two rows above show.
        QTest::addRow("57 + 5 stops at 59") << 57 << 5 << 59 << 1;
        QTest::addRow("30 - 1 gives 29") << 30 << -1 << 29 << 1;
    }

    void dialClampsWithoutOverflow()
    {
        QFETCH(int, start);
        QFETCH(int, delta);
        auto digit = makeDigit(0, 59, start);
        QSignalSpy changed(digit.get(), &OxAdjustableDigit::valueChanged);
        QSignalSpy overflow(digit.get(), &OxAdjustableDigit::valueOverflow);
        digit->onDialDeltaChanged(delta);
        QTEST(digit->value(), "expected");
        QTEST(int(changed.count()), "changes");
        QCOMPARE(overflow.count(), 0);
    }

    void glyphsAreSmallerThanOnTheClock()
    {
        auto adjustable = makeDigit(0, 99, 8);
        adjustable->resize(254, 215);  // tall enough that neither face touches the edge
        OxFlipDigit clock;
        // Both faces get the same size, so their glyph heights can be compared directly. The
        // expected ratio is 0.75 / 0.85, about 0.88, and the limits 0.8 and 0.93 leave room for
        // rounding to whole pixels.
        clock.resize(adjustable->size());
        clock.setValue(8);
        const int small = glyphHeight(*adjustable);
        const int large = glyphHeight(clock);
        // 0.75 against 0.85 of the card height
        QVERIFY2(small < large * 0.93 && small > large * 0.8,
                 qPrintable(QStringLiteral("%1 vs %2").arg(small).arg(large)));
    }
};

TONVIK_TEST_MAIN(TestOxAdjustableDigit)
#include "tst_oxadjustabledigit.moc"
