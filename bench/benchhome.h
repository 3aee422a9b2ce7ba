#pragma once

// For a benchmark program's main, before its application object: Qt's offscreen platform unless
// one is chosen, the program's names, and the given temporary folder as home, so the settings it
// writes are never the user's; the font resolution and style the program itself fixes.

#include "app/oxdisplay.h"
#include "app/oxsettingsfile.h"

#include <QFile>
#include <QTemporaryDir>

inline void useBenchHome(const QTemporaryDir& home)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
    OxSettingsFile::nameProgram();
    oxPrepareDisplay();
}
