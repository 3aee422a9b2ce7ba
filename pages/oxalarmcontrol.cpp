/*
 * Works out the next ring from the digits and switches and waits for it in short ticks, comparing
 * the clock at each one so that a changed clock is noticed. Loading, clicks on the switches and
 * digit changes lead to setAlarm, which replaces _ringTime and restarts the timer; onAlarmTick
 * then waits on, rings or arms anew. onWakeUp records the ring in _lastRing and the settings
 * before it asks for playback, so that the same instant is not rung again. The wake settings are a
 * second half of the page and share the dial by swapping _dialWidgets.
 */
#include "pages/oxalarmcontrol.h"

#include "app/oxsystem.h"
#include "framework/oxdialbutton.h"
#include "pages/oxalarmringer.h"

#include <QLabel>
#include <QSettings>

#include <algorithm>

namespace {
// Upper limit of one timer wait: a jump of the system clock shows at the next tick, not after
// hours of waiting.
constexpr int MaxTickMilliseconds = 1000;
constexpr int ApproachSeconds = 120;
const QString LastRingKey = QStringLiteral("AlarmLastRing");
const QString WakeButtonText = QStringLiteral("Wake-up  \u203A");
const QString AlarmButtonText = QStringLiteral("\u2039  Alarm");

// One column of the wake panel. The order of the rows gives the position and the accessible name,
// and loadWakeSettings pairs rows and digits by index.
struct WakeSettingForm
{
    const char* key;
    const char* label;
    int from;
    int to;
    int fallback;
};
// Two digits each: what a flip card shows.
const WakeSettingForm WakeSettingForms[] = {
    {"AlarmSnoozeMinutes", "Snooze min", 1, 30, OxAlarmRinger::DefaultSnoozeMinutes},
    {"AlarmAutoStopMinutes", "Stop after min", 5, 99, OxAlarmRinger::DefaultAutoStopMinutes},
    {"AlarmWakeVolume", "Wake volume", 0, 99, OxAlarmRinger::DefaultWakeVolume},
    {"AlarmTargetVolume", "Full volume", 0, 99, OxAlarmRinger::DefaultTargetVolume},
    {"AlarmRiseSeconds", "Rise in s", 0, 99, OxAlarmRinger::DefaultRiseSeconds},
};

bool isRingDay(const QDate& date, bool weekdaysOnly)
{
    // Qt counts the days from Monday = 1 to Sunday = 7.
    return !weekdaysOnly || date.dayOfWeek() <= 5;
}

// An alarm time that the clock skips (the start of summer time) rings as much later as the
// clock jumped: read with the offset the day had before the change.
QDateTime ringOn(const QDate& date, const QTime& at)
{
    const QDateTime ring(date, at, Qt::LocalTime);
    if (ring.isValid())
        return ring;
    // Noon of the day before lies clear of a change at night. Where 02:00 jumps to 03:00 from an
    // offset of +1 h, an alarm at 02:30 is read as 02:30 at +1 h, which is 03:30 summer time.
    const int offsetBefore = QDateTime(date.addDays(-1), QTime(12, 0), Qt::LocalTime).offsetFromUtc();
    return QDateTime(date, at, Qt::OffsetFromUTC, offsetBefore).toLocalTime();
}
}  // namespace

