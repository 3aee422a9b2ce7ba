/*
 * Builds playable entries, with 20 as the default kind.
 */
#include "app/oxurl.h"

#include <QStringList>

OxUrl::OxUrl(QString line, int kind)
{
    const QStringList parts = line.split(QLatin1Char(';'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    // Exactly one semicolon is needed: "A;B;C" gives three parts and leaves both strings empty.
    if (parts.size() == 2) {
        title = parts.at(0);
        url = parts.at(1);
    }
    this->kind = kind >= 0 ? kind : 20;
}

OxUrl::OxUrl(const QString& title, const QString& url) : title(title), url(url), kind(20) {}
