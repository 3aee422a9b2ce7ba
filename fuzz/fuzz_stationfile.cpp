// A station list file of any bytes: the entries equal what a plain reader makes of the text, line
// by line (LF or CR LF), each line with exactly one ';' an entry "name;url", untrimmed.

#include "pages/oxsendercontrol.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    QList<OxUrl> expected;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (i == lines.size() - 1 && line.isEmpty())
            break;  // the text ended with its last line's LF
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList parts = line.split(QLatin1Char(';'));
        if (parts.size() == 2)
            expected.append(OxUrl(parts.at(0), parts.at(1)));
    }
    const QList<OxUrl> parsed = OxSenderControl::parseStations(text);
    if (parsed.size() != expected.size())
        std::abort();
    for (int i = 0; i < parsed.size(); ++i) {
        if (parsed.at(i).title != expected.at(i).title || parsed.at(i).url != expected.at(i).url ||
            parsed.at(i).kind != 20)
            std::abort();
    }
    return 0;
}