OxAlarmControl::OxAlarmControl(QWidget* parent, QSettings* settings) : OxDialControl(parent, settings)
{
    Ui_OxAlarmControl::setupUi(this);
    setHeaderText(QStringLiteral("Alarm"));
    _wakeUpTimer.setTimerType(Qt::PreciseTimer);
    _wakeUpTimer.setSingleShot(false);

    connect(&_wakeUpTimer, &QTimer::timeout, this, &OxAlarmControl::onAlarmTick);
    connect(_digitMinute, &OxAdjustableDigit::valueOverflow, this, &OxAlarmControl::onMinuteOverflow);
    connect(_digitHour, &OxAdjustableDigit::valueOverflow, this, &OxAlarmControl::onHourOverflow);
    for (OxToggleSwitch* toggle : {_switchAlarm, _switchRepeat, _switchWeekdays})
        connect(toggle, &OxToggleSwitch::widgetClicked, this, &OxAlarmControl::onWidgetClicked);
    const auto rearm = [this] {
        if (_alarmEnabled)
            setAlarm();
    };
    connect(_digitMinute, &OxAdjustableDigit::valueChanged, this, rearm);
    connect(_digitHour, &OxAdjustableDigit::valueChanged, this, rearm);

    _digitHour->setRange(0, 23);
    _digitMinute->setRange(0, 59);
    setupWakeSettings();
    // Needs the button and the digits made by setupWakeSettings: what is not there yet would not
    // be collected.
    collectDialWidgets();
    for (OxDialWidget* widget : qAsConst(_dialWidgets)) {
        auto* asWidget = dynamic_cast<QWidget*>(widget);
        // The wake button goes into both lists, so the dial can swap the halves from either side;
        // the other widgets go only into the list of their own half.
        if (widget == _buttonWake || !_wakePanel->isAncestorOf(asWidget))
            _alarmDial.append(widget);
        if (widget == _buttonWake || _wakePanel->isAncestorOf(asWidget))
            _wakeDial.append(widget);
    }
    // Until here the list held both halves, and the dial would have walked onto hidden digits.
    _dialWidgets = _alarmDial;
}

void OxAlarmControl::setupWakeSettings()
{
    _alarmWidgets = {_labelAlarm,    _switchAlarm,    _labelRepeat, _switchRepeat,
                     _labelWeekdays, _switchWeekdays, _digitHour,   _digitMinute};
    _buttonWake = new OxDialButton(this);
    _buttonWake->setObjectName(QStringLiteral("_buttonWake"));
    _buttonWake->setAccessibleName(QStringLiteral("06"));
    _buttonWake->setGeometry(590, 44, 200, 38);
    _buttonWake->setFont(QFont(QStringLiteral("Josefin Sans"), 16));
    _buttonWake->setFocusPolicy(Qt::NoFocus);
    _buttonWake->setText(WakeButtonText);
    _buttonWake->setStyleSheet(QStringLiteral("border: 3px solid rgb(66, 66, 66); border-radius: 8px;"
                                              "background: rgb(44, 44, 44); color: rgb(181, 181, 181);"));
    connect(_buttonWake, &OxDialButton::widgetClicked, this, &OxAlarmControl::onWidgetClicked);

    _wakePanel = new QWidget(this);
    _wakePanel->setObjectName(QStringLiteral("_wakePanel"));
    _wakePanel->setGeometry(0, 88, 800, 170);
    int index = 0;
    for (const WakeSettingForm& form : WakeSettingForms) {
        // Five columns: the last starts at 8 + 4 * 158 = 640 and its label ends at 790, inside the
        // panel's 800.
        const int x = 8 + index * 158;
        auto* label = new QLabel(QString::fromLatin1(form.label), _wakePanel);
        label->setGeometry(x, 2, 150, 34);
        label->setFont(QFont(QStringLiteral("Josefin Sans"), 12));
        label->setAlignment(Qt::AlignCenter);
        label->setEnabled(false);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setLineWidth(3);
        auto* digit = new OxAdjustableDigit(_wakePanel);
        digit->setObjectName(QStringLiteral("_digit") + QString::fromLatin1(form.key));
        // Padded to 07 up to 11 because names are sorted as text: a plain 10 would come before 7.
        digit->setAccessibleName(QStringLiteral("%1").arg(7 + index, 2, 10, QLatin1Char('0')));
        digit->setGeometry(x + 5, 42, 140, 126);
        digit->setStyleSheet(QStringLiteral("background:gold"));
        digit->setRange(form.from, form.to);
        // The lambda copies this pointer and uses it long after the loop; it stays good because it
        // points to a string literal.
        const char* key = form.key;
        connect(digit, &OxAdjustableDigit::valueChanged, this,
                [this, key](int value) { settings()->setValue(QLatin1String(key), value); });
        _wakeSettings.append({key, digit});
        ++index;
    }
    _wakePanel->hide();
}

