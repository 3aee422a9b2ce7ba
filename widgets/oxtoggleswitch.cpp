/*
 * Paints a two-state switch and slides its thumb after a left mouse release. The thumb's x lives
 * in _offset: painting reads it, the animation writes it through setOffset(), and setChecked() or
 * a resize puts it straight at the resting place of the current state. Both resting places are
 * worked out once from the radii, by the same sums as sizeHint().
 */
#include "widgets/oxtoggleswitch.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>

namespace {
constexpr int SlideMilliseconds = 120;
}

OxToggleSwitch::OxToggleSwitch(QWidget* parent, int trackRadius, int thumbRadius)
    : QAbstractButton(parent), _offset(std::max(trackRadius, thumbRadius)),
      _baseOffset(std::max(trackRadius, thumbRadius)), _margin(std::max(0, thumbRadius - trackRadius)),
      _trackRadius(trackRadius), _thumbRadius(thumbRadius), _animation(new QPropertyAnimation(this))
{
    setCheckable(true);
    setAcceptDial(false);
    _animation->setTargetObject(this);
    // The name must match the Q_PROPERTY: each frame then goes through setOffset(), which
    // schedules the repaint.
    _animation->setPropertyName("_offset");
    _animation->setDuration(SlideMilliseconds);
    _endOffset.insert(false, _baseOffset);
    // With radii 16 and 20 the margin is 4, and the thumb rests at x 20 when off and at 4 * 16 + 8
    // - 20 = 52 when on.
    _endOffset.insert(true, 4 * _trackRadius + 2 * _margin - _baseOffset);
    _trackBrush.insert(true, QBrush(Qt::lightGray));
    _trackBrush.insert(false, palette().dark());
    _thumbBrush.insert(true, QBrush(Qt::gray));
    _thumbBrush.insert(false, QBrush(Qt::darkGray));
    connect(this, &QAbstractButton::clicked, this, [this] { emit widgetClicked(this); });
}

QSize OxToggleSwitch::sizeHint() const
{
    return QSize(int(4 * _trackRadius + 2 * _margin), int(2 * _trackRadius + 2 * _margin));
}

void OxToggleSwitch::setOffset(int offset)
{
    _offset = offset;
    update();
}

void OxToggleSwitch::setChecked(bool checked)
{
    QAbstractButton::setChecked(checked);
    _offset = _endOffset.value(checked);
}

void OxToggleSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first and flips the state through its own setChecked(), so isChecked()
    // is already new below while _offset still holds the place to slide from.
    QAbstractButton::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    _animation->stop();
    _animation->setStartValue(offset());
    _animation->setEndValue(int(_endOffset.value(isChecked())));
    _animation->start();
}

void OxToggleSwitch::enterEvent(QEvent* event)
{
    setCursor(Qt::PointingHandCursor);
    QAbstractButton::enterEvent(event);
}

void OxToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(Qt::NoPen);

    QBrush trackBrush = palette().shadow();
    QBrush thumbBrush = palette().mid();
    double trackOpacity = _opacity * 0.8;
    if (isEnabled()) {
        trackBrush = _trackBrush.value(isChecked());
        thumbBrush = _thumbBrush.value(isChecked());
        trackOpacity = _opacity;
    }

    const int m = int(_margin);
    painter.setBrush(trackBrush);
    painter.setOpacity(trackOpacity);
    painter.drawRoundedRect(QRect(m, m, int(width() - 2 * _margin), int(height() - 2 * _margin)),
                            _trackRadius, _trackRadius, Qt::AbsoluteSize);

    painter.setBrush(thumbBrush);
    painter.setOpacity(1.0);
    const int side = int(2 * _thumbRadius);
    painter.drawEllipse(QRect(int(_offset - _thumbRadius), int(_baseOffset - _thumbRadius), side, side));
    // Ended before drawMark() gets the widget, since a paint device takes one active painter at a
    // time.
    painter.end();

    drawMark(this);
}

void OxToggleSwitch::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    _offset = _endOffset.value(isChecked());
}
