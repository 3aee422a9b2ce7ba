#include "dial/oxdummypushdial.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace {
// The form was drawn for a 9 pt font, and its border and padding leave 56 px for the text: a
// platform's larger default font would cut "click me!" at both ends. The text shrinks until it
// fits.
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
    const auto size = [&font, points] { return points ? font.pointSizeF() : qreal(font.pixelSize()); };
    const qreal smallest = points ? SmallestPointSize : SmallestPointSize * 96.0 / 72.0;
    while (QFontMetrics(font).horizontalAdvance(button->text()) > room && size() > smallest) {
        if (points)
            font.setPointSizeF(std::max(smallest, size() - 0.5));
        else
            font.setPixelSize(int(std::max(smallest, size() - 1.0)));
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
