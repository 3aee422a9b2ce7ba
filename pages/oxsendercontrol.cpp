#include "pages/oxsendercontrol.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

namespace {
const QString BuiltInStationList = QStringLiteral(":/data/tonvik.senderlist.csv");
// A station list is a few kilobytes. The limits keep a wrongly chosen file from taking the
// memory of the page and of every alarm that falls back on the list: far above any list a
// person keeps, far below what fills a Pi's memory as list rows (about 560 bytes a row).
constexpr qint64 MaxStationFileBytes = 64 << 20;
constexpr int MaxStations = 100000;

// Writes the built-in list into the file, with LF line ends. Nothing is written when the list
// cannot be read: the user's file never receives an error text.
void seedStationFile(const QString& path)
{
    QFile builtIn(BuiltInStationList);
    if (!builtIn.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QByteArray text = builtIn.readAll();
    if (text.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(text);  // the bundle's list is UTF-8 already
    file.close();
}
}  // namespace

QString OxSenderControl::readStationFile(const QString& path)
{
    // Only a plain file: opening a named pipe waits for a writer, and a device may never end.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.read(qMin(file.size(), MaxStationFileBytes));
    if (!file.atEnd()) {
        qDebug() << "station list" << path << "read only up to" << MaxStationFileBytes << "bytes";
        bytes.truncate(bytes.lastIndexOf('\n') + 1);
    }
    QTextStream stream(bytes);
    stream.setCodec("UTF-8");
    return stream.readAll();
}

OxSenderControl::OxSenderControl(QWidget* parent, QSettings* settings) : OxListControl(parent, settings)
{
    setHeaderText(QStringLiteral("Sender"));
}

QList<OxUrl> OxSenderControl::parseStations(const QString& text)
{
    QList<OxUrl> stations;
    const QChar semicolon = QLatin1Char(';');
    int start = 0;
    while (start < text.size()) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        int lineEnd = end;
        if (lineEnd > start && text.at(lineEnd - 1) == QLatin1Char('\r'))
            --lineEnd;
        const QStringRef line = text.midRef(start, lineEnd - start);
        const int first = line.indexOf(semicolon);
        if (first >= 0 && line.indexOf(semicolon, first + 1) < 0) {
            if (stations.size() == MaxStations) {
                qDebug() << "station list: only the first" << MaxStations << "stations are shown";
                break;
            }
            stations.append(OxUrl(line.left(first).toString(), line.mid(first + 1).toString()));
        }
        start = end + 1;
    }
    return stations;
}

void OxSenderControl::onShow()
{
    contentView()->clear();
    const QString path = settings()->value(QStringLiteral("SenderFile")).toString();
    if (path.isEmpty())
        return;
    // Seeded when missing or empty; never a pipe or a device, which would hold the page up.
    const QFileInfo info(path);
    if (!info.exists() || (info.isFile() && info.size() == 0))
        seedStationFile(path);
    showEntries(parseStations(readStationFile(path)));
}
