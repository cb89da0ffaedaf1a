#pragma once
// The starting points the folder dialogs offer beside their tree: the home folder first, then
// the file system's root, then every mounted volume a user would save to (USB sticks, other
// disks, network shares), leaving out the kernel's pseudo file systems.
#include <QByteArray>
#include <QList>
#include <QString>

namespace sources {

struct FolderPlace
{
    QString caption; // what the list shows
    QString path;    // absolute folder
};

// `homeCaption` names the home folder and `rootCaption` the root "/".
QList<FolderPlace> FolderPlaces(const QString& homeCaption, const QString& rootCaption);

// True for a mount nobody saves files to: /proc, /sys, /dev and the like, snap images and
// the runtime folders under /run (but not /run/media, where desktops mount removable media).
bool IsPseudoMount(const QByteArray& fileSystemType, const QString& mountPoint);

} // namespace sources
