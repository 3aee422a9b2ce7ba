/*
 * Shows a value as a row of bars that grow taller to the right, the value deciding how many are
 * drawn. Dial steps and left-button drags both change the value and then call updateBars(), which
 * repaints just the strip where bars appear or vanish. layout() counts the bars that paintEvent()
 * would draw, so the geometry in the two must stay the same. A drag reports its value once, on
 * release.
 */
#include "widgets/oxvolumewidget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

OxVolumeWidget::OxVolumeWidget(QWidget* parent) : OxBarWidget(parent)
{
    _numBlocks = 32;
    _numBars = 32;
}

void OxVolumeWidget::onDialDeltaChanged(int delta)
{
    const int target = std::max(std::min(value() + delta, rangeTo()), rangeFrom());
    // At the end of the range a further step changes nothing, so nothing is set or repainted.
    if (target == value())
        return;
    const int from = value();
    setValue(target);
    updateBars(from);
}

OxVolumeWidget::Layout OxVolumeWidget::layout(int value) const
{
    Layout l;
    const double W = width() - 2 * _margin;
    if (_numBars <= 0 || _numBlocks <= 0 || rangeTo() == 0 || _colors.isEmpty())
        return l;
    l.barWidth = int(std::lround(W / _numBars));
    const int blockHeight = int(std::lround(double(height() - 2 * _margin) / _numBlocks));
    if (l.barWidth <= 0 || blockHeight <= 0)
        return l;
    l.first = _margin + _padding;
    const long fillWidth = std::lround(double(value) / rangeTo() * W);
    if (fillWidth > l.first)
        l.bars = int((fillWidth - l.first + l.barWidth - 1) / l.barWidth);
    return l;
}

void OxVolumeWidget::updateBars(int from)
{
    // A bar's height depends on its place alone: a new value only adds or takes away bars.
    const Layout before = layout(from);
    const Layout now = layout(value());
    if (before.bars == now.bars)
        return;
    const int low = std::min(before.bars, now.bars);
    const int high = std::max(before.bars, now.bars);
    const int left = now.first + low * now.barWidth;
    update(left, 0, (high - low) * now.barWidth, height());
}

void OxVolumeWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setPen(QPen(QColor(66, 66, 66), 2));
    const QRect frame(_margin, _margin, width() - 2 * _margin, height() - 2 * _margin);
    painter.fillRect(frame, QColor(44, 44, 44));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 2, 2, Qt::AbsoluteSize);

    if (_numBars <= 0 || _numBlocks <= 0 || rangeTo() == 0 || _colors.isEmpty())
        return;
    const double W = frame.width();
    const double H = frame.height();
    const int barWidth = int(std::lround(W / _numBars));
    const int blockHeight = int(std::lround(H / _numBlocks));
    // A zero width would never leave the loop, a zero height divides by zero.
    if (barWidth <= 0 || blockHeight <= 0)
        return;
    const long fillWidth = std::lround(double(value()) / rangeTo() * W);
    const int maxBlocks = int(H / blockHeight - 3);
    const int bottom = int(H - blockHeight);
    const double step = double(_colors.size()) / _numBlocks;
    const double brightest = _colors.size() - 1;
    const QRect dirty = event->rect();
    for (int x = _margin + _padding; x < fillWidth; x += barWidth) {
        // Bars run left to right, so none after this one can touch the dirty area.
        if (x > dirty.right())
            break;
        if (x + barWidth <= dirty.left())
            continue;
        // With W 320 and maxBlocks 29, the bar at x 100 gets 9 + 1 = 10 blocks; the cap holds the
        // rightmost bars to maxBlocks.
        const int count = std::min(int(std::lround(x / W * maxBlocks)) + 1, maxBlocks);
        for (int i = 0; i < count; ++i) {
            const QRect block(x, bottom - i * blockHeight, barWidth - _padding, blockHeight - _padding);
            // Blocks stack upwards from the end of the colour list: 64 colours over 32 blocks give
            // positions 63, 61, 59 and so on.
            painter.fillRect(block, colorAt(brightest - i * step));
        }
    }
}

void OxVolumeWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        _mousePressed = true;
}

void OxVolumeWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && _mousePressed) {
        _mousePressed = false;
        emit valueDragged(value());
    }
}

void OxVolumeWidget::mouseMoveEvent(QMouseEvent* event)
{
    // A move event carries no button of its own, hence buttons(); the flag limits this to drags
    // that began with a press here.
    if (!(event->buttons() & Qt::LeftButton) || !_mousePressed)
        return;
    const int span = width() - _margin;
    if (span <= 0)
        return;
    const long p = std::lround(event->localPos().x());
    // Kept before the overwrite, because updateBars() needs the old value to find the bars that
    // differ.
    const int from = _value;
    _value = int(std::lround(double(p) * rangeTo() / span));
    updateBars(from);
}
