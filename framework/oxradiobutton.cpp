#include "framework/oxradiobutton.h"

#include <QIcon>

OxRadioButton::OxRadioButton(QWidget* parent) : QPushButton(parent) {}

void OxRadioButton::setKey(const QString& key)
{
    _hoverIcon = QStringLiteral(":/images/tonvik.%1.checked.png").arg(key);
}

void OxRadioButton::hover()
{
    setIcon(QIcon(_hoverIcon));
}

void OxRadioButton::unHover()
{
    setIcon(QIcon());
    // In the exclusive key bar this leaves the active page's button checked.
    setChecked(false);
}
