#pragma once

#include "framework/oxdialcontrol.h"
#include "ui_oxalarmcontrol.h"

#include <QDateTime>
#include <QTimer>
#include <QVector>

class OxDialButton;
class QLabel;

// The alarm page: sets the wake-up time and its switches, and keeps the alarm armed while the
// program runs, whether or not the page is shown.
class OxAlarmControl : public OxDialControl, private Ui_OxAlarmControl
{
    Q_OBJECT
    Q_DISABLE_COPY(OxAlarmControl)

public:
    OxAlarmControl(QWidget* parent, QSettings* settings);

    // Wall-clock moment of the next ring; invalid while disarmed.
    QDateTime ringTime() const { return _ringTime; }
    bool isArmed() const { return _wakeUpTimer.isActive(); }
    // The wake-up settings (snooze, auto-stop, volume rise) shown in place of the alarm's own.
    bool showsWakeSettings() const { return _wakeShown; }
    void showWakeSettings(bool show);

    // First moment at or after now (whole seconds) at which an alarm set to `at` rings, leaving
    // out `skip` (the ring time that went off last). With weekdaysOnly Saturdays and Sundays are
    // no ring days, so a weekend ring moves to Monday.
    static QDateTime nextRingTime(const QDateTime& now, const QTime& at, bool weekdaysOnly,
                                  const QDateTime& skip = {});
    // Latest ring moment at or before now.
    static QDateTime lastRingTime(const QDateTime& now, const QTime& at, bool weekdaysOnly);

    // A ring time that the wall clock jumped past rings late if it lies at most this far back;
    // older ones are skipped (the clock came from 1970 or from a day before).
    static constexpr int LateRingWindowSecs = 3 * 3600;

    // The label's words for a ring at `ring` seen at `now`: today, tomorrow, else the date.
    static QString ringText(const QDateTime& now, const QDateTime& ring);

signals:
    void playCurrentUrl();
    // The ring time is about two minutes away: time to check that the entry can be opened.
    void ringApproaching();
    // The user switched the alarm off: a snoozed ring is off too.
    void switchedOff();

public slots:
    void onShow() override;
    void onHide() override;
    void onWakeUp();
    void setAlarm();
    void onWidgetClicked(OxDialWidget* widget) override;
    // Wake-up timer tick: compares the wall clock with the ring time.
    void onAlarmTick();

protected slots:
    void onMinuteOverflow(int value);
    void onHourOverflow(int value);

private:
    QTime alarmTime() const;
    void showFlags();
    void scheduleTick(const QDateTime& now);
    void setupWakeSettings();
    void loadWakeSettings();

    const QString _alarmPrefix = QStringLiteral("Alarm:");
    const QString _alarmOffText = QStringLiteral("Alarm off");
    const QString _onceText = QStringLiteral("Only once");
    const QString _repeatText = QStringLiteral("Repeat Alarm daily");
    const QString _weekdaysText = QStringLiteral("Weekdays only");
    const QString _alldaysText = QStringLiteral("Alldays");
    bool _alarmEnabled = false;
    bool _repeat = false;
    bool _weekdaysOnly = false;
    // Ticks at most every second: QTimer runs on the monotonic clock, the alarm on the wall clock.
    QTimer _wakeUpTimer;
    QDateTime _ringTime;
    // The ring time that rang last, kept in the settings: a clock set back never rings it twice.
    QDateTime _lastRing;
    // Wall time of the last tick, to see the clock set back.
    QDateTime _lastTick;
    QDateTime _approachSignalled;

    // One digit per wake-up setting, with its key; the button swaps the panels.
    struct WakeSetting
    {
        const char* key;
        OxAdjustableDigit* digit;
    };
    QVector<WakeSetting> _wakeSettings;
    QWidget* _wakePanel = nullptr;
    OxDialButton* _buttonWake = nullptr;
    QVector<QWidget*> _alarmWidgets;
    QVector<OxDialWidget*> _alarmDial;
    QVector<OxDialWidget*> _wakeDial;
    bool _wakeShown = false;
};
