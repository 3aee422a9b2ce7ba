#include "pages/oxclockcontrol.h"

#include "app/oxsystem.h"

#include <QPalette>
#include <QTime>

OxClockControl::OxClockControl(QWidget* parent, QSettings* settings) : OxControl(parent, settings)
{
    setupUi(this);
    _acceptDial = false;

    setTransitions(OxFlipDigit::Flip);
    _flipHour->show();
    _flipMinute->show();
    _flipSecond->show();

    QPalette black = palette();
    black.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::black, Qt::SolidPattern));
    setPalette(black);

    // The digits hold the time from the start; the page ticks only while it is shown.
    showTimeAtOnce();
}

OxClockControl::~OxClockControl()
{
    if (_updateTimer.isActive())
        _updateTimer.stop();
}

void OxClockControl::updateTime()
{
    // Behind another page nobody sees a flip: no animation, no digits rendered.
    if (!isVisible())
        return;
    showTime(OxSystem::currentDateTime().time());
}

void OxClockControl::showTime(const QTime& time)
{
    _flipHour->flipTo(time.hour());
    _flipMinute->flipTo(time.minute());
    _flipSecond->flipTo(time.second());
}

void OxClockControl::showTimeAtOnce()
{
    const QTime now = OxSystem::currentDateTime().time();
    _flipHour->setValue(now.hour());
    _flipMinute->setValue(now.minute());
    _flipSecond->setValue(now.second());
}

void OxClockControl::chooseSlide()
{
    setTransitions(OxFlipDigit::Slide);
    updateTime();
}

void OxClockControl::chooseFlip()
{
    setTransitions(OxFlipDigit::Flip);
    updateTime();
}

void OxClockControl::chooseRotate()
{
    setTransitions(OxFlipDigit::Rotate);
    updateTime();
}

void OxClockControl::setTransitions(OxFlipDigit::FlipMode mode)
{
    _flipHour->setTransition(mode);
    _flipMinute->setTransition(mode);
    _flipSecond->setTransition(mode);
}

void OxClockControl::timerEvent(QTimerEvent*)
{
    updateTime();
}

void OxClockControl::showEvent(QShowEvent*)
{
    // Back in front: the time as it is now at once, not the flips that were missed.
    showTimeAtOnce();
    if (!_updateTimer.isActive())
        _updateTimer.start(1000, Qt::CoarseTimer, this);
}

void OxClockControl::hideEvent(QHideEvent*)
{
    _updateTimer.stop();
}
