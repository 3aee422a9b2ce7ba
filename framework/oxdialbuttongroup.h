#pragma once

#include "framework/oxdialwidget.h"

#include <QButtonGroup>

class OxRadioButton;

// The row of key buttons as one dial target: the dial walks a hover over the buttons in id
// order and a push reports the hovered id through idClicked(int), like a touch on that key.
class OxDialButtonGroup : public QButtonGroup, public OxDialHandler
{
    Q_OBJECT
    Q_DISABLE_COPY(OxDialButtonGroup)

public:
    explicit OxDialButtonGroup(QObject* parent = nullptr);

    // Ids must be 0 to n-1 for n buttons.
    void addKeyButton(OxRadioButton* button, int id, const QString& key);
    OxRadioButton* buttonAt(int id) const;
    void setCurrentActiveId(int id);

    int activeId() const { return _activeId; }
    int hoverId() const { return _hoverId; }

    void onDialPushed() override;
    void onDialDeltaChanged(int delta) override;

private:
    bool qualifies(int id) const;

    int _activeId = -1;
    int _hoverId = -1;
    // The last walk found no button to hover, so a push has nothing to report.
    bool _hoverLost = false;
};
