#pragma once

#include "framework/oxcontrol.h"
#include "ui_oxbasecontrol.h"

// A page with the common header label at its top.
class OxBaseControl : public OxControl, private Ui_OxBaseControl
{
    Q_OBJECT
    Q_DISABLE_COPY(OxBaseControl)

public:
    OxBaseControl(QWidget* parent, QSettings* settings);

    QString headerText() const;
    void setHeaderText(const QString& text);
};
