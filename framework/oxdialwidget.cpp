/*
 * Default bodies and shared arithmetic of the dial mix-ins: unhandled dial events are only logged,
 * values are clamped and indices wrapped.
 */
#include "framework/oxdialwidget.h"

#include <QDebug>
#include <QPainter>
#include <QWidget>

#include <algorithm>

const QPen OxDialWidget::MarkPen1(QBrush(Qt::white, Qt::SolidPattern), 4.0, Qt::SolidLine, Qt::SquareCap,
                                  Qt::BevelJoin);
const QPen OxDialWidget::MarkPen2(QBrush(Qt::darkRed, Qt::SolidPattern), 4.0, Qt::SolidLine, Qt::SquareCap,
                                  Qt::BevelJoin);

void OxDialHandler::onDialPushed()
{
    qDebug().noquote() << "BASE OxDialHandler::onDialPushed";
}

void OxDialHandler::onDialDeltaChanged(int)
{
    qDebug().noquote() << "BASE OxDialHandler::onDialDeltaChanged";
}

void OxDialWidget::drawMark(QWidget* widget)
{
    if (!isHighlighted())
        return;
    QPainter painter(widget);
    painter.setPen(getPen());
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(0, 0, widget->width(), widget->height()), 8.0, 8.0, Qt::AbsoluteSize);
    painter.end();
}

void OxRangeValue::setValue(int v)
{
    if (v == _value)
        return;
    _value = std::max(std::min(v, _rangeTo), _rangeFrom);
}

void OxRangeValue::setRange(int from, int to)
{
    // Leaves the value as it is, even outside the new range, until setValue is given a different
    // one.
    _rangeFrom = from;
    _rangeTo = to;
}

int oxWrapIndex(int index, int delta, int n)
{
    // For n = 5, index 0 and delta -1 give -1, so 4; index 1 and delta -3 give -2, which also
    // lands on 4.
    const int next = (index + delta) % n;
    return next < 0 ? n - 1 : next;
}
