/*
 * Builds the folder dialogs' places: home and root first, then each mounted volume that is ready,
 * not a pseudo mount and a folder, with a caption naming it. Pseudo mounts are told by file system
 * type or by where they sit.
 */
#include "FolderPlaces.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace sources {

bool IsPseudoMount(const QByteArray& fileSystemType, const QString& mountPoint)
{
    static const QList<QByteArray> pseudo = {
        "proc",    "sysfs",     "devtmpfs",   "devpts",    "cgroup",   "cgroup2",  "securityfs",  "pstore",
        "debugfs", "tracefs",   "mqueue",     "hugetlbfs", "configfs", "fusectl",  "autofs",      "binfmt_misc",
        "bpf",     "efivarfs",  "rpc_pipefs", "nsfs",      "ramfs",    "squashfs", "fuse.portal", "fuse.gvfsd-fuse",
        "overlay", "selinuxfs", "tmpfs"};
    // Types compare whole and by case, so only the listed fuse types are dropped and other fuse
    // mounts are kept.
    if (pseudo.contains(fileSystemType)) return true;
    for (const char* system : {"/proc", "/sys", "/dev", "/snap", "/boot/efi"}) {
        const QString prefix = QLatin1String(system);
        // Adding "/" matches whole path parts: "/dev/shm" is dropped while "/devices" is kept.
        if (mountPoint == prefix || mountPoint.startsWith(prefix + u'/')) return true;
    }
    // /run holds runtime files; only /run/media carries the user's removable media.
    if (mountPoint == QLatin1String("/run")
        || (mountPoint.startsWith(QLatin1String("/run/")) && !mountPoint.startsWith(QLatin1String("/run/media/"))))
        return true;
    return false;
}

QList<FolderPlace> FolderPlaces(const QString& homeCaption, const QString& rootCaption)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    QList<FolderPlace> places{{homeCaption, home}, {rootCaption, QStringLiteral("/")}};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString path = QDir::cleanPath(volume.rootPath());
        // Root and home head the list already, so their mounts would repeat them; volumes not
        // valid or not ready are passed over.
        if (!volume.isValid() || !volume.isReady() || path == QLatin1String("/") || path == home) continue;
        if (IsPseudoMount(volume.fileSystemType(), path)) continue;
        // Containers bind single files (/etc/hosts) as mounts: only folders are places.
        if (!QFileInfo(path).isDir()) continue;
        const QString name = volume.displayName();
        // A volume named "USB" at /media/USB shows as "USB (/media/USB)"; with no name, or one
        // equal to its path, the path alone.
        places.push_back({name.isEmpty() || name == path ? path : name + QStringLiteral(" (") + path + u')', path});
    }
    return places;
}

} // namespace sources
