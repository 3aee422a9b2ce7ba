#pragma once

#include "app/oxurl.h"
#include "framework/oxlistcontrol.h"

#include <QList>

// The station list: the stations of the file named by "SenderFile", seeded from the built-in
// list when the file is missing or empty.
class OxSenderControl : public OxListControl
{
    Q_OBJECT
    Q_DISABLE_COPY(OxSenderControl)

public:
    OxSenderControl(QWidget* parent, QSettings* settings);

    // The stations of a station list text: lines ended by LF or CR LF; a line is a station when
    // it splits at ';' into exactly two fields (name, url), taken untrimmed. At most 100 000.
    static QList<OxUrl> parseStations(const QString& text);
    // A station list file's text, read as UTF-8 whatever the locale: the encoding it is written
    // in. Empty when it cannot be read or is no plain file; of a file over 64 MiB, the whole
    // lines of its first 64 MiB.
    static QString readStationFile(const QString& path);

public slots:
    void onShow() override;
};
