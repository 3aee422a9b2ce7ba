#include "pages/oxusbcontrol.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidgetItem>
#include <QSocketNotifier>
#include <QStorageInfo>

#include <pwd.h>
#include <unistd.h>

namespace {
const QString DirMarker = QStringLiteral("dir:");
const QString RootMarker = QStringLiteral("root:");
const QString FolderHeader = QStringLiteral("USB Source: ");

QString loginName()
{
    const passwd* entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}
}  // namespace

OxUSBControl::OxUSBControl(QWidget* parent, QSettings* settings)
    : OxSongsControl(parent, settings), _mountTable(QStringLiteral("/proc/self/mounts"))
{
    setHeaderText(QStringLiteral("USB Source"));
    _mediaPath = QStringLiteral("/media/") + loginName();
    fetchDirs();
    if (QFileInfo::exists(_mediaPath))  // else there is nothing to watch yet
        _watcher.addPath(_mediaPath);
    connect(&_watcher, SIGNAL(directoryChanged(QString)), this, SLOT(onUSBMount(QString)));

    if (_mountTable.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        // The mount table signals every change as an exceptional condition to poll().
        _mountTableNotifier =
            std::make_unique<QSocketNotifier>(_mountTable.handle(), QSocketNotifier::Exception);
        connect(_mountTableNotifier.get(), &QSocketNotifier::activated, this,
                &OxUSBControl::onMountTableChanged);
    }
}

OxUSBControl::~OxUSBControl() = default;

QStringList OxUSBControl::mountedDrives() const
{
    // Below the media folder only: "/media/pi2/STICK" is not a drive of user "pi".
    const QString below = _mediaPath + QLatin1Char('/');
    QStringList drives;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& volume : volumes) {
        const QString root = volume.rootPath();
        if (volume.isValid() && volume.isReady() && (root == _mediaPath || root.startsWith(below)))
            drives.append(root);
    }
    return drives;
}

void OxUSBControl::fetchDirs()
{
    _drives = mountedDrives();
}

void OxUSBControl::showDirs()
{
    contentView()->clear();
    setHeaderText(QStringLiteral("USB Source: root"));
    for (const QString& drive : qAsConst(_drives))
        createItem(QStringLiteral("[%1]").arg(drive), DirMarker + drive);
    highlightRememberedRow();
}

// A push acts on the remembered row: it must be the row the user sees highlighted, else the dial
// opens or plays an entry nobody chose. The row itself stays as it was; past the end of a
// shorter list nothing is highlighted and a push does nothing.
void OxUSBControl::highlightRememberedRow()
{
    if (_currentRow >= 0 && _currentRow < contentView()->count())
        contentView()->setCurrentRow(_currentRow, QItemSelectionModel::ClearAndSelect);
}

QString OxUSBControl::folderHeader(const QString& dir) const
{
    // A deep folder's path is wider than the header: it loses its beginning, never the folder the
    // user is in.
    auto* label = findChild<QLabel*>(QStringLiteral("_headerLabel"));
    if (!label)
        return FolderHeader + dir;
    label->ensurePolished();  // the style sheet's border and padding narrow the room
    const QFontMetrics metrics(label->font());
    const int room = label->contentsRect().width() - 2 * label->margin() -
                     metrics.horizontalAdvance(QLatin1Char('x'));  // the label's indent
    if (metrics.horizontalAdvance(FolderHeader + dir) <= room)
        return FolderHeader + dir;
    return FolderHeader +
           metrics.elidedText(dir, Qt::ElideLeft, room - metrics.horizontalAdvance(FolderHeader));
}

void OxUSBControl::loadFiles(const QString& dir)
{
    // A folder that is gone (deleted on the stick) would show an empty list without a way back:
    // the drive list stands in.
    if (!QFileInfo(dir).isDir()) {
        _currentDir.clear();
        showDirs();
        return;
    }
    contentView()->clear();
    setHeaderText(folderHeader(dir));
    _currentDir = dir;
    const QDir folder(dir);
    if (folder.isRoot())
        createItem(QStringLiteral("[..]"), RootMarker + dir);
    const QFileInfoList entries = folder.entryInfoList(QDir::Dirs | QDir::Files, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // The root's ".." is the root again, as "/.." that is no longer the root: its own "[..]"
        // leads up instead.
        if (name == QLatin1String(".") || (name == QLatin1String("..") && folder.isRoot()))
            continue;
        if (entry.isFile()) {
            if (name.endsWith(QLatin1String(".mp3")) || name.endsWith(QLatin1String(".wav")))
                createItem(name, QStringLiteral("file:") + entry.absoluteFilePath());
        } else {
            createItem(QStringLiteral("[%1]").arg(name),
                       DirMarker + QDir::cleanPath(entry.absoluteFilePath()));
        }
    }
    highlightRememberedRow();
}

void OxUSBControl::onItemActivated(QListWidgetItem* item)
{
    const QString body = item->data(BodyRole).toString();
    if (body.startsWith(DirMarker)) {
        loadFiles(body.mid(DirMarker.size()));
    } else if (body.startsWith(RootMarker)) {
        // The drive list is the view from here on: shown again, the page must not go back to "/".
        _currentDir.clear();
        showDirs();
    } else {
        OxSongsControl::onItemActivated(item);
    }
}

void OxUSBControl::onShow()
{
    if (!_currentDir.isEmpty())
        loadFiles(_currentDir);
    else
        showDirs();
}

void OxUSBControl::onUSBMount(QString path)
{
    Q_UNUSED(path)
    _currentDir.clear();
    fetchDirs();
    // Already on screen the page change does nothing: the list must not keep a folder of a
    // stick that may be gone.
    if (isVisible())
        showDirs();
    emit driveMounted(PageId);
}

void OxUSBControl::onMountTableChanged()
{
    // The media folder may come with the first stick; watch it from then on.
    if (_watcher.directories().isEmpty() && QFileInfo::exists(_mediaPath))
        _watcher.addPath(_mediaPath);
    // Every mount on the machine changes the table; only a change of the drives is news here.
    if (mountedDrives() != _drives)
        onUSBMount(_mediaPath);
}