void OxAlarmControl::loadWakeSettings()
{
    int index = 0;
    for (const WakeSetting& setting : qAsConst(_wakeSettings)) {
        const WakeSettingForm& form = WakeSettingForms[index++];
        bool ok = false;
        // The default serves a key not stored yet; ok catches a stored text that is no number.
        const int stored = settings()->value(QLatin1String(setting.key), form.fallback).toInt(&ok);
        const QSignalBlocker quiet(setting.digit);  // showing a value stores nothing
        setting.digit->setValue(ok ? stored : form.fallback);
    }
}

void OxAlarmControl::showWakeSettings(bool show)
{
    if (show == _wakeShown)
        return;
    _wakeShown = show;
    if (show)
        loadWakeSettings();
    for (QWidget* widget : qAsConst(_alarmWidgets))
        widget->setVisible(!show);
    _wakePanel->setVisible(show);
    _buttonWake->setText(show ? AlarmButtonText : WakeButtonText);
    // Must come before the swap: current() reads _dialWidgets, and afterwards the old mark could
    // no longer be reached this way.
    current()->setHightlighted(false);
    _dialWidgets = show ? _wakeDial : _alarmDial;
    // The button keeps the dial's mark: a push swaps back.
    _currentIndex = std::max(0, int(_dialWidgets.indexOf(_buttonWake)));
    current()->setHightlighted(true);
    update();
}

QDateTime OxAlarmControl::nextRingTime(const QDateTime& now, const QTime& at, bool weekdaysOnly,
                                       const QDateTime& skip)
{
    if (!now.isValid())
        return {};
    // Cut to the full second, so that at 07:00:00.400 an alarm for 07:00 still counts as due today
    // and does not slip to the next ring day.
    const QDateTime from = now.addMSecs(-now.time().msec());
    // Today, tomorrow, or at the latest the Monday after a weekend, unless `skip` is that one.
    for (QDate date = now.date(); date <= now.date().addDays(7); date = date.addDays(1)) {
        const QDateTime ring = ringOn(date, at);
        // Without skip, a repeating alarm armed anew in the second of its ring would find that
        // same ring again.
        if (ring >= from && ring != skip && isRingDay(date, weekdaysOnly))
            return ring;
    }
    return {};
}

QDateTime OxAlarmControl::lastRingTime(const QDateTime& now, const QTime& at, bool weekdaysOnly)
{
    if (!now.isValid())
        return {};
    // Goes back day by day, as today's ring may be still to come: at 00:05 an alarm for 23:55
    // gives yesterday's. With weekdays only, a Sunday gives Friday's.
    for (QDate date = now.date(); date >= now.date().addDays(-7); date = date.addDays(-1)) {
        const QDateTime ring = ringOn(date, at);
        if (ring <= now && isRingDay(date, weekdaysOnly))
            return ring;
    }
    return {};
}

QTime OxAlarmControl::alarmTime() const
{
    return QTime(_digitHour->value(), _digitMinute->value());
}

void OxAlarmControl::showFlags()
{
    // With the alarm on, this writes the bare prefix and setAlarm adds day and time, so setAlarm
    // has to run after showFlags.
    _labelAlarm->setText(_alarmEnabled ? _alarmPrefix : _alarmOffText);
    _labelRepeat->setText(_repeat ? _repeatText : _onceText);
    _labelWeekdays->setText(_weekdaysOnly ? _weekdaysText : _alldaysText);
    _switchRepeat->setEnabled(_alarmEnabled);
    _switchWeekdays->setEnabled(_alarmEnabled);
}

