#pragma once

#include "pages/oxsongscontrol.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QStringList>

#include <memory>

class QSocketNotifier;

// USB sticks mounted below "/media/<login>": first the list of drives, then their folders; MP3
// and WAV files play. A stick coming or going brings the page to the front with the drive list.
class OxUSBControl : public OxSongsControl
{
    Q_OBJECT
    Q_DISABLE_COPY(OxUSBControl)

public:
    static constexpr int PageId = 7;

    OxUSBControl(QWidget* parent, QSettings* settings);
    ~OxUSBControl() override;

    // Collects the mounted drives below the media folder.
    void fetchDirs();
    // Lists the drives collected last.
    void showDirs();
    // Lists one folder: its sub-folders (with ".."), MP3 and WAV files, in the file system's order;
    // a folder that no longer exists lists the drives instead.
    void loadFiles(const QString& dir);

    const QStringList& drives() const { return _drives; }
    const QString& mediaPath() const { return _mediaPath; }
    // The folder shown; empty while the drive list is.
    const QString& currentDir() const { return _currentDir; }

signals:
    void driveMounted(int id);

public slots:
    void onItemActivated(QListWidgetItem* item) override;
    void onShow() override;
    void onUSBMount(QString path);

private:
    QStringList mountedDrives() const;
    QString folderHeader(const QString& dir) const;
    void highlightRememberedRow();
    void onMountTableChanged();

    QStringList _drives;
    QString _mediaPath;
    QString _currentDir;
    QFileSystemWatcher _watcher;
    // The automounter makes a stick's folder before the mount is complete, and mounting onto an
    // existing folder changes no folder at all: the kernel's mount table tells when it is done.
    QFile _mountTable;
    std::unique_ptr<QSocketNotifier> _mountTableNotifier;
};
