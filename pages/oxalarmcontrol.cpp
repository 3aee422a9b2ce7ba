#include "pages/oxalarmcontrol.h"

#include "app/oxsystem.h"

#include <QSettings>

#include <algorithm>

namespace {
constexpr int MaxTickMilliseconds = 1000;

bool isRingDay(const QDate& date, bool weekdaysOnly)
{
    return !weekdaysOnly || date.dayOfWeek() <= 5;
}

// An alarm time that the clock skips (the start of summer time) rings as much later as the
// clock jumped: read with the offset the day had before the change.
QDateTime ringOn(const QDate& date, const QTime& at)
{
    const QDateTime ring(date, at, Qt::LocalTime);
    if (ring.isValid())
        return ring;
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
    collectDialWidgets();
}

QDateTime OxAlarmControl::nextRingTime(const QDateTime& now, const QTime& at, bool weekdaysOnly,
                                       const QDateTime& skip)
{
    const QDateTime from = now.addMSecs(-now.time().msec());
    // Today, tomorrow, or at the latest the Monday after a weekend, unless `skip` is that one.
    for (QDate date = now.date(); date <= now.date().addDays(7); date = date.addDays(1)) {
        const QDateTime ring = ringOn(date, at);
        if (ring >= from && ring != skip && isRingDay(date, weekdaysOnly))
            return ring;
    }
    return {};
}

QDateTime OxAlarmControl::lastRingTime(const QDateTime& now, const QTime& at, bool weekdaysOnly)
{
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
    _digitHour->setValue(hour);
    _digitMinute->setValue(minute);
    // The form's texts would contradict stored switches: show what was loaded.
    showFlags();
    setAlarm();
}

void OxAlarmControl::onHide()
{
    settings()->setValue(QStringLiteral("AlarmEnabled"), _switchAlarm->isChecked());
    settings()->setValue(QStringLiteral("AlarmRepeat"), _switchRepeat->isChecked());
    settings()->setValue(QStringLiteral("WeekdaysOnly"), _switchWeekdays->isChecked());
    settings()->setValue(QStringLiteral("AlarmHour"), _digitHour->value());
    settings()->setValue(QStringLiteral("AlarmMinute"), _digitMinute->value());
    setAlarm();
}

void OxAlarmControl::setAlarm()
{
    _wakeUpTimer.stop();
    _ringTime = QDateTime();
    if (!_alarmEnabled)
        return;
    const QDateTime now = OxSystem::currentDateTime();
    _ringTime = nextRingTime(now, alarmTime(), _weekdaysOnly, _lastRing);
    _labelAlarm->setText(_alarmPrefix + _ringTime.toString(QStringLiteral(" dd.MM, hh:mm")));
    scheduleTick(now);
}

void OxAlarmControl::scheduleTick(const QDateTime& now)
{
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
    if (now < _ringTime) {
        scheduleTick(now);
        return;
    }
    // The clock reached the ring time, or jumped past it (network time after a boot without a
    // real-time clock): ring if the missed time is recent, else wait for the next one.
    QDateTime due = _ringTime;
    if (due.secsTo(now) > LateRingWindowSecs)
        due = lastRingTime(now, alarmTime(), _weekdaysOnly);
    if (due.isValid() && due != _lastRing && due.secsTo(now) <= LateRingWindowSecs) {
        _ringTime = due;
        onWakeUp();
        return;
    }
    setAlarm();
}

void OxAlarmControl::onWakeUp()
{
    _wakeUpTimer.stop();
    if (_ringTime.isValid())
        _lastRing = _ringTime;
    _ringTime = QDateTime();
    if (_alarmEnabled) {
        if (_repeat) {
            setAlarm();
        } else {
            // Once means once, also after a restart.
            _alarmEnabled = false;
            _switchAlarm->setChecked(false);
            showFlags();
            settings()->setValue(QStringLiteral("AlarmEnabled"), false);
            settings()->sync();
        }
    }
    emit playCurrentUrl();
}

void OxAlarmControl::onWidgetClicked(OxDialWidget* widget)
{
    if (widget == _switchAlarm) {
        _alarmEnabled = !_alarmEnabled;
        _switchAlarm->setChecked(_alarmEnabled);
    } else if (widget == _switchRepeat) {
        _repeat = !_repeat;
        _switchRepeat->setChecked(_repeat);
    } else if (widget == _switchWeekdays) {
        _weekdaysOnly = !_weekdaysOnly;
        _switchWeekdays->setChecked(_weekdaysOnly);
    }
    showFlags();
    setAlarm();
}

void OxAlarmControl::onMinuteOverflow(int value)
{
    const int hour = _digitHour->value();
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
    if (value < 0)
        _digitHour->setValue(23);
    else if (value > 23)
        _digitHour->setValue(0);
}
