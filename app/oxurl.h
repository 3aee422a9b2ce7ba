#pragma once

#include <QString>

// One playable thing: a station, a file in the songs folder or a file on a USB stick.
class OxUrl
{
public:
    OxUrl() = default;
    // Builds an entry from a station line "name;url".
    OxUrl(QString line, int kind);
    OxUrl(const QString& title, const QString& url);

    QString title;
    QString url;
    int kind = -1;
};
