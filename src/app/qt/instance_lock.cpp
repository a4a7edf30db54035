/*
 * Picks a folder for the user, checks it, and tries once, without waiting, for an exclusive flock
 * on a file inside it. The constructor does all the work. The state starts as unavailable, so an
 * early return only has to fill in the reason, and the descriptor stays open only when the lock
 * was acquired. The destructor closes that descriptor, which lets the lock go.
 */
#include "app/qt/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace vemu {

namespace {

constexpr const char* kLockName = "vemu.lock";

std::string describe(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

}  // namespace

std::string instance_lock_dir(const char* runtime_dir, uid_t uid) {
  if (runtime_dir != nullptr && runtime_dir[0] == '/') return runtime_dir;
  return "/tmp/vemu-" + std::to_string(uid);
}

InstanceLock::InstanceLock(const std::string& dir, uid_t uid) {
  // A missing fallback folder is made private from the start; the checks
  // below decide whether a folder that was already there can be trusted.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    m_reason = describe("cannot create", dir, errno);
    return;
  }
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd < 0) {
    m_reason = describe("cannot open", dir, errno);
    return;
  }
  struct stat info {};
  if (::fstat(dir_fd, &info) != 0) {
    m_reason = describe("cannot inspect", dir, errno);
    ::close(dir_fd);
    return;
  }
  // 077 covers the group and other bits: mode 0700 leaves 0 and passes, 0750 leaves 050 and is
  // turned down.
  if (info.st_uid != uid || (info.st_mode & 077) != 0) {
    m_reason = "not using " + dir + ": it must belong to this user and be closed to others";
    ::close(dir_fd);
    return;
  }

  const std::string path = dir + "/" + kLockName;
  // Opened relative to the checked descriptor, so a folder put at the same path after the checks
  // is not the one used.
  m_fd = ::openat(dir_fd, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  // Kept now because close may overwrite errno.
  const int open_error = errno;
  ::close(dir_fd);
  if (m_fd < 0) {
    m_reason = describe("cannot open", path, open_error);
    return;
  }
  if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != uid) {
    m_reason = "not using " + path + ": it is not a file of this user";
    ::close(m_fd);
    m_fd = -1;
    return;
  }

  int result = 0;
  do {
    result = ::flock(m_fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    m_state = State::acquired;
    return;
  }
  const int lock_error = errno;
  ::close(m_fd);
  m_fd = -1;
  // With LOCK_NB this error means another open file has the lock, which is an answer and not a
  // failure.
  if (lock_error == EWOULDBLOCK) {
    m_state = State::held;
  } else {
    m_reason = describe("cannot lock", path, lock_error);
  }
}

InstanceLock::~InstanceLock() {
  if (m_fd >= 0) ::close(m_fd);
}

}  // namespace vemu
