#include "dial/oxdummypushdial.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace {
// The form was drawn for a 9 pt font, and its border and padding leave 56 px for the text: a
// platform's larger default font would cut "click me!" at both ends. The text shrinks in steps of
// half a point (or a pixel) to the largest step that fits, or to the smallest size.
void fitTextToButton(QPushButton* button)
{
    constexpr qreal SmallestPointSize = 6.0;
    button->ensurePolished();  // the style sheet's border and padding count from here on
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    QFont font = button->font();
    const bool points = font.pointSizeF() > 0;
    const qreal start = points ? font.pointSizeF() : qreal(font.pixelSize());
    const qreal step = points ? 0.5 : 1.0;
    const qreal smallest = points ? SmallestPointSize : SmallestPointSize * 96.0 / 72.0;
    const auto sizeAt = [=](int steps) { return std::max(smallest, start - steps * step); };
    const auto setSize = [&font, points](qreal size) {
        if (points)
            font.setPointSizeF(size);
        else
            font.setPixelSize(int(size));
    };
    const auto fits = [&](int steps) {
        setSize(sizeAt(steps));
        return QFontMetrics(font).horizontalAdvance(button->text()) <= room;
    };
    if (start > smallest && !fits(0)) {
        // Each size measured is a font loaded, the dearest part of the window's start: the text
        // grows with its size, so halving finds the step instead of walking down to it.
        int tooLarge = 0;
        int last = int(std::ceil((start - smallest) / step));
        while (last - tooLarge > 1) {
            const int middle = (tooLarge + last) / 2;
            if (fits(middle))
                last = middle;
            else
                tooLarge = middle;
        }
        setSize(sizeAt(last));
    }
    if (font != button->font())
        button->setFont(font);
}
}  // namespace

OxDummyPushDial::OxDummyPushDial(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    _dial->setFocus(Qt::OtherFocusReason);
    _dial->setWrapping(true);
    fitTextToButton(_button);
}
