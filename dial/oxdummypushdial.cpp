#include "dial/oxdummypushdial.h"

OxDummyPushDial::OxDummyPushDial(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    _dial->setFocus(Qt::OtherFocusReason);
    _dial->setWrapping(true);
}
