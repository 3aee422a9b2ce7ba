#pragma once

#include "framework/oxbasecontrol.h"
#include "ui_oxsetupcontrol.h"

// Chooses the songs folder ("SongsPath") and the station list file ("SenderFile"); the songs and
// station pages read them when they are shown next.
class OxSetupControl : public OxBaseControl, private Ui_OxSetup
{
    Q_OBJECT
    Q_DISABLE_COPY(OxSetupControl)

public:
    OxSetupControl(QWidget* parent, QSettings* settings);

public slots:
    void onShow() override;

protected slots:
    void onSongsClicked();
    void onSenderClicked();
};