void OxAlarmControl::onShow()
{
    current()->setHightlighted(true);
    _alarmEnabled = settings()->value(QStringLiteral("AlarmEnabled"), false).toBool();
    _switchAlarm->setChecked(_alarmEnabled);
    _repeat = settings()->value(QStringLiteral("AlarmRepeat"), false).toBool();
    _switchRepeat->setChecked(_repeat);
    _weekdaysOnly = settings()->value(QStringLiteral("WeekdaysOnly"), true).toBool();
    _switchWeekdays->setChecked(_weekdaysOnly);
    const int hour = settings()->value(QStringLiteral("AlarmHour")).toInt();
    const int minute = settings()->value(QStringLiteral("AlarmMinute")).toInt();
    // Loaded before the digits are set: a valueChanged from them leads to setAlarm, which needs
    // the flags and the last ring.
    _lastRing = QDateTime::fromString(settings()->value(LastRingKey).toString(), Qt::ISODate);
    _digitHour->setValue(hour);
    _digitMinute->setValue(minute);
    // The form's texts would contradict stored switches: show what was loaded.
    showFlags();
    setAlarm();
}

void OxAlarmControl::onHide()
{
    showWakeSettings(false);
    settings()->setValue(QStringLiteral("AlarmEnabled"), _switchAlarm->isChecked());
    settings()->setValue(QStringLiteral("AlarmRepeat"), _switchRepeat->isChecked());
    settings()->setValue(QStringLiteral("WeekdaysOnly"), _switchWeekdays->isChecked());
    settings()->setValue(QStringLiteral("AlarmHour"), _digitHour->value());
    settings()->setValue(QStringLiteral("AlarmMinute"), _digitMinute->value());
    // Hiding does not end the wait: the alarm is armed anew and goes on ticking with the page out
    // of sight.
    setAlarm();
}

void OxAlarmControl::setAlarm()
{
    _wakeUpTimer.stop();
    // Cleared first, so that a switched-off alarm leaves no ring time behind.
    _ringTime = QDateTime();
    if (!_alarmEnabled)
        return;
    const QDateTime now = OxSystem::currentDateTime();
    // The next tick compares the clock with this time to notice that it was set back.
    _lastTick = now;
    _ringTime = nextRingTime(now, alarmTime(), _weekdaysOnly, _lastRing);
    _labelAlarm->setText(_alarmPrefix + ringText(now, _ringTime));
    scheduleTick(now);
}

QString OxAlarmControl::ringText(const QDateTime& now, const QDateTime& ring)
{
    const QString time = ring.toString(QStringLiteral("hh:mm"));
    // Counts calendar dates, not spans of 24 hours: at 23:50 a ring at 00:10 is already
    // "tomorrow".
    const qint64 days = now.date().daysTo(ring.date());
    if (days == 0)
        return QStringLiteral(" today ") + time;
    if (days == 1)
        return QStringLiteral(" tomorrow ") + time;
    return ring.toString(QStringLiteral(" dd.MM, hh:mm"));
}

void OxAlarmControl::scheduleTick(const QDateTime& now)
{
    // A ring in the current second may lie some milliseconds back and gives 0, a tick at once.
    // With 400 ms left the tick comes after 400, with three hours left after 1000.
    const qint64 remaining = std::max<qint64>(0, now.msecsTo(_ringTime));
    _wakeUpTimer.start(int(std::min<qint64>(remaining, MaxTickMilliseconds)));
}

