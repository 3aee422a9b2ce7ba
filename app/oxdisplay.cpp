/*
 * Puts defaults into Qt's environment variables, treating an empty value like a missing one.
 */
#include "app/oxdisplay.h"

#include <QByteArray>
#include <QtGlobal>

void oxPrepareDisplay()
{
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "96");
    if (qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE"))
        qputenv("QT_STYLE_OVERRIDE", "Fusion");
}
