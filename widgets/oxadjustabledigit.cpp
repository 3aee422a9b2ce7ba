#include "widgets/oxadjustabledigit.h"

#include <QMouseEvent>

#include <algorithm>

namespace {
constexpr int InitialDelayMilliseconds = 200;
constexpr int RepeatMilliseconds = 100;
}  // namespace

OxAdjustableDigit::OxAdjustableDigit(QWidget* parent) : OxFlipDigit(parent)
{
    _fontScale = 0.75;
}

OxAdjustableDigit::~OxAdjustableDigit() = default;

void OxAdjustableDigit::setValue(int n)
{
    _value = std::max(std::min(n, _rangeTo), _rangeFrom);
    // A receiver may set the value again from here (to wrap it); valueChanged reports the result.
    if (n > _rangeTo || n < _rangeFrom)
        emit valueOverflow(n);
    invalidatePixmap();
    update();
    emit valueChanged(_value);
}

void OxAdjustableDigit::timerEvent(QTimerEvent*)
{
    if (_initialDelay || _step == 0) {
        if (_timerId != -1)
            killTimer(_timerId);
        _timerId = startTimer(RepeatMilliseconds, Qt::CoarseTimer);
        _initialDelay = false;
        return;
    }
    setValue(_value + _step);
}

void OxAdjustableDigit::mousePressEvent(QMouseEvent* event)
{
    // A second button pressed while one is held must not leave a timer nobody stops.
    if (_timerId != -1)
        killTimer(_timerId);
    _timerId = startTimer(InitialDelayMilliseconds, Qt::CoarseTimer);
    const int y = qRound(event->localPos().y());
    _step = y < height() / 2 ? 1 : -1;
    setValue(_value + _step);
    _initialDelay = true;
}

void OxAdjustableDigit::mouseReleaseEvent(QMouseEvent*)
{
    stopRepeat();
}

void OxAdjustableDigit::mouseMoveEvent(QMouseEvent* event)
{
    if (!rect().contains(event->pos()))
        mouseReleaseEvent(event);
}

void OxAdjustableDigit::hideEvent(QHideEvent* event)
{
    // A page that goes away while the card is held never sends us the release.
    stopRepeat();
    OxFlipDigit::hideEvent(event);
}

void OxAdjustableDigit::stopRepeat()
{
    if (_timerId != -1)
        killTimer(_timerId);
    _timerId = -1;
    _step = 0;
    _initialDelay = false;
}
