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

    _updateTimer.start(1000, Qt::CoarseTimer, this);

    // Hours and minutes appear at once; the seconds flip from 00 to the current second.
    const QTime now = OxSystem::currentDateTime().time();
    _flipHour->setValue(now.hour());
    _flipMinute->setValue(now.minute());
    showTime(now);
}

OxClockControl::~OxClockControl()
{
    if (_updateTimer.isActive())
        _updateTimer.stop();
}

void OxClockControl::updateTime()
{
    showTime(OxSystem::currentDateTime().time());
}

void OxClockControl::showTime(const QTime& time)
{
    _flipHour->flipTo(time.hour());
    _flipMinute->flipTo(time.minute());
    _flipSecond->flipTo(time.second());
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
