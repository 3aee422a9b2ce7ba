/*
 * Gives the test process mounts of its own through Linux system calls; isolateMedia() has to
 * succeed first, because mountTmpfs() and unmount() act on whatever namespace the caller is in.
 */
#include "support/mediamounts.h"

#include <QFile>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace TonvikTest {

QString isolateMedia()
{
    if (geteuid() != 0)
        return QStringLiteral("mounting a stick needs root");
    if (unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("no mount namespace of its own: %1")
            .arg(QString::fromLocal8Bit(strerror(errno)));
    // The new namespace starts as a copy that keeps each mount's propagation, so under a shared
    // root later mounts would still spread to the original namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("mounts not private: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    if (mount("tmpfs", "/media", "tmpfs", 0, "size=16m,mode=755") != 0)
        return QStringLiteral("no tmpfs on /media: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    return QString();
}

bool mountTmpfs(const QString& path)
{
    return mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, "size=4m") == 0;
}

bool unmount(const QString& path, bool detach)
{
    return umount2(QFile::encodeName(path).constData(), detach ? MNT_DETACH : 0) == 0;
}

}  // namespace TonvikTest
