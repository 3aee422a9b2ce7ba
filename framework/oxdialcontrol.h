#pragma once

#include "framework/oxbasecontrol.h"

#include <QVector>

// Abstract page whose left dial walks a highlight over its dial widgets, in the order of their
// accessible names; a push lends the turns to a widget that accepts the dial.
class OxDialControl : public OxBaseControl
{
    Q_OBJECT
    Q_DISABLE_COPY(OxDialControl)

public:
    OxDialControl(QWidget* parent, QSettings* settings);

    // Called once, as the last step of the derived page's constructor.
    void collectDialWidgets();
    OxDialWidget* current() const { return _dialWidgets.at(_currentIndex); }
    const QVector<OxDialWidget*>& dialWidgets() const { return _dialWidgets; }

public slots:
    void onDialPushed() override;
    void onDialDeltaChanged(int delta) override;
    virtual void onWidgetClicked(OxDialWidget* widget) = 0;

protected:
    QVector<OxDialWidget*> _dialWidgets;
    int _currentIndex = -1;
};
