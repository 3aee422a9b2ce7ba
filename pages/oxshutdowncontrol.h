#pragma once

#include "framework/oxdialcontrol.h"
#include "ui_oxshutdowncontrol.h"

// The page behind the Shutdown key: ends the program, or reboots or halts the machine, at once.
class OxShutdownControl : public OxDialControl, private Ui_OxShutdownControl
{
    Q_OBJECT
    Q_DISABLE_COPY(OxShutdownControl)

public:
    OxShutdownControl(QWidget* parent, QSettings* settings);

public slots:
    void onWidgetClicked(OxDialWidget* widget) override;

private:
    void syncSettings();
};