void OxAlarmControl::onAlarmTick()
{
    if (!_ringTime.isValid()) {
        _wakeUpTimer.stop();
        return;
    }
    const QDateTime now = OxSystem::currentDateTime();
    // Set back (a wrong clock corrected by the time server): the ring time is worked out again
    // from the new time. Daylight saving moves no instant, so it does not count.
    const bool setBack = _lastTick.isValid() && now < _lastTick;
    // Kept before _lastTick is overwritten; the midnight check below needs the old date.
    const QDate lastTickDate = _lastTick.date();
    _lastTick = now;
    if (setBack) {
        setAlarm();
        return;
    }
    if (now < _ringTime) {
        // Remembering the ring time instead of a flag signals once per ring, also when the alarm
        // is armed again for the same time.
        if (now.secsTo(_ringTime) <= ApproachSeconds && _approachSignalled != _ringTime) {
            _approachSignalled = _ringTime;
            emit ringApproaching();
        }
        // The label's "tomorrow" becomes "today" at midnight.
        if (lastTickDate != now.date())
            _labelAlarm->setText(_alarmPrefix + ringText(now, _ringTime));
        scheduleTick(now);
        return;
    }
    // The clock reached the ring time, or jumped past it (network time after a boot without a
    // real-time clock): ring if the missed time is recent, else wait for the next one.
    QDateTime due = _ringTime;
    // If the clock jumps three days ahead to 07:05, the awaited ring is long past, but today's
    // 07:00 is only five minutes old and is judged by the window instead.
    if (due.secsTo(now) > LateRingWindowSecs)
        due = lastRingTime(now, alarmTime(), _weekdaysOnly);
    if (due.isValid() && due != _lastRing && due.secsTo(now) <= LateRingWindowSecs) {
        // onWakeUp records _ringTime as the last ring, so it must hold the instant that really
        // rings.
        _ringTime = due;
        onWakeUp();
        return;
    }
    setAlarm();
}

void OxAlarmControl::onWakeUp()
{
    _wakeUpTimer.stop();
    // Recorded before setAlarm runs below, which passes _lastRing on as the ring to skip.
    if (_ringTime.isValid()) {
        _lastRing = _ringTime;
        // Written at once: a restart right after the ring must not ring it again.
        settings()->setValue(LastRingKey, _lastRing.toString(Qt::ISODateWithMs));
        settings()->sync();
    }
    _ringTime = QDateTime();
    if (_alarmEnabled) {
        if (_repeat) {
            setAlarm();
        } else {
            // Once means once, also after a restart.
            _alarmEnabled = false;
            // onHide stores the state of the switch: left checked, it would write the alarm back
            // as enabled.
            _switchAlarm->setChecked(false);
            showFlags();
            settings()->setValue(QStringLiteral("AlarmEnabled"), false);
            settings()->sync();
        }
    }
    // Sent last, so that receivers find the alarm already armed for its next ring or switched off.
    emit playCurrentUrl();
}

void OxAlarmControl::onWidgetClicked(OxDialWidget* widget)
{
    // Touches and dial pushes both arrive here, so the flag is flipped first and the switch then
    // set from it. A digit matches no branch and only refreshes the labels and the alarm.
    if (widget == _switchAlarm) {
        _alarmEnabled = !_alarmEnabled;
        _switchAlarm->setChecked(_alarmEnabled);
        if (!_alarmEnabled)
            emit switchedOff();
    } else if (widget == _switchRepeat) {
        _repeat = !_repeat;
        _switchRepeat->setChecked(_repeat);
    } else if (widget == _switchWeekdays) {
        _weekdaysOnly = !_weekdaysOnly;
        _switchWeekdays->setChecked(_weekdaysOnly);
    } else if (widget == _buttonWake) {
        showWakeSettings(!_wakeShown);
        // Swapping the halves changes no flag, so the alarm stays armed as it is.
        return;
    }
    showFlags();
    setAlarm();
}

void OxAlarmControl::onMinuteOverflow(int value)
{
    const int hour = _digitHour->value();
    // Carries into the hour: at 07:00 a value of -1 gives 06:59, at 07:59 a value of 60 gives
    // 08:00.
    if (value < 0) {
        _digitMinute->setValue(59);
        _digitHour->setValue(hour - 1);
    } else if (value > 59) {
        _digitMinute->setValue(0);
        _digitHour->setValue(hour + 1);
    }
}

void OxAlarmControl::onHourOverflow(int value)
{
    // The hour has no date to carry into and wraps within the day: below 0 comes 23, above 23
    // comes 0.
    if (value < 0)
        _digitHour->setValue(23);
    else if (value > 23)
        _digitHour->setValue(0);
}
