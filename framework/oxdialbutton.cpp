/*
 * A push button that declines the dial's turns and paints the mark last, over its own face.
 */
#include "framework/oxdialbutton.h"

OxDialButton::OxDialButton(QWidget* parent) : QPushButton(parent)
{
    setAcceptDial(false);
    connect(this, &QPushButton::clicked, this, [this] { emit widgetClicked(this); });
}

void OxDialButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    drawMark(this);
}
