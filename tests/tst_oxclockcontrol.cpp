/*
 * Checks the clock page against a time the test controls: init() installs a clock that returns
 * _now, and each test moves _now and then waits for the page's own tick or calls updateTime().
 * What counts is both the value of the hour, minute and second digits and whether they animate. A
 * digit holds its new value as soon as its turn begins, so value and isAnimating() can be checked
 * together. The clock stands still between changes of _now, so further ticks bring no new time.
 */
#include "pages/oxclockcontrol.h"

#include "app/oxsystem.h"
#include "support/testmain.h"
#include "widgets/oxflipdigit.h"

#include <QSettings>

namespace {
// The date is the same for every call, so the midnight test goes from 23:59:59 back to 0:00:00 of
// one day; only the time of day is checked.
QDateTime at(int h, int m, int s)
{
    return QDateTime(QDate(2026, 3, 14), QTime(h, m, s));
}
}  // namespace

class TestOxClockControl : public QObject
{
    Q_OBJECT

    QDateTime _now;
    QSettings _settings;

    OxFlipDigit* digit(OxClockControl& page, const char* name)
    {
        // Looks the digit up by object name; a renamed child stops the test at the assertion
        // instead of passing on a null pointer.
        auto* d = page.findChild<OxFlipDigit*>(QString::fromLatin1(name));
        Q_ASSERT(d);
        return d;
    }

    QList<OxFlipDigit*> digits(OxClockControl& page)
    {
        return {digit(page, "_flipHour"), digit(page, "_flipMinute"), digit(page, "_flipSecond")};
    }

    void settle(OxClockControl& page)
    {
        // Waits for the digits one after the other, up to ten seconds each, while the event loop
        // keeps the animations going.
        for (OxFlipDigit* d : digits(page))
            QTRY_VERIFY_WITH_TIMEOUT(!d->isAnimating(), 10000);
    }

private slots:
    void init()
    {
        // The lambda reads _now at each call, so a test moves the time by assigning to it, without
        // installing the clock again.
        _now = at(12, 34, 56);
        OxSystem::setClock([this] { return _now; });
    }

    // The installed lambda holds this, so it is taken out after each test and cannot be called
    // once the test object is gone.
    void cleanup() { OxSystem::setClock({}); }

    void formPlacesThreeFlippingDigits()
    {
        OxClockControl page(nullptr, &_settings);
        QCOMPARE(page.objectName(), QStringLiteral("OxClock"));
        QCOMPARE(page.size(), QSize(800, 275));
        QCOMPARE(digit(page, "_flipHour")->geometry(), QRect(9, 42, 254, 215));
        QCOMPARE(digit(page, "_flipMinute")->geometry(), QRect(274, 42, 254, 215));
        QCOMPARE(digit(page, "_flipSecond")->geometry(), QRect(537, 42, 254, 215));
        for (OxFlipDigit* d : digits(page)) {
            QCOMPARE(d->transition(), OxFlipDigit::Flip);
            QCOMPARE(d->rangeTo(), 99);
        }
        QCOMPARE(page.palette().color(QPalette::Window), QColor(Qt::black));
    }

    void shownPageShowsTheTimeAtOnceThenFlips()
    {
        OxClockControl page(nullptr, &_settings);
        page.show();
        QCOMPARE(digit(page, "_flipHour")->value(), 12);
        QCOMPARE(digit(page, "_flipMinute")->value(), 34);
        QCOMPARE(digit(page, "_flipSecond")->value(), 56);
        for (OxFlipDigit* d : digits(page))
            QVERIFY(!d->isAnimating());
        _now = at(12, 34, 57);
        // The page's own one-second tick.
        QTRY_COMPARE_WITH_TIMEOUT(digit(page, "_flipSecond")->value(), 57, 5000);
        // Read right after the value changes, while the turn is still under way. The minute is the
        // same at 12:34:57, so its digit must stay still.
        QVERIFY(digit(page, "_flipSecond")->isAnimating());
        QVERIFY(!digit(page, "_flipMinute")->isAnimating());
    }

