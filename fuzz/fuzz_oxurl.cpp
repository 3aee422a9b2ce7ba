// Station lines "name;url" of any bytes, and any kind: the entry equals what a plain reader of
// the line makes of it.

#include "app/oxurl.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int kind = 0;
    if (size >= sizeof kind) {
        std::memcpy(&kind, data, sizeof kind);
        data += sizeof kind;
        size -= sizeof kind;
    }
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));

    // The plain reader: exactly one ';' splits the line into title and url, untrimmed.
    int separators = 0;
    int at = -1;
    for (int i = 0; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char(';')) {
            ++separators;
            at = i;
        }
    }
    const QString title = separators == 1 ? line.left(at) : QString();
    const QString url = separators == 1 ? line.mid(at + 1) : QString();

    const OxUrl entry(line, kind);
    if (entry.title != title || entry.url != url || entry.kind != (kind >= 0 ? kind : 20))
        std::abort();
    const OxUrl copied(entry.title, entry.url);
    if (copied.title != title || copied.url != url || copied.kind != 20)
        std::abort();
    return 0;
}
