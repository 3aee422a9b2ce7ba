#pragma once

#include "framework/oxdialwidget.h"

#include <QColor>
#include <QStringList>
#include <QVector>
#include <QWidget>

// Base of the LED-meter displays: a row of bars, each a stack of coloured blocks.
class OxBarWidget : public QWidget, public OxDialHandler, public OxRangeValue
{
    Q_OBJECT
    Q_DISABLE_COPY(OxBarWidget)

public:
    explicit OxBarWidget(QWidget* parent);

    int numBars() const { return _numBars; }
    void setNumBars(int numBars);
    int numBlocks() const { return _numBlocks; }
    void setNumBlocks(int numBlocks);
    int padding() const { return _padding; }
    void setPadding(int padding) { _padding = padding; }

    void setColorRange(const QStringList& colorNames);
    void setColorRange(const QVector<QColor>& colors);
    // Block 0 is the brightest; bar is not used. Always a colour of the list (invalid if it is empty).
    QColor getBlockColor(int bar, int block) const;

protected:
    void paintEvent(QPaintEvent* event) override = 0;

    // The colour at index, held inside the list.
    QColor colorAt(double index) const;

    int _numBars = -1;
    int _numBlocks = -1;
    int _padding = 3;
    QVector<QColor> _colors;
};
