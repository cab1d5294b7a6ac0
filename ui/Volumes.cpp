/*
 * Filters the system's mount list down to places with files and matches paths against it.
 * MountedVolumes() reads the system anew and stores its result in a static list; KnownVolumes()
 * serves that list. VolumeOf() works on text alone, using the same prefix test as the filter.
 */
#include "ui/Volumes.h"

#include <QSet>
#include <QStorageInfo>
#include <algorithm>

namespace corvane {
namespace {

bool Holds(const QString& mount, const QString& path) {
  if (mount == QLatin1String("/"))
    return path.startsWith(u'/');
  // A longer path that starts with mount has a character at mount.size(), so the index is in
  // range. With "/media/a" and "/media/ab", index 8 is 'b', not a slash, and the answer is false.
  return path == mount || (path.startsWith(mount) && path.at(mount.size()) == u'/');
}

bool HoldsFiles(const QStorageInfo& volume) {
  static const QSet<QByteArray> kPseudo = {"autofs",     "binfmt_misc",
                                           "bpf",        "cgroup",
                                           "cgroup2",    "configfs",
                                           "debugfs",    "devpts",
                                           "devtmpfs",   "efivarfs",
                                           "fusectl",    "hugetlbfs",
                                           "mqueue",     "nsfs",
                                           "overlay",    "proc",
                                           "pstore",     "ramfs",
                                           "rpc_pipefs", "securityfs",
                                           "selinuxfs",  "squashfs",
                                           "sysfs",      "tmpfs",
                                           "tracefs",    "fuse.gvfsd-fuse",
                                           "fuse.portal"};
  if (!volume.isValid() || !volume.isReady() || kPseudo.contains(volume.fileSystemType()))
    return false;
  const QString root = volume.rootPath();
  for (const char* system : {"/dev", "/proc", "/sys", "/run"}) {
    // The first match decides: "/run/media/me/STICK" stays, "/run/user/1000" goes.
    if (Holds(QString::fromLatin1(system), root))
      return Holds(QStringLiteral("/run/media"), root);
  }
  return true;
}

QStringList& Known() {
  static QStringList known;
  return known;
}

}  // namespace

QStringList MountedVolumes() {
  QStringList volumes;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (HoldsFiles(volume) && !volumes.contains(volume.rootPath()))
      volumes.append(volume.rootPath());
  }
  // Taken out first, or the prepend below would list the root twice.
  volumes.removeAll(QStringLiteral("/"));
  std::sort(volumes.begin(), volumes.end());
  volumes.prepend(QStringLiteral("/"));  // always there, whatever the root's file system
  Known() = volumes;
  return volumes;
}

QStringList KnownVolumes() {
  // MountedVolumes() stores at least "/", so an empty list means it has not run yet.
  return Known().isEmpty() ? MountedVolumes() : Known();
}

QString VolumeOf(const QString& path, const QStringList& volumes) {
  QString best = QStringLiteral("/");
  for (const QString& mount : volumes) {
    // Comparing lengths makes the order of volumes irrelevant: for "/home/me/data/x",
    // "/home/me/data" (13) beats "/home" (5) either way round.
    if (mount.size() > best.size() && Holds(mount, path))
      best = mount;
  }
  return best;
}

}  // namespace corvane
