/*
 * Gathers the page's dial widgets and keeps one as current. Turns move the highlight until a push
 * gives dial input to a current widget that accepts it; then they go to that widget until the next
 * push.
 */
#include "framework/oxdialcontrol.h"

#include <QMap>

OxDialControl::OxDialControl(QWidget* parent, QSettings* settings) : OxBaseControl(parent, settings) {}

void OxDialControl::collectDialWidgets()
{
    QMap<QString, OxDialWidget*> byName;
    const QList<QWidget*> descendants = findChildren<QWidget*>();
    for (QWidget* widget : descendants) {
        if (auto* dialWidget = dynamic_cast<OxDialWidget*>(widget)) {
            // The map sorts by name and keeps only the last widget of a name, so names must
            // differ.
            byName.insert(widget->accessibleName(), dialWidget);
            _currentIndex = 0;
        }
    }
    for (OxDialWidget* dialWidget : qAsConst(byName))
        _dialWidgets.append(dialWidget);
}

void OxDialControl::onDialDeltaChanged(int delta)
{
    // A page without dial widgets has nothing to walk.
    if (_dialWidgets.isEmpty())
        return;
    if (current()->hasDialInput()) {
        current()->onDialDeltaChanged(delta);
        return;
    }
    current()->setHightlighted(false);
    _currentIndex = oxWrapIndex(_currentIndex, delta, _dialWidgets.size());
    current()->setHightlighted(true);
    update();
}

void OxDialControl::onDialPushed()
{
    if (_dialWidgets.isEmpty())
        return;
    if (current()->acceptDial())
        current()->toggleDialInput();
    onWidgetClicked(current());
    update();
}
