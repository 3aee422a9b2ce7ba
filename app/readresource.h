#pragma once

#include <QString>

// Whole text of a resource (":/data/...") or file; on failure the file's error string.
QString readResource(const QString& path);
