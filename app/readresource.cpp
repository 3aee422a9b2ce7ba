/*
 * Reads a whole file as text; the Text flag turns CRLF line ends into plain newlines.
 */
#include "app/readresource.h"

#include <QFile>
#include <QTextStream>

QString readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return file.errorString();
    QTextStream stream(&file);
    const QString text = stream.readAll();
    file.close();
    return text;
}
