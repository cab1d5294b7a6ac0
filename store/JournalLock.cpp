#include "store/JournalLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace corvane::store {
namespace {

constexpr off_t kChangeByte = 0;
constexpr off_t kRunByte = 1;

struct flock OneByte(short type, off_t byte) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  return lock;
}

// One byte's lock of `type`; false when it is not to be had (or `fd` has no lock file).
bool Lock(int fd, short type, off_t byte, bool wait) {
  if (fd < 0)
    return false;
  struct flock lock = OneByte(type, byte);
  int result;
  do
    result = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
  while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

JournalLock::JournalLock(const std::string& journalPath) : path_(journalPath + ".lock") {
  Reopen();
}

void JournalLock::Reopen() {
  fd_ =
      platform::Descriptor(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
}

JournalLock::Change JournalLock::HoldChange() {
  struct stat held {
  }, named{};
  if (!runHeld_ &&
      (fd_.Get() < 0 || ::fstat(fd_.Get(), &held) != 0 || ::stat(path_.c_str(), &named) != 0 ||
       held.st_dev != named.st_dev || held.st_ino != named.st_ino))
    Reopen();
  return Change(fd_.Get());
}

JournalLock::Change::Change(int fd) : fd_(Lock(fd, F_WRLCK, kChangeByte, true) ? fd : -1) {}

JournalLock::Change::~Change() {
  Lock(fd_, F_UNLCK, kChangeByte, false);
}

void JournalLock::HoldRun() {
  runHeld_ = Lock(fd_.Get(), F_RDLCK, kRunByte, true);
}

void JournalLock::ReleaseRun() {
  Lock(fd_.Get(), F_UNLCK, kRunByte, false);
  runHeld_ = false;
}

bool JournalLock::OtherRunOpen() const {
  if (fd_.Get() < 0)
    return false;
  struct flock probe = OneByte(F_WRLCK, kRunByte);
  // Only locks of other open file descriptions are reported: this copy's own run is not.
  return ::fcntl(fd_.Get(), F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

}  // namespace corvane::store