    // Behind the player page the clock neither animates nor renders digits; shown again, it
    // shows the time of that moment without turning through what it missed.
    void hiddenPageWaitsAndShowsTheTimeOfItsReturn()
    {
        OxClockControl page(nullptr, &_settings);
        page.show();
        _now = at(12, 34, 57);
        page.updateTime();
        QVERIFY(digit(page, "_flipSecond")->isAnimating());
        page.hide();
        QVERIFY(!digit(page, "_flipSecond")->isAnimating());  // the turn in progress ends at once

        _now = at(12, 51, 3);
        page.updateTime();
        // While the page is hidden, both ways to an update are tried, the direct call and a timer
        // event; the digits must keep 34 and 57 although the time is 12:51:03.
        QTimerEvent tick(0);
        QCoreApplication::sendEvent(&page, &tick);
        QCOMPARE(digit(page, "_flipMinute")->value(), 34);
        QCOMPARE(digit(page, "_flipSecond")->value(), 57);
        for (OxFlipDigit* d : digits(page))
            QVERIFY(!d->isAnimating());

        page.show();
        QCOMPARE(digit(page, "_flipMinute")->value(), 51);
        QCOMPARE(digit(page, "_flipSecond")->value(), 3);
        for (OxFlipDigit* d : digits(page))
            QVERIFY(!d->isAnimating());
        // After the return, an ordinary change animates again: only the jump made on showing goes
        // without a turn.
        _now = at(12, 51, 4);
        page.updateTime();
        QVERIFY(digit(page, "_flipSecond")->isAnimating());
    }

    void neverTakesTheDial()
    {
        OxClockControl page(nullptr, &_settings);
        QVERIFY(!page.acceptDial());
        page.fadeIn();
        QVERIFY(!page.acceptDial());
    }

    void twoUpdatesInOneSecondAnimateNothing()
    {
        OxClockControl page(nullptr, &_settings);
        page.show();
        _now = at(12, 34, 57);
        page.updateTime();
        // The first update has set the second digit turning. Unless that ends first, the check
        // below could not tell it from a turn started by the second update.
        settle(page);
        page.updateTime();
        for (OxFlipDigit* d : digits(page))
            QVERIFY(!d->isAnimating());
    }

    void clockJumpFlipsStraightToTheNewMinute()
    {
        OxClockControl page(nullptr, &_settings);
        page.show();
        // From 34 to 41 the minute takes one turn, holding 41 at once rather than counting through
        // 35 to 40; hour and second are unchanged and stay still.
        _now = at(12, 41, 56);
        page.updateTime();
        QCOMPARE(digit(page, "_flipMinute")->value(), 41);
        QVERIFY(digit(page, "_flipMinute")->isAnimating());
        QVERIFY(!digit(page, "_flipHour")->isAnimating());
        QVERIFY(!digit(page, "_flipSecond")->isAnimating());
    }

    void midnightFlipsAllThreeInOneTick()
    {
        // Set before the page is made, so that it first shows 23:59:59 and every digit has to
        // change at the next tick.
        _now = at(23, 59, 59);
        OxClockControl page(nullptr, &_settings);
        page.show();
        _now = at(0, 0, 0);
        // Wait for the page's own one-second tick.
        QTRY_COMPARE_WITH_TIMEOUT(digit(page, "_flipSecond")->value(), 0, 5000);
        QCOMPARE(digit(page, "_flipMinute")->value(), 0);
        QCOMPARE(digit(page, "_flipHour")->value(), 0);
        for (OxFlipDigit* d : digits(page))
            QVERIFY(d->isAnimating());
    }

    void chosenTransitionAppliesToAllDigits_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<OxFlipDigit::FlipMode>("mode");
        QTest::addRow("slide") << QByteArray("chooseSlide") << OxFlipDigit::Slide;
        QTest::addRow("flip") << QByteArray("chooseFlip") << OxFlipDigit::Flip;
        QTest::addRow("rotate") << QByteArray("chooseRotate") << OxFlipDigit::Rotate;
    }

    void chosenTransitionAppliesToAllDigits()
    {
        QFETCH(QByteArray, slot);
        QFETCH(OxFlipDigit::FlipMode, mode);
        OxClockControl page(nullptr, &_settings);
        page.show();
        // The minute goes from 34 to 35 before the slot is called, which gives the slot something
        // to show in the new transition.
        _now = at(12, 35, 0);
        // The slot is found by name and, in the same thread, runs before invokeMethod() returns,
        // so its effect can be checked at once.
        QVERIFY(QMetaObject::invokeMethod(&page, slot.constData()));
        for (OxFlipDigit* d : digits(page))
            QCOMPARE(d->transition(), mode);
        // The slot brings the time up to date as well.
        QCOMPARE(digit(page, "_flipMinute")->value(), 35);
        QVERIFY(digit(page, "_flipMinute")->isAnimating());
    }
};

TONVIK_TEST_MAIN(TestOxClockControl)
#include "tst_oxclockcontrol.moc"
