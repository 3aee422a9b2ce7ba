/*
 * Looks through the live widgets for lit keys and for the on-screen dial dialog.
 */
#include "support/windowprobes.h"

#include "dial/oxdummydialdialog.h"
#include "framework/oxradiobutton.h"

#include <QApplication>

namespace TonvikTest {

QString hoveredKey(const QWidget& window)
{
    QString name;
    for (const OxRadioButton* key : window.findChildren<OxRadioButton*>()) {
        // Names are joined, so two lit keys at once give a text that equals neither name.
        if (!key->icon().isNull())
            name += key->objectName();
    }
    return name;
}

OxDummyDialDialog* simulator()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<OxDummyDialDialog*>(widget))
            return dialog;
    }
    return nullptr;
}

}  // namespace TonvikTest
