#pragma once

// The settings file as the user left it. Qt rewrites the whole file from what it could read at the
// first write, so a file it cannot read (not in the format, binary junk) would be replaced by the
// defaults: a copy of it is kept beside it first.

class QSettings;

namespace OxSettingsFile {
// Gives the program its organisation and application names, which decide where the settings
// file lies (~/.config/mondrake/tonvik.conf). Call before the first QSettings is made.
void nameProgram();
// Whether the file behind settings has content but none of it can be read: Qt's own format error,
// NUL bytes, or text without a single key.
bool isUnreadable(const QSettings& settings);
// Copies an unreadable file to its name with ".bad" appended, replacing an older copy, and says so
// on the debug stream; true when it did. Call before anything is written.
bool keepIfUnreadable(const QSettings& settings);
}  // namespace OxSettingsFile
