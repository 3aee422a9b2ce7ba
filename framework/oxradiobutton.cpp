#include "framework/oxradiobutton.h"

#include <QIcon>

OxRadioButton::OxRadioButton(QWidget* parent) : QPushButton(parent) {}

void OxRadioButton::setKey(const QString& key)
{
    _hoverIcon = QStringLiteral(":/images/tonvik.%1.checked.png").arg(key);
    _hoverPicture = QIcon();
}

void OxRadioButton::hover()
{
    // Read once, at the first visit: the dial steps through the keys many times a second.
    if (_hoverPicture.isNull())
        _hoverPicture = QIcon(_hoverIcon);
    setIcon(_hoverPicture);
}

void OxRadioButton::unHover()
{
    setIcon(QIcon());
    // In the exclusive key bar this leaves the active page's button checked.
    setChecked(false);
}
