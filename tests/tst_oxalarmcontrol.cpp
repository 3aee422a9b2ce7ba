/*
 * Puts OxAlarmControl on a clock the tests set themselves and checks when it rings, what it shows
 * and what it stores. Most tests set s_now, write an alarm with store, build an AlarmPage and call
 * onShow, which takes over the stored values and arms. Time moves by assigning s_now again; the
 * page notices at its next tick, called directly as onAlarmTick or coming from its own timer while
 * a test waits. The spy in AlarmPage counts the rings. Settings connect one page with the next, so
 * they are cleared before each test and data row.
 */
#include "pages/oxalarmcontrol.h"

#include "app/oxsystem.h"
#include "framework/oxdialbutton.h"
#include "support/testmain.h"
#include "widgets/oxadjustabledigit.h"
#include "widgets/oxtoggleswitch.h"

#include <QLabel>
#include <QSettings>
#include <QSignalSpy>

#include <ctime>

namespace {
// The time the program sees, through the function installed in initTestCase. It stands still until
// a test assigns it, however long the test really takes.
QDateTime s_now;

// Turns text into local time, which here means the zone set in initTestCase.
QDateTime at(const QString& text)
{
    return TonvikTest::localTime(text);
}

// One page with handles on its form widgets, on the shared settings file.
struct AlarmPage
{
    // Declared before the page, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse, so the settings outlive the page.
    QSettings settings;
    OxAlarmControl page{nullptr, &settings};
    // The handles are looked up by object name once the page has built its form. The page owns the
    // widgets, and a changed name leaves a null pointer here.
    OxToggleSwitch* alarm = page.findChild<OxToggleSwitch*>(QStringLiteral("_switchAlarm"));
    OxToggleSwitch* repeat = page.findChild<OxToggleSwitch*>(QStringLiteral("_switchRepeat"));
    OxToggleSwitch* weekdays = page.findChild<OxToggleSwitch*>(QStringLiteral("_switchWeekdays"));
    OxAdjustableDigit* hour = page.findChild<OxAdjustableDigit*>(QStringLiteral("_digitHour"));
    OxAdjustableDigit* minute = page.findChild<OxAdjustableDigit*>(QStringLiteral("_digitMinute"));
    QLabel* alarmLabel = page.findChild<QLabel*>(QStringLiteral("_labelAlarm"));
    OxDialButton* wakeButton = page.findChild<OxDialButton*>(QStringLiteral("_buttonWake"));
    QLabel* repeatLabel = page.findChild<QLabel*>(QStringLiteral("_labelRepeat"));
    QLabel* weekdaysLabel = page.findChild<QLabel*>(QStringLiteral("_labelWeekdays"));
    // Attached before a test calls onShow, so a ring sent while the page is being shown is counted
    // too.
    QSignalSpy rings{&page, &OxAlarmControl::playCurrentUrl};

    // Reads the digits and not the stored values, padded to two places: 7 and 5 give "07:05".
    QString time() const
    {
        return QStringLiteral("%1:%2")
            .arg(hour->value(), 2, 10, QChar('0'))
            .arg(minute->value(), 2, 10, QChar('0'));
    }
};

// Writes what the next AlarmPage will find, so it is called before that page is built.
// weekdaysOnly is false unless given, whereas a page without stored settings starts with weekdays
// only switched on.
void store(int hour, int minute, bool enabled, bool repeat = false, bool weekdaysOnly = false)
{
    QSettings settings;
    settings.setValue(QStringLiteral("AlarmHour"), hour);
    settings.setValue(QStringLiteral("AlarmMinute"), minute);
    settings.setValue(QStringLiteral("AlarmEnabled"), enabled);
    settings.setValue(QStringLiteral("AlarmRepeat"), repeat);
    settings.setValue(QStringLiteral("WeekdaysOnly"), weekdaysOnly);
}
}  // namespace

class TestOxAlarmControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A zone with daylight saving, whatever the machine's own.
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library take the new TZ value at once; without it, local times could still
        // be worked out in the machine's own zone.
        tzset();
        // The function reads s_now at each call, so later assignments take effect without
        // installing it again.
        OxSystem::setClock([] { return s_now; });
    }

    void cleanupTestCase() { OxSystem::setClock({}); }

    // Runs before each data row as well, so neither a stored alarm nor the note of a ring time
    // that rang carries over.
    void init()
    {
        QSettings().clear();
        s_now = at("2026-12-22 06:00");  // a Tuesday
    }

    void firstStartDefaults()
    {
        AlarmPage p;
        p.page.onShow();
        QVERIFY(!p.alarm->isChecked());
        QVERIFY(!p.repeat->isChecked());
        QVERIFY(p.weekdays->isChecked());
        QCOMPARE(p.time(), QStringLiteral("00:00"));
        QVERIFY(!p.page.isArmed());
        QCOMPARE(p.alarmLabel->text(), QStringLiteral("Alarm off"));
        QCOMPARE(p.repeatLabel->text(), QStringLiteral("Only once"));
        QCOMPARE(p.weekdaysLabel->text(), QStringLiteral("Weekdays only"));
        // Repeat and weekdays matter only to an alarm that is on, so both switches are disabled
        // while it is off.
        QVERIFY(!p.repeat->isEnabled());
        QVERIFY(!p.weekdays->isEnabled());
        QCOMPARE(p.page.headerText(), QStringLiteral("Alarm"));
    }

    void settingsRoundTrip()
    {
        {
            // The inner scope destroys the first page, so the second one below can know the values
            // only from the settings.
            AlarmPage p;
            p.page.onShow();
            p.page.onWidgetClicked(p.alarm);
            p.page.onWidgetClicked(p.repeat);
            // Weekdays only is on at first start, so this single click turns it off, while the two
            // clicks above turn their switches on.
            p.page.onWidgetClicked(p.weekdays);
            p.hour->setValue(7);
            p.minute->setValue(45);
            p.page.onHide();
        }
        QSettings file;
        // Takes in what other settings objects have written before the values are compared.
        file.sync();
        QCOMPARE(file.value("AlarmEnabled").toString(), QStringLiteral("true"));
        QCOMPARE(file.value("AlarmRepeat").toString(), QStringLiteral("true"));
        QCOMPARE(file.value("WeekdaysOnly").toString(), QStringLiteral("false"));
        QCOMPARE(file.value("AlarmHour").toString(), QStringLiteral("7"));
        QCOMPARE(file.value("AlarmMinute").toString(), QStringLiteral("45"));

        AlarmPage q;
        q.page.onShow();
        QVERIFY(q.alarm->isChecked());
        QVERIFY(q.repeat->isChecked());
        QVERIFY(!q.weekdays->isChecked());
        QCOMPARE(q.time(), QStringLiteral("07:45"));
        QCOMPARE(q.repeatLabel->text(), QStringLiteral("Repeat Alarm daily"));
        QCOMPARE(q.weekdaysLabel->text(), QStringLiteral("Alldays"));
        QVERIFY(q.repeat->isEnabled());
        // The clock stands at 06:00, so 07:45 is still ahead on the same day.
        QCOMPARE(q.alarmLabel->text(), QStringLiteral("Alarm: today 07:45"));
        QVERIFY(q.page.isArmed());
    }

    // Stored values pass through the digits: clamped, then wrapped by the carry.
    void storedValues_data()
    {
        QTest::addColumn<QVariant>("hour");
        QTest::addColumn<QVariant>("minute");
        QTest::addColumn<QString>("shown");
        QTest::addRow("hour abc reads 0") << QVariant("abc") << QVariant(15) << "00:15";
        QTest::addRow("minute abc reads 0") << QVariant(6) << QVariant("abc") << "06:00";
        // 75 is clamped to 59 and reported as an overflow; the carry then sets the minute to 0 and
        // the hour to 8. The excess is not kept, so this gives 08:00 and not 08:15.
        QTest::addRow("minute 75 is :00 of the next hour") << QVariant(7) << QVariant(75) << "08:00";
        // The same rule for the hour: 30 goes to 0, not to 30 - 24 = 6.
        QTest::addRow("hour 30 is 00") << QVariant(30) << QVariant(10) << "00:10";
        // Both carries in a chain: the minute wraps to 0 and pushes the hour from 23 past its end,
        // which wraps to 0 as well.
        QTest::addRow("23:75 is 00:00") << QVariant(23) << QVariant(75) << "00:00";
        QTest::addRow("minute -1 is :59 of the hour before") << QVariant(7) << QVariant(-1) << "06:59";
        // The chain downwards: minute -1 becomes 59 and takes one from hour 0, which wraps to 23.
        QTest::addRow("00:-1 is 23:59") << QVariant(0) << QVariant(-1) << "23:59";
    }

    void storedValues()
    {
        QFETCH(QVariant, hour);
        QFETCH(QVariant, minute);
        QFETCH(QString, shown);
        {
            // The scope ends the settings object before the page is built, so the values are
            // handed over by then.
            QSettings settings;
            settings.setValue("AlarmHour", hour);
            settings.setValue("AlarmMinute", minute);
            settings.setValue("AlarmEnabled", true);
            settings.setValue("WeekdaysOnly", false);
        }
        AlarmPage p;
        p.page.onShow();
        QCOMPARE(p.time(), shown);
        // The ring time must follow the digits as corrected, not the raw stored numbers.
        QCOMPARE(p.page.ringTime().time().toString("hh:mm"), shown);
    }

    // Where the next ring lies for a set clock, and what the label says about it.
    void ringTime_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<bool>("weekdaysOnly");
        QTest::addColumn<QDateTime>("ring");

        QTest::addRow("06:00, alarm 07:30: today")
            << at("2026-12-22 06:00") << 7 << 30 << false << at("2026-12-22 07:30");
        QTest::addRow("08:00, alarm 07:30: tomorrow")
            << at("2026-12-22 08:00") << 7 << 30 << false << at("2026-12-23 07:30");
        // A ring time counts as present for its whole second: at 07:30:00.900 today's 07:30 is
        // still chosen, while at 07:30:01.000 the next day's is.
        QTest::addRow("exactly now") << at("2026-12-22 07:30:00.900") << 7 << 30 << false
                                     << at("2026-12-22 07:30");
        QTest::addRow("one second past: tomorrow")
            << at("2026-12-22 07:30:01.000") << 7 << 30 << false << at("2026-12-23 07:30");
        QTest::addRow("over the year's end")
            << at("2026-12-31 23:00") << 0 << 15 << false << at("2027-01-01 00:15");
        QTest::addRow("all days: Saturday rings Saturday")
            << at("2026-12-26 06:00") << 7 << 30 << false << at("2026-12-26 07:30");
        QTest::addRow("all days: Saturday evening rings Sunday")
            << at("2026-12-26 20:00") << 7 << 30 << false << at("2026-12-27 07:30");

        // Weekdays only: the day the alarm would ring decides; weekend days move to Monday.
        const QDate monday(2026, 12, 21);
        // Days to add for a clock before and after the alarm, one pair per weekday from Monday.
        // Friday has {0, 3}: at 06:00 it rings the same day, at 08:00 on Monday. Saturday has {2,
        // 2}, since the time of day makes no difference at a weekend.
        const int ringOffset[7][2] = {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 3}, {2, 2}, {1, 1}};
        const char* names[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
        for (int day = 0; day < 7; ++day) {
            const QDate date = monday.addDays(day);
            QTest::addRow("weekdays only: %s before the alarm", names[day])
                << QDateTime(date, QTime(6, 0)) << 7 << 30 << true
                << QDateTime(date.addDays(ringOffset[day][0]), QTime(7, 30));
            QTest::addRow("weekdays only: %s after the alarm", names[day])
                << QDateTime(date, QTime(8, 0)) << 7 << 30 << true
                << QDateTime(date.addDays(ringOffset[day][1]), QTime(7, 30));
        }
    }

    void ringTime()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(bool, weekdaysOnly);
        QFETCH(QDateTime, ring);
        // Set before the page exists, because arming takes the ring time from the clock at that
        // moment.
        s_now = now;
        store(hour, minute, true, false, weekdaysOnly);
        AlarmPage p;
        p.page.onShow();
        QVERIFY(p.page.isArmed());
        QCOMPARE(p.page.ringTime(), ring);
        // Checks only the time at the end; the words for the day are the subject of labelText.
        QVERIFY(p.alarmLabel->text().endsWith(ring.toString(" hh:mm")));
    }

    // When it rings next, in words read at a glance; the date where it is further off.
    void labelText_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("weekdaysOnly");
        QTest::addColumn<QString>("label");
        QTest::addRow("later today") << at("2026-12-22 06:00") << false << "Alarm: today 07:05";
        QTest::addRow("tomorrow") << at("2026-12-23 22:00") << false << "Alarm: tomorrow 07:05";
        QTest::addRow("just after midnight it is today")
            << at("2026-12-24 00:01") << false << "Alarm: today 07:05";
        // Saturday the 26th and Sunday the 27th are passed over, and the 28th is too far off for
        // "today" or "tomorrow", so the date is shown.
        QTest::addRow("Friday evening, weekdays only: Monday's date")
            << at("2026-12-25 20:00") << true << "Alarm: 28.12, 07:05";
    }

    void labelText()
    {
        QFETCH(QDateTime, now);
        QFETCH(bool, weekdaysOnly);
        QFETCH(QString, label);
        s_now = now;
        store(7, 5, true, true, weekdaysOnly);
        AlarmPage p;
        p.page.onShow();
        QCOMPARE(p.alarmLabel->text(), label);
    }

    // The label says "tomorrow" until midnight passes, then "today".
    void labelFollowsMidnight()
    {
        s_now = at("2026-12-23 23:59:59.500");
        store(7, 5, true, true, false);
        AlarmPage p;
        p.page.onShow();
        QCOMPARE(p.alarmLabel->text(), QStringLiteral("Alarm: tomorrow 07:05"));
        // From 23:59:59.500 to 07:05 is half a second plus 7 h 5 min: 500 + 25,500,000 ms.
        QCOMPARE(s_now.msecsTo(p.page.ringTime()), qint64(25500500));
        s_now = at("2026-12-24 00:00:00.500");
        // The ring time stays the same across midnight, so the tick has to renew the label even
        // though nothing is armed anew.
        p.page.onAlarmTick();
        QCOMPARE(p.alarmLabel->text(), QStringLiteral("Alarm: today 07:05"));
    }

    void switchesByTouch()
    {
        s_now = at("2026-12-22 06:00");
        store(7, 30, false, false, true);
        AlarmPage p;
        p.page.onShow();
        p.page.show();
        // The clicks below go to real widgets, so the page has to be on screen with its layout
        // done.
        QVERIFY(QTest::qWaitForWindowExposed(&p.page));

        // One touch must do everything at once: arm the alarm, write the label and enable the two
        // switches that depend on it.
        QTest::mouseClick(p.alarm, Qt::LeftButton);
        QVERIFY(p.alarm->isChecked());
        QCOMPARE(p.alarmLabel->text(), QStringLiteral("Alarm: today 07:30"));
        QVERIFY(p.repeat->isEnabled());
        QVERIFY(p.weekdays->isEnabled());
        QVERIFY(p.page.isArmed());

        QTest::mouseClick(p.repeat, Qt::LeftButton);
        QVERIFY(p.repeat->isChecked());
        QCOMPARE(p.repeatLabel->text(), QStringLiteral("Repeat Alarm daily"));
        QTest::mouseClick(p.weekdays, Qt::LeftButton);
        QVERIFY(!p.weekdays->isChecked());
        QCOMPARE(p.weekdaysLabel->text(), QStringLiteral("Alldays"));

        QTest::mouseClick(p.alarm, Qt::LeftButton);
        QVERIFY(!p.alarm->isChecked());
        QCOMPARE(p.alarmLabel->text(), QStringLiteral("Alarm off"));
        QVERIFY(!p.repeat->isEnabled());
        QVERIFY(!p.weekdays->isEnabled());
        QVERIFY(!p.page.isArmed());

        // Disarmed, setAlarm leaves the label alone.
        p.page.setAlarm();
        QCOMPARE(p.alarmLabel->text(), QStringLiteral("Alarm off"));
        // An invalid time stands for "no ring planned"; clockMoved expects the same value for an
        // alarm that has switched itself off.
        QVERIFY(!p.page.ringTime().isValid());
    }

    void dialWalksSwitchesThenDigits()
    {
        store(7, 30, false);
        AlarmPage p;
        p.page.onShow();
        QVERIFY(p.alarm->isHighlighted());
        // A push acts by the kind of widget highlighted: a switch is toggled and the dial goes on
        // walking, whereas a digit keeps the turns until the next push.
        p.page.onDialPushed();  // the alarm switch: clicked, no dial input
        QVERIFY(p.alarm->isChecked());
        QVERIFY(!p.alarm->hasDialInput());
        QCOMPARE(p.page.ringTime(), at("2026-12-22 07:30"));

        // Three steps from the alarm switch: repeat, weekdays, hour. The push above enabled the
        // two switches in between, so they count as stops.
        p.page.onDialDeltaChanged(3);
        QVERIFY(p.hour->isHighlighted());
        p.page.onDialPushed();  // the hour digit takes the turns
        QVERIFY(p.hour->hasDialInput());
        // The turn changes the hour from 7 to 9 and the ring time follows at once, without leaving
        // the digit.
        p.page.onDialDeltaChanged(2);
        QCOMPARE(p.time(), QStringLiteral("09:30"));
        QCOMPARE(p.page.ringTime(), at("2026-12-22 09:30"));
        // 9 + 20 = 29 is cut to 23. The minute and the date stay as they are, unlike a press on
        // the digit, which wraps at the end.
        p.page.onDialDeltaChanged(20);  // the dial clamps, it does not carry
        QCOMPARE(p.time(), QStringLiteral("23:30"));
        // Gives the dial back to walking, so the next turn moves the highlight and leaves the hour
        // at 23.
        p.page.onDialPushed();
        p.page.onDialDeltaChanged(1);
        QVERIFY(p.minute->isHighlighted());
        p.page.onDialDeltaChanged(1);
        QVERIFY(p.wakeButton->isHighlighted());
        // The button is the last stop; one step more leads round to the alarm switch.
        p.page.onDialDeltaChanged(1);
        QVERIFY(p.alarm->isHighlighted());
    }

    // The wake-up settings: a second panel behind the button, set by dial and touch like the
    // alarm's digits, stored at once under keys of their own.
    void wakeSettings()
    {
        store(7, 30, true);
        AlarmPage p;
        p.page.onShow();
        p.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.page));
        p.page.onDialDeltaChanged(-1);  // wraps to the button
        QVERIFY(p.wakeButton->isHighlighted());
        p.page.onDialPushed();
        QVERIFY(p.page.showsWakeSettings());
        QVERIFY(!p.hour->isVisible());
        QVERIFY(!p.alarm->isVisible());
        // Each key also names its digit: "_digit" plus the key is the object name looked up below.
        // Keys and defaults are matched by position, so the two lists must keep the same order.
        const QStringList keys{"AlarmSnoozeMinutes", "AlarmAutoStopMinutes", "AlarmWakeVolume",
                               "AlarmTargetVolume", "AlarmRiseSeconds"};
        const QList<int> defaults{9, 60, 20, 60, 60};
        QList<OxAdjustableDigit*> digits;
        for (int i = 0; i < keys.size(); ++i) {
            digits << p.page.findChild<OxAdjustableDigit*>("_digit" + keys.at(i));
            QVERIFY(digits.last() && digits.last()->isVisible());
            QCOMPARE(digits.last()->value(), defaults.at(i));
        }
        // Defaults are shown without being written; a key appears in the settings only once its
        // digit is changed.
        QVERIFY(!QSettings().contains("AlarmSnoozeMinutes"));  // showing stores nothing

        // The button is the last stop in this panel too, so one step forward wraps to the first
        // digit.
        p.page.onDialDeltaChanged(1);  // the snooze digit
        QVERIFY(digits.at(0)->isHighlighted());
        p.page.onDialPushed();
        // 9 + 3 = 12, and the settings hold it while the page is still open, with no onHide
        // needed.
        p.page.onDialDeltaChanged(3);
        p.page.onDialPushed();
        QCOMPARE(QSettings().value("AlarmSnoozeMinutes").toInt(), 12);
        p.page.onDialDeltaChanged(1);
        p.page.onDialPushed();
        // 60 + 99 = 159 is cut to 99, the top of this digit's range.
        p.page.onDialDeltaChanged(99);  // clamps at its range
        QCOMPARE(digits.at(1)->value(), 99);
        p.page.onDialPushed();

        // A quarter of the way down lies in the upper half, so the press adds one to the default
        // of 20.
        const QPoint upper(digits.at(2)->width() / 2, digits.at(2)->height() / 4);
        QTest::mousePress(digits.at(2), Qt::LeftButton, {}, upper);
        QTest::mouseRelease(digits.at(2), Qt::LeftButton, {}, upper);
        QCOMPARE(QSettings().value("AlarmWakeVolume").toInt(), 21);

        // The same button leads back; the alarm's own digits are shown again with their values
        // untouched.
        QTest::mouseClick(p.wakeButton, Qt::LeftButton);
        QVERIFY(!p.page.showsWakeSettings());
        QVERIFY(p.hour->isVisible());
        QVERIFY(!digits.at(0)->isVisible());
        QCOMPARE(p.time(), QStringLiteral("07:30"));

        // Left with the panel open, the page opens on the alarm's own settings again, and the
        // panel shows what is stored.
        p.page.onDialPushed();
        QVERIFY(p.page.showsWakeSettings());
        p.page.onHide();
        QVERIFY(!p.page.showsWakeSettings());
        // Changed behind the page's back while it is hidden. The digit last showed 12, so the 5
        // expected below can come only from reading the settings again.
        QSettings().setValue("AlarmSnoozeMinutes", 5);
        p.page.onShow();
        p.page.onDialPushed();
        QCOMPARE(digits.at(0)->value(), 5);
    }

    void carryBetweenTheDigits_data()
    {
        // Start time, the half of the minute digit that is pressed, and the time both digits must
        // show after that one press.
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<QString>("shown");
        // The press asks for minute 60, which overflows and wraps to 0; the carry asks for hour
        // 24, which wraps to 0 in turn.
        QTest::addRow("23:59 up is 00:00") << 23 << 59 << true << "00:00";
        QTest::addRow("07:59 up is 08:00") << 7 << 59 << true << "08:00";
        QTest::addRow("08:00 down is 07:59") << 8 << 0 << false << "07:59";
        QTest::addRow("00:00 down is 23:59") << 0 << 0 << false << "23:59";
        QTest::addRow("07:30 up is 07:31") << 7 << 30 << true << "07:31";
    }

    void carryBetweenTheDigits()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(bool, upper);
        QFETCH(QString, shown);
        s_now = at("2026-12-22 03:00");
        store(hour, minute, true);
        AlarmPage p;
        p.page.onShow();
        p.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.page));
        // A quarter of the height lies in the half that counts up, three quarters in the half that
        // counts down.
        const QPoint press(p.minute->width() / 2,
                           upper ? p.minute->height() / 4 : p.minute->height() * 3 / 4);
        QTest::mousePress(p.minute, Qt::LeftButton, {}, press);
        QTest::mouseRelease(p.minute, Qt::LeftButton, {}, press);
        QCOMPARE(p.time(), shown);
        // The ring time must use both digits after the carry; taken between the two changes it
        // would be an hour off.
        QCOMPARE(p.page.ringTime().time().toString("hh:mm"), shown);
    }

    // The real timer: the alarm goes off when the wall clock gets there, once.
    void goesOffOnceAndSwitchesItselfOff()
    {
        // The clock is frozen one second before the alarm, so real time can pass without the alarm
        // becoming due.
        s_now = at("2026-12-22 07:29:59.000");
        store(7, 30, true, false, true);
        AlarmPage p;
        p.page.onShow();
        QVERIFY(p.page.isArmed());
        // The page's timer runs for 1.5 s while the set clock stands still. No ring may come: the
        // wall clock decides, not the time passed since arming.
        QVERIFY(!p.rings.wait(1500));
        s_now = at("2026-12-22 07:30:00.200");
        // Nothing calls the tick here; the page's own timer must find that the clock has moved.
        // wait() runs the event loop and returns at the first signal.
        QVERIFY(p.rings.wait(5000));
        QCOMPARE(p.rings.count(), 1);
        QVERIFY(!p.page.isArmed());
        // An alarm without repeat turns its own switch off and stores that, so that the restarted
        // page below does not arm again.
        QVERIFY(!p.alarm->isChecked());
        QCOMPARE(p.alarmLabel->text(), QStringLiteral("Alarm off"));
        QVERIFY(!p.repeat->isEnabled());
        QSettings file;
        QCOMPARE(file.value("AlarmEnabled").toString(), QStringLiteral("false"));

        // The same time on the next day: a page that had kept its ring time or merely changed the
        // label would ring here.
        s_now = at("2026-12-23 07:30:00.000");
        p.page.onAlarmTick();
        QCOMPARE(p.rings.count(), 1);

        AlarmPage restarted;
        restarted.page.onShow();
        QVERIFY(!restarted.page.isArmed());
    }

    void repeatRearmsForTheNextRingDay()
    {
        s_now = at("2026-12-25 07:29:59.900");  // a Friday
        store(7, 30, true, true, true);
        AlarmPage p;
        p.page.onShow();
        s_now = at("2026-12-25 07:30:00.000");
        QVERIFY(p.rings.wait(5000));
        QCOMPARE(p.rings.count(), 1);
        QVERIFY(p.page.isArmed());
        QVERIFY(p.alarm->isChecked());
        // Friday the 25th has rung; with weekdays only the 26th and 27th are skipped, so the next
        // ring is on Monday the 28th.
        QCOMPARE(p.page.ringTime(), at("2026-12-28 07:30"));
        QCOMPARE(p.alarmLabel->text(), QStringLiteral("Alarm: 28.12, 07:30"));

        // Within the same second, showing and leaving the page does not ring again.
        s_now = at("2026-12-25 07:30:00.800");
        // Showing the page takes the stored alarm again, and 07:30:00.800 still lies in the ring's
        // second. A ring time worked out from the clock alone would be 07:30 today once more.
        p.page.onShow();
        p.page.onHide();
        p.page.onAlarmTick();
        QCOMPARE(p.rings.count(), 1);
        QCOMPARE(p.page.ringTime(), at("2026-12-28 07:30"));

        // The page armed itself for this ring after the first one; the test only moves the clock.
        s_now = at("2026-12-28 07:30:00.100");
        QVERIFY(p.rings.wait(5000));
        QCOMPARE(p.rings.count(), 2);
        QCOMPARE(p.page.ringTime(), at("2026-12-29 07:30"));
    }

    // The wall clock set while armed. Steps "time=rings": set the clock, one tick, rings so far.
    void clockMoved_data()
    {
        // armedAt is the clock when the page is shown. Counts in the steps are totals so far: "=1"
        // twice in a row means the second tick added no ring. An invalid nextRing means the alarm
        // is off at the end.
        QTest::addColumn<QDateTime>("armedAt");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QDateTime>("nextRing");

        // Armed in 1970, as on a machine that has not yet got its time. Once the clock is right,
        // 07:30 is ten minutes past and still rings; without repeat the alarm is then off.
        QTest::addRow("forward from 1970 to 10 min past the ring time: rings late")
            << at("1970-01-01 00:00:10.000") << false << QStringList{"2026-12-22 07:40=1"} << QDateTime();
        QTest::addRow("forward from 1970 to before the ring time: rings on time")
            << at("1970-01-01 00:00:10.000") << true
            << QStringList{"2026-12-22 06:10=0", "2026-12-22 07:29:59.999=0", "2026-12-22 07:30=1"}
            << at("2026-12-23 07:30");
        QTest::addRow("forward from the day before to 10 min past: rings late")
            << at("2026-12-21 02:00") << true << QStringList{"2026-12-22 07:40=1", "2026-12-22 07:41=1"}
            << at("2026-12-23 07:30");
        // A missed ring is made up for within three hours: 07:30 plus 3 h is 10:30, which rings in
        // the next row, while 10:31 here is too late and waits for the next day.
        QTest::addRow("forward past the ring time by more than the window: skipped")
            << at("2026-12-22 06:00") << true << QStringList{"2026-12-22 10:31=0", "2026-12-22 11:00=0"}
            << at("2026-12-23 07:30");
        QTest::addRow("forward to just inside the window: rings")
            << at("2026-12-22 06:00") << true << QStringList{"2026-12-22 10:30=1"} << at("2026-12-23 07:30");
        // The steps at 06:31 and 07:29:59 would ring too early if the page counted down the 30
        // minutes left at arming instead of comparing wall times.
        QTest::addRow("back before the ring time: rings at the wall time, not early")
            << at("2026-12-22 07:00") << true
            << QStringList{"2026-12-22 06:00=0", "2026-12-22 06:31=0", "2026-12-22 07:29:59.000=0",
                           "2026-12-22 07:30=1"}
            << at("2026-12-23 07:30");
        // After the ring the 22nd is done with, so passing 07:30 again on that date stays silent
        // and the next ring is on the 23rd.
        QTest::addRow("back past the ring time after it rang: not twice")
            << at("2026-12-22 07:29:59.500") << true
            << QStringList{"2026-12-22 07:30=1", "2026-12-22 07:10=1", "2026-12-22 07:30:00.500=1",
                           "2026-12-23 07:30=2"}
            << at("2026-12-24 07:30");
        // Armed at 08:00, the page aims at the 23rd. Back at 07:00 the 22nd lies ahead again and
        // has not rung, so it is taken up.
        QTest::addRow("back past a ring time that did not ring: rings it")
            << at("2026-12-22 08:00") << true
            << QStringList{"2026-12-22 07:00=0", "2026-12-22 07:29:59.999=0", "2026-12-22 07:30=1",
                           "2026-12-23 07:30=2"}
            << at("2026-12-24 07:30");
        // The planned ring is months ahead once the clock is corrected. It has to be worked out
        // anew, or the alarm would stay silent until June.
        QTest::addRow("1 June 2027 back to 22 December 2026, 07:29:55: rings that morning")
            << at("2027-06-01 08:00") << true
            << QStringList{"2026-12-22 07:29:55=0", "2026-12-22 07:29:59.999=0", "2026-12-22 07:30=1"}
            << at("2026-12-23 07:30");
        QTest::addRow("once, 1 June 2027 back to 22 December 2026: rings, then off")
            << at("2027-06-01 08:00") << false << QStringList{"2026-12-22 07:29:55=0", "2026-12-22 07:30=1"}
            << QDateTime();
        QTest::addRow("23 December 06:00 back to 22 December 07:29:55: the 22nd rings")
            << at("2026-12-23 06:00") << true
            << QStringList{"2026-12-22 07:29:55=0", "2026-12-22 07:30=1", "2026-12-23 07:30=2"}
            << at("2026-12-24 07:30");
        QTest::addRow("back a few minutes before the ring time: not early")
            << at("2026-12-22 07:28") << true
            << QStringList{"2026-12-22 07:24=0", "2026-12-22 07:29:59.999=0", "2026-12-22 07:30=1"}
            << at("2026-12-23 07:30");
        // Covers the steps of a clock corrected more than once: 07:30 comes round a second time
        // after the ring and must not count again.
        QTest::addRow("back a few minutes after it rang, twice: rings once")
            << at("2026-12-22 07:29:59.500") << true
            << QStringList{"2026-12-22 07:30=1", "2026-12-22 07:33=1", "2026-12-22 07:27=1",
                           "2026-12-22 07:30=1", "2026-12-22 07:31=1"}
            << at("2026-12-23 07:30");
        // The clock crosses midnight backwards and forwards before anything was due, so the ring
        // planned for the 23rd stays the right one.
        QTest::addRow("back across midnight, before the ring: rings on time")
            << at("2026-12-23 00:10") << true
            << QStringList{"2026-12-22 23:50=0", "2026-12-23 00:10=0", "2026-12-23 07:30=1"}
            << at("2026-12-24 07:30");
        // The clock was a day ahead when it rang: each real morning after the correction rings.
        QTest::addRow("back across midnight after it rang: the day before rings, then the next")
            << at("2026-12-23 07:29:59.500") << true
            << QStringList{"2026-12-23 07:30=1", "2026-12-22 07:00=1", "2026-12-22 07:30=2",
                           "2026-12-22 07:30:00.900=2", "2026-12-23 07:30=3"}
            << at("2026-12-24 07:30");
        // The clock changes to summer time on 29 March. Going back to the evening before moves
        // over that change, and the ring must still fall on the wall time 07:30.
        QTest::addRow("back from summer time into the night before it: rings in the morning")
            << at("2026-03-29 09:00") << true
            << QStringList{"2026-03-28 23:00=0", "2026-03-29 07:29:59=0", "2026-03-29 07:30=1"}
            << at("2026-03-30 07:30");
        QTest::addRow("back from winter time into the summer night before: rings in the morning")
            << at("2026-10-25 09:00") << true
            << QStringList{"2026-10-24 23:00=0", "2026-10-25 07:29:59=0", "2026-10-25 07:30=1"}
            << at("2026-10-26 07:30");
    }

    void clockMoved()
    {
        QFETCH(QDateTime, armedAt);
        QFETCH(bool, repeat);
        QFETCH(QStringList, steps);
        QFETCH(QDateTime, nextRing);
        s_now = armedAt;
        store(7, 30, true, repeat, false);
        AlarmPage p;
        p.page.onShow();
        for (const QString& step : steps) {
            // Left of '=' stands the time to set, right of it the total of rings expected after
            // the tick.
            const QStringList parts = step.split('=');
            s_now = at(parts.at(0));
            // One tick for each step, called directly, so no timer interval has to pass and the
            // order of clock and tick is fixed.
            p.page.onAlarmTick();
            QVERIFY2(p.rings.count() == parts.at(1).toInt(),
                     qPrintable(step + " rang " + QString::number(p.rings.count())));
        }
        // Two invalid times compare equal, so this line also covers the rows in which the alarm
        // ends switched off.
        QCOMPARE(p.page.ringTime(), nextRing);
        QCOMPARE(p.page.isArmed(), nextRing.isValid());
    }

    // Local wall time across daylight-saving changes (Europe/Berlin).
    void daylightSaving_data()
    {
        // The minute is 30 in each row, so only the hour is given. msecs is the time that really
        // passes between arming and ringing, which differs from the wall times by the hour gained
        // or lost.
        QTest::addColumn<QDateTime>("armedAt");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<QDateTime>("ring");
        // From 08:00 to 07:30 is 23.5 hours on the clock face; the night loses one, which leaves
        // 22.5. The next row gains one and gives 24.5.
        QTest::addRow("into summer time: 22.5 hours to 07:30")
            << at("2026-03-28 08:00") << 7 << "tomorrow 07:30" << qint64(22.5 * 3600000)
            << at("2026-03-29 07:30");
        QTest::addRow("into winter time: 24.5 hours to 07:30")
            << at("2026-10-24 08:00") << 7 << "tomorrow 07:30" << qint64(24.5 * 3600000)
            << at("2026-10-25 07:30");
        // From 08:00 to the first 02:30 is 18.5 hours; the second 02:30 would be 19.5 hours away.
        QTest::addRow("02:30, shown twice by the clock, rings at the first")
            << at("2026-10-24 08:00") << 2 << "tomorrow 02:30" << qint64(18.5 * 3600000)
            << at("2026-10-25 02:30");
        // 02:30 does not exist that night. 18.5 hours after 08:00 the clock shows 03:30, and label
        // and ring time both say so.
        QTest::addRow("02:30 skipped by the clock rings an hour later")
            << at("2026-03-28 08:00") << 2 << "tomorrow 03:30" << qint64(18.5 * 3600000)
            << at("2026-03-29 03:30");
    }

    void daylightSaving()
    {
        QFETCH(QDateTime, armedAt);
        QFETCH(int, hour);
        QFETCH(QString, label);
        QFETCH(qint64, msecs);
        QFETCH(QDateTime, ring);
        s_now = armedAt;
        store(hour, 30, true, true, false);
        AlarmPage p;
        p.page.onShow();
        QCOMPARE(p.alarmLabel->text(), "Alarm: " + label);
        QCOMPARE(armedAt.msecsTo(p.page.ringTime()), msecs);
        // One millisecond early must stay silent; together with the next step this pins the ring
        // to the exact moment.
        s_now = ring.addMSecs(-1);
        p.page.onAlarmTick();
        QCOMPARE(p.rings.count(), 0);
        s_now = ring;
        p.page.onAlarmTick();
        QCOMPARE(p.rings.count(), 1);
        s_now = ring.addSecs(3600);  // 02:30 again after the clocks went back: not twice
        p.page.onAlarmTick();
        QCOMPARE(p.rings.count(), 1);
        // Built from the hour that was set, not from the time that rang: after the skipped 02:30
        // rang at 03:30, the following day goes back to 02:30.
        QCOMPARE(p.page.ringTime(), QDateTime(ring.date().addDays(1), QTime(hour, 30)));
    }

    // The ring time that rang is kept in the settings: after a restart and the clock set back,
    // it does not ring again.
    void rungRingTimeSurvivesARestart()
    {
        s_now = at("2026-12-22 07:29:59.500");
        store(7, 30, true, true, false);
        {
            // The scope destroys the page that rang, so the restarted one can know of the ring
            // only through the settings.
            AlarmPage p;
            p.page.onShow();
            s_now = at("2026-12-22 07:30:00.100");
            p.page.onAlarmTick();
            QCOMPARE(p.rings.count(), 1);
        }
        // Ten minutes before the time that already rang. From the clock alone the new page would
        // plan the 22nd again; the stored note moves it to the 23rd.
        s_now = at("2026-12-22 07:20");
        AlarmPage restarted;
        restarted.page.onShow();
        QCOMPARE(restarted.page.ringTime(), at("2026-12-23 07:30"));
        s_now = at("2026-12-22 07:30");
        // Called at the very ring time, so silence here comes from the note and not from the
        // clock.
        restarted.page.onAlarmTick();
        QCOMPARE(restarted.rings.count(), 0);
    }

    // Two minutes ahead the entry is checked, once per ring time; after a clock set back, again.
    void approachIsAnnouncedOnce()
    {
        s_now = at("2026-12-22 07:27");
        store(7, 30, true, true, false);
        AlarmPage p;
        // Attached before onShow, so an announcement made while arming would be counted too; three
        // minutes ahead there must be none.
        QSignalSpy approaching(&p.page, &OxAlarmControl::ringApproaching);
        p.page.onShow();
        // 07:30 less two minutes is 07:28: the step one second earlier gives none, 07:28 gives
        // one, and the two later ticks add nothing. The counts are totals, as in clockMoved.
        const QStringList steps{"2026-12-22 07:27:59=0", "2026-12-22 07:28=1", "2026-12-22 07:28:30=1",
                                "2026-12-22 07:29:59=1"};
        for (const QString& step : steps) {
            const QStringList parts = step.split('=');
            s_now = at(parts.at(0));
            p.page.onAlarmTick();
            QCOMPARE(approaching.count(), parts.at(1).toInt());
        }
        // The last step stops one second before the alarm, so the announcement is shown to be
        // separate from the ring.
        QCOMPARE(p.rings.count(), 0);
    }
};

TONVIK_TEST_MAIN(TestOxAlarmControl)
#include "tst_oxalarmcontrol.moc"
