#pragma once

#include "framework/oxcontrol.h"
#include "ui_oxclockcontrol.h"

#include <QBasicTimer>

class QTime;

// The start page: the time of day as three flip digits, brought up to date every second while
// it is shown.
class OxClockControl : public OxControl, private Ui_OxClock
{
    Q_OBJECT
    Q_DISABLE_COPY(OxClockControl)

public:
    OxClockControl(QWidget* parent, QSettings* settings);
    ~OxClockControl() override;

    // Brings the three digits to the current time, flipping those that change; a hidden page
    // leaves them alone.
    void updateTime();

protected slots:
    void chooseSlide();
    void chooseFlip();
    void chooseRotate();

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showTime(const QTime& time);
    void showTimeAtOnce();  // the current time, without animation
    void setTransitions(OxFlipDigit::FlipMode mode);

    QBasicTimer _updateTimer;
};
