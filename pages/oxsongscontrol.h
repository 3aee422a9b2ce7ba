#pragma once

#include "app/oxurl.h"
#include "framework/oxlistcontrol.h"

#include <QList>

// The songs folder named by "SongsPath": its MP3 files, by name regardless of case.
class OxSongsControl : public OxListControl
{
    Q_OBJECT
    Q_DISABLE_COPY(OxSongsControl)

public:
    OxSongsControl(QWidget* parent, QSettings* settings);

    // Fills the list from the MP3 files of one folder.
    void loadDir(const QString& path);

    // The MP3 files directly in the folder (not hidden, links to files included), ordered by
    // name ignoring case: title = file name, url = "file:" + absolute path. Empty when the
    // folder cannot be read.
    static QList<OxUrl> songEntries(const QString& path);

public slots:
    void onShow() override;
};
