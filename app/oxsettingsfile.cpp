/*
 * Finds out whether QSettings could make sense of its file and, if not, copies the raw bytes
 * aside. isUnreadable asks Qt first and then looks at the file itself, since a status without a
 * format error does not settle it. keepIfUnreadable reads the bytes again for the copy, so it
 * keeps what is on disk and not unsaved values.
 */
#include "app/oxsettingsfile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QSettings>

namespace {
// Lines that carry no setting: blank ones, comments and group headers.
bool onlyFrame(const QByteArray& contents)
{
    for (const QByteArray& raw : contents.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']'))
            continue;
        return false;
    }
    return true;
}

bool readContents(const QString& path, QByteArray* contents)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *contents = file.readAll();
    return file.error() == QFileDevice::NoError;
}
}  // namespace

namespace OxSettingsFile {

void nameProgram()
{
    QCoreApplication::setOrganizationName(QStringLiteral("mondrake"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("mondrake.org"));
    QCoreApplication::setApplicationName(QStringLiteral("tonvik"));
}

bool isUnreadable(const QSettings& settings)
{
    if (settings.status() == QSettings::FormatError)
        return true;
    QByteArray contents;
    // A missing or empty file holds nothing to keep, so it does not count as unreadable.
    if (!readContents(settings.fileName(), &contents) || contents.isEmpty())
        return false;
    if (contents.contains('\0'))
        return true;
    // A file with just "[General]" has no keys either, but onlyFrame accepts it.
    return settings.allKeys().isEmpty() && !onlyFrame(contents);
}

bool keepIfUnreadable(const QSettings& settings)
{
    if (!isUnreadable(settings))
        return false;
    QByteArray contents;
    if (!readContents(settings.fileName(), &contents))
        return false;
    const QString kept = settings.fileName() + QStringLiteral(".bad");
    QSaveFile copy(kept);
    // QSaveFile replaces an older copy only at commit, so a failed write leaves that one whole.
    if (!copy.open(QIODevice::WriteOnly) || copy.write(contents) != contents.size() || !copy.commit()) {
        qDebug().noquote() << "Settings file unreadable, could not keep a copy as" << kept;
        return false;
    }
    qDebug().noquote() << "Settings file unreadable, kept as" << kept;
    return true;
}

}  // namespace OxSettingsFile
