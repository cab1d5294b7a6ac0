#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// The mounted volumes that hold files, each by its mount point: "/" first, then the others
// in order ("/boot", "/home", "/media/me/STICK"). Memory and kernel file systems (proc,
// tmpfs, cgroup, ...), snap images and what is mounted under /dev, /proc, /sys and /run
// (but /run/media, where sticks go on some desktops) are left out.
QStringList MountedVolumes();
// The list MountedVolumes() gave last (read once if it never ran): asking each volume anew
// on every folder change would stall the window on a share that does not answer.
QStringList KnownVolumes();

// The volume of `volumes` that holds `path` (absolute, clean): the longest mount point it lies
// in, whole names only ("/media/a" does not hold "/media/ab"); "/" when none does.
QString VolumeOf(const QString& path, const QStringList& volumes);

}  // namespace corvane
