/*
 * Keeps the colour list and the bar and block counts of a meter, and maps a block's place in its
 * stack to a colour. Both setColorRange overloads also reset the block count to the list's length,
 * so a different count must be set afterwards. Painting is left to subclasses.
 */
#include "widgets/oxbarwidget.h"

#include <algorithm>
#include <cmath>

OxBarWidget::OxBarWidget(QWidget* parent) : QWidget(parent)
{
    setColorRange(QStringList{"#010130", "#20014e", "#0C0786", "#40039C", "#6A00A7", "#8F0DA3", "#B02A8F",
                              "#CA4678", "#E06461", "#F1824C", "#FCA635", "#FCCC25", "#FFEE00", "#EFF821"});
}

void OxBarWidget::setNumBars(int numBars)
{
    _numBars = numBars;
    update();
}

void OxBarWidget::setNumBlocks(int numBlocks)
{
    _numBlocks = numBlocks;
    update();
}

void OxBarWidget::setColorRange(const QStringList& colorNames)
{
    _colors.clear();
    for (const QString& name : colorNames) {
        QColor color;
        color.setNamedColor(name);
        _colors.append(color);
    }
    _numBlocks = _colors.size();
}

void OxBarWidget::setColorRange(const QVector<QColor>& colors)
{
    _colors.clear();
    _colors.append(colors);
    _numBlocks = _colors.size();
}

QColor OxBarWidget::getBlockColor(int, int block) const
{
    const int count = _colors.size();
    if (count == 0)
        return QColor();
    const double blocksPerColor = double(_numBlocks) / count;
    // With no blocks every block counts as lying past the top.
    if (blocksPerColor <= 0.0)
        return colorAt(count - 1);
    // With 16 blocks and 14 colours, block 0 gives 15 / 1.143 = 13.1, the last colour; block 15
    // gives 0, the first.
    return colorAt((_numBlocks - 1 - block) / blocksPerColor);
}

QColor OxBarWidget::colorAt(double index) const
{
    if (_colors.isEmpty())
        return QColor();
    // Taller stacks than the list foresees take the end colours instead of reading outside it.
    const double last = _colors.size() - 1;
    // NaN would pass through the clamp, and casting it to int is undefined.
    const int i = std::isnan(index) ? 0 : int(std::trunc(std::clamp(index, 0.0, last)));
    return _colors.at(i);
}
