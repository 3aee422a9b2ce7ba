#include "pages/oxsongscontrol.h"

#include <QDir>
#include <QDirIterator>
#include <QSettings>

#include <algorithm>
#include <vector>

OxSongsControl::OxSongsControl(QWidget* parent, QSettings* settings) : OxListControl(parent, settings)
{
    setHeaderText(QStringLiteral("Songs"));
}

QList<OxUrl> OxSongsControl::songEntries(const QString& path)
{
    // Qt's name order ignoring case, with each name lowered once: QDir's own sort lowers and
    // compares through file infos, the larger part of listing a big folder.
    struct Song
    {
        QString key;
        QString name;
    };
    std::vector<Song> songs;
    QDirIterator files(path, QDir::Files);  // no hidden or system entries; links to files count
    while (files.hasNext()) {
        files.next();
        const QString name = files.fileName();
        if (name.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive))
            songs.push_back({name.toLower(), name});
    }
    std::sort(songs.begin(), songs.end(), [](const Song& a, const Song& b) {
        const int byKey = a.key.compare(b.key);
        return byKey != 0 ? byKey < 0 : a.name < b.name;
    });

    const QDir dir(path);
    QList<OxUrl> entries;
    entries.reserve(int(songs.size()));
    for (const Song& song : songs)
        entries.append(OxUrl(song.name, QStringLiteral("file:") + dir.absoluteFilePath(song.name)));
    return entries;
}

void OxSongsControl::loadDir(const QString& path)
{
    contentView()->clear();
    showEntries(songEntries(path));
}

void OxSongsControl::onShow()
{
    loadDir(settings()->value(QStringLiteral("SongsPath")).toString());
}
