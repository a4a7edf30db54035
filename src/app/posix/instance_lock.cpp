#include "app/posix/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "system/posix/home_folder.h"

namespace vemu {

namespace {

constexpr const char* kLockName = "vemu.lock";

std::string describe(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

}  // namespace

LockFolder instance_lock_folder(const char* runtime_dir, const char* cache_home, const char* home) {
  // A value that is empty or relative would put the lock wherever the
  // program happens to be started, so it is passed over.
  const auto absolute = [](const char* path) { return path != nullptr && path[0] == '/'; };
  if (absolute(runtime_dir)) return {runtime_dir, false};
  if (absolute(cache_home)) return {std::string(cache_home) + "/vemu", true};
  if (absolute(home)) return {std::string(home) + "/.cache/vemu", true};
  return {};
}

LockFolder instance_lock_folder_of(uid_t uid) {
  const std::string home = home_folder(uid);
  return instance_lock_folder(std::getenv("XDG_RUNTIME_DIR"), std::getenv("XDG_CACHE_HOME"),
                              home.empty() ? nullptr : home.c_str());
}

InstanceLock::InstanceLock(const LockFolder& folder, uid_t uid) {
  const std::string& dir = folder.path;
  if (dir.empty()) {
    m_reason = "no folder for the lock: XDG_RUNTIME_DIR and the home directory are both unknown";
    return;
  }
  // A missing folder is made private from the start; the checks below
  // decide whether a folder that was already there can be trusted. The cache
  // directory above it is made as the user's own too, but nothing further up.
  int made = ::mkdir(dir.c_str(), 0700);
  if (made != 0 && errno == ENOENT && folder.make_parent) {
    const std::string parent = dir.substr(0, dir.find_last_of('/'));
    if (::mkdir(parent.c_str(), 0700) == 0 || errno == EEXIST) made = ::mkdir(dir.c_str(), 0700);
  }
  if (made != 0 && errno != EEXIST) {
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
  if (info.st_uid != uid || (info.st_mode & 077) != 0) {
    m_reason = "not using " + dir + ": it must belong to this user and be closed to others";
    ::close(dir_fd);
    return;
  }

  const std::string path = dir + "/" + kLockName;
  m_fd = ::openat(dir_fd, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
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
