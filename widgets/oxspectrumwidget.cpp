#include "widgets/oxspectrumwidget.h"

#include <QPainter>

#include <cmath>

OxSpectrumWidget::OxSpectrumWidget(QWidget* parent) : OxBarWidget(parent)
{
    _numBars = 16;
    _numBlocks = 16;
    _values.fill(0.0f, 16);
}

void OxSpectrumWidget::onValueListChanged(const OxValVec& freshdata)
{
    _values = freshdata;
    _values.resize(std::max(_numBars, 0));
    update();
}

void OxSpectrumWidget::clearValueList()
{
    _values.clear();
    _values.resize(std::max(_numBars, 0));
    update();
}

void OxSpectrumWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setBackgroundMode(Qt::TransparentMode);
    if (_numBlocks <= 0 || _numBars <= 0)
        return;
    const int w = width();
    const int h = height();
    const int blockHeight = h / _numBlocks;
    if (blockHeight <= 0)
        return;
    const int barWidth = int(std::lround(double(w) / _numBars));
    // The bar count may have changed since the last value list; missing values count as 0.
    const int bars = std::min(_numBars, _values.size());
    for (int j = 0; j < bars; ++j) {
        const int x = j * barWidth;
        const int lit = int(std::lround(float(h) * _values.at(j))) / blockHeight;
        for (int i = 0; i < lit; ++i) {
            const QRect block(x, h - lit * blockHeight + i * blockHeight, barWidth - _padding,
                              blockHeight - _padding);
            painter.fillRect(block, getBlockColor(j, i));
        }
    }
}
