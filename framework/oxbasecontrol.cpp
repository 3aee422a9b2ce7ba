/*
 * Sets up the form on the page and passes the header label's text through in both directions.
 */
#include "framework/oxbasecontrol.h"

OxBaseControl::OxBaseControl(QWidget* parent, QSettings* settings) : OxControl(parent, settings)
{
    setupUi(this);
}

QString OxBaseControl::headerText() const
{
    return _headerLabel->text();
}

void OxBaseControl::setHeaderText(const QString& text)
{
    _headerLabel->setText(text);
}
