/*
 * Walks a hover over the key buttons and reports the hovered id on a push. setCurrentActiveId
 * moves the hover to the active key, and the next walk goes on from there.
 */
#include "framework/oxdialbuttongroup.h"

#include "framework/oxradiobutton.h"

OxDialButtonGroup::OxDialButtonGroup(QObject* parent) : QButtonGroup(parent) {}

void OxDialButtonGroup::addKeyButton(OxRadioButton* button, int id, const QString& key)
{
    button->setKey(key);
    addButton(button, id);
}

OxRadioButton* OxDialButtonGroup::buttonAt(int id) const
{
    return qobject_cast<OxRadioButton*>(button(id));
}

void OxDialButtonGroup::setCurrentActiveId(int id)
{
    if (id < 0 || id >= buttons().size())
        return;
    // Comes before the check below: unHover also unchecks its button, which may be the very one to
    // activate.
    if (OxRadioButton* hovered = buttonAt(_hoverId))
        hovered->unHover();
    _hoverId = id;
    _activeId = id;
    _hoverLost = false;
    if (OxRadioButton* active = buttonAt(id))
        active->setChecked(true);
}

bool OxDialButtonGroup::qualifies(int id) const
{
    const OxRadioButton* candidate = buttonAt(id);
    return candidate && candidate->isEnabled() && !candidate->isChecked() && candidate->isVisible();
}

void OxDialButtonGroup::onDialDeltaChanged(int delta)
{
    const int n = buttons().size();
    if (n == 0)
        return;
    if (OxRadioButton* hovered = buttonAt(_hoverId))
        hovered->unHover();
    // At most n tries: the bar may have no button left to offer.
    for (int tries = 0; tries < n; ++tries) {
        // With 5 keys, hover 4 and delta 1 give 5 % 5 = 0; if key 0 is the checked one, the next
        // try stops at 1.
        _hoverId = oxWrapIndex(_hoverId, delta, n);
        if (qualifies(_hoverId)) {
            _hoverLost = false;
            buttonAt(_hoverId)->hover();
            return;
        }
    }
    _hoverId = -1;
    _hoverLost = true;
}

void OxDialButtonGroup::onDialPushed()
{
    if (_hoverLost)
        return;
    emit idClicked(_hoverId);
}
