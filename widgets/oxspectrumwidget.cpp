/*
 * Paints a list of levels as bars of stacked blocks, repainting only bars whose block count
 * changed. A new list is resized to the bar count, then updateChangedBars compares each bar's lit
 * blocks with those cached in _lit. The cache holds for one geometry only, so countBars rebuilds
 * it when that differs. Painting works from _values, not from the cache.
 */
#include "widgets/oxspectrumwidget.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

OxSpectrumWidget::OxSpectrumWidget(QWidget* parent) : OxBarWidget(parent)
{
    // The base constructor's colour list has already set 14 blocks; this replaces that count.
    _numBars = 16;
    _numBlocks = 16;
    _values.fill(0.0f, 16);
}

void OxSpectrumWidget::onValueListChanged(const OxValVec& freshdata)
{
    _values = freshdata;
    _values.resize(std::max(_numBars, 0));
    updateChangedBars();
}

void OxSpectrumWidget::clearValueList()
{
    // Without the clear, resize would keep the old levels.
    _values.clear();
    _values.resize(std::max(_numBars, 0));
    updateChangedBars();
}

int OxSpectrumWidget::barWidth() const
{
    return _numBars > 0 ? int(std::lround(double(width()) / _numBars)) : 0;
}

int OxSpectrumWidget::litBlocks(int j) const
{
    const int blockHeight = _numBlocks > 0 ? height() / _numBlocks : 0;
    // The bar count may have changed since the last value list; missing values count as 0.
    if (blockHeight <= 0 || j >= _values.size())
        return 0;
    // Both divisions drop the remainder: at height 100 with 16 blocks a block is 6 high, so 0.5
    // gives 50 / 6 = 8 lit.
    return int(std::lround(float(height()) * _values.at(j))) / blockHeight;
}

bool OxSpectrumWidget::countBars()
{
    const QVector<int> geometry{width(), height(), _numBars, _numBlocks, _padding};
    const int bars = std::max(_numBars, 0);
    if (geometry == _litGeometry && _lit.size() == bars)
        return false;
    _litGeometry = geometry;
    _lit.resize(bars);
    for (int j = 0; j < bars; ++j)
        _lit[j] = litBlocks(j);
    return true;
}

void OxSpectrumWidget::updateChangedBars()
{
    // Most buffers move a bar by less than a block: those bars keep their picture. A change of
    // bar or block count or padding redraws the whole widget.
    if (countBars()) {
        update();
        return;
    }
    const int w = barWidth();
    for (int j = 0; j < _lit.size(); ++j) {
        const int lit = litBlocks(j);
        if (lit == _lit.at(j))
            continue;
        _lit[j] = lit;
        update(j * w, 0, w, height());
    }
}

// Recounting now lets the next value list compare against the new height and repaint only the bars
// that moved.
void OxSpectrumWidget::resizeEvent(QResizeEvent*)
{
    // A new size is painted whole anyway.
    countBars();
}

void OxSpectrumWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setBackgroundMode(Qt::TransparentMode);
    if (_numBlocks <= 0 || _numBars <= 0)
        return;
    const int h = height();
    const int blockHeight = h / _numBlocks;
    if (blockHeight <= 0)
        return;
    const int w = barWidth();
    const QRect dirty = event->rect();
    const int bars = std::min(_numBars, _values.size());
    for (int j = 0; j < bars; ++j) {
        const int x = j * w;
        if (x > dirty.right() || x + w <= dirty.left())
            continue;
        const int lit = litBlocks(j);
        for (int i = 0; i < lit; ++i) {
            // Blocks run downwards from the top of the lit part, so colours follow the bar's tip:
            // at height 100, three lit blocks of 6 start at 82, 88 and 94.
            const QRect block(x, h - lit * blockHeight + i * blockHeight, w - _padding,
                              blockHeight - _padding);
            painter.fillRect(block, getBlockColor(j, i));
        }
    }
}
