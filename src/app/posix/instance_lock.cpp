#include "app/posix/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "system/posix/fd.h"
#include "system/posix/home_folder.h"

namespace vemu {

namespace {

constexpr const char* kSaverLockName = "vemu.lock";
constexpr const char* kDialogLockName = "vemu-dialog.lock";
constexpr const char* kWatcherLockName = "vemu-when-idle.lock";

std::string describe(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

// The folder at `dir`, made private when it is missing (with its parent when
// `make_parent`), opened if it is a real directory of `uid` closed to
// everyone else; -1 with `why` set otherwise.
int open_private_folder(const std::string& dir, bool make_parent, uid_t uid, std::string& why) {
  // A missing folder is made private from the start; the checks below
  // decide whether a folder that was already there can be trusted. The cache
  // directory above it is made as the user's own too, but nothing further up.
  int made = ::mkdir(dir.c_str(), 0700);
  if (made != 0 && errno == ENOENT && make_parent) {
    const std::string parent = dir.substr(0, dir.find_last_of('/'));
    if (::mkdir(parent.c_str(), 0700) == 0 || errno == EEXIST) made = ::mkdir(dir.c_str(), 0700);
  }
  if (made != 0 && errno != EEXIST && errno != EROFS) {
    why = describe("cannot create", dir, errno);
    return -1;
  }
  Fd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir_fd.get() < 0) {
    why = describe("cannot open", dir, errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(dir_fd.get(), &info) != 0) {
    why = describe("cannot inspect", dir, errno);
    return -1;
  }
  if (info.st_uid != uid || (info.st_mode & 077) != 0) {
    why = "not using " + dir + ": it must belong to this user and be closed to others";
    return -1;
  }
  return dir_fd.release();
}

// The lock file `name` in the folder, made when missing; -1 with `why` set
// when it cannot be had or is not a plain file of `uid`.
int open_lock_file(int dir_fd, const std::string& dir, const char* name, uid_t uid,
                   std::string& why) {
  const std::string path = dir + "/" + name;
  Fd fd(::openat(dir_fd, name, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
  if (fd.get() < 0) {
    why = describe("cannot open", path, errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != uid) {
    why = "not using " + path + ": it is not a file of this user";
    return -1;
  }
  return fd.release();
}

bool try_lock(int fd, int how) {
  int result = 0;
  do {
    result = ::flock(fd, how | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

LockFolder instance_lock_folder(const char* runtime_dir, const char* cache_home, const char* home) {
  // A value that is empty or relative would put the lock wherever the
  // program happens to be started, so it is passed over.
  const auto absolute = [](const char* path) { return path != nullptr && path[0] == '/'; };
  std::string cache;
  if (absolute(cache_home)) {
    cache = std::string(cache_home) + "/vemu";
  } else if (absolute(home)) {
    cache = std::string(home) + "/.cache/vemu";
  }
  if (absolute(runtime_dir)) return {runtime_dir, false, cache};
  if (!cache.empty()) return {cache, true, {}};
  return {};
}

LockFolder instance_lock_folder_of(uid_t uid) {
  const std::string home = home_folder(uid);
  return instance_lock_folder(std::getenv("XDG_RUNTIME_DIR"), std::getenv("XDG_CACHE_HOME"),
                              home.empty() ? nullptr : home.c_str());
}

std::string usable_lock_folder(const LockFolder& folder, uid_t uid, std::string& why) {
  if (folder.path.empty()) {
    why = "no folder for the lock: XDG_RUNTIME_DIR and the home directory are both unknown";
    return {};
  }
  for (const auto& [dir, make_parent] :
       {std::pair{folder.path, folder.make_parent}, std::pair{folder.fallback, true}}) {
    if (dir.empty()) continue;
    const Fd dir_fd(open_private_folder(dir, make_parent, uid, why));
    if (dir_fd.get() >= 0) return dir;
  }
  return {};
}

std::optional<std::string> runtime_folder_for_qt(const char* runtime_dir,
                                                 const std::string& lock_folder) {
  if (runtime_dir != nullptr && runtime_dir[0] == '/') return std::nullopt;
  if (runtime_dir == nullptr && lock_folder.empty()) return std::nullopt;
  return lock_folder;
}

InstanceLock::InstanceLock(const LockFolder& folder, uid_t uid, Role role) {
  if (folder.path.empty()) {
    m_reason = "no folder for the lock: XDG_RUNTIME_DIR and the home directory are both unknown";
    return;
  }
  // The runtime directory, or the cache folder when the runtime directory
  // cannot hold the lock files.
  for (const auto& [dir, make_parent] :
       {std::pair{folder.path, folder.make_parent}, std::pair{folder.fallback, true}}) {
    if (dir.empty()) continue;
    std::string why;
    const Fd dir_fd(open_private_folder(dir, make_parent, uid, why));
    if (role == Role::watcher) {
      Fd watcher_fd;
      if (dir_fd.get() >= 0)
        watcher_fd.reset(open_lock_file(dir_fd.get(), dir, kWatcherLockName, uid, why));
      if (watcher_fd.get() < 0) {
        m_reason = m_reason.empty() ? why : m_reason + "; " + why;
        continue;
      }
      m_reason.clear();
      m_folder = dir;
      if (try_lock(watcher_fd.get(), LOCK_EX)) {
        m_state = State::acquired;
        m_fd = watcher_fd.release();
      } else if (errno == EWOULDBLOCK) {
        m_state = State::held;
      } else {
        m_reason = describe("cannot lock", dir + "/" + kWatcherLockName, errno);
      }
      return;
    }
    Fd saver_fd, dialog_fd;
    if (dir_fd.get() >= 0) {
      if (role == Role::saver)
        saver_fd.reset(open_lock_file(dir_fd.get(), dir, kSaverLockName, uid, why));
      if (role == Role::dialog || saver_fd.get() >= 0) {
        dialog_fd.reset(open_lock_file(dir_fd.get(), dir, kDialogLockName, uid, why));
      }
    }
    if (dialog_fd.get() < 0) {
      // The first place's reason counts; the fallback's is added.
      m_reason = m_reason.empty() ? why : m_reason + "; " + why;
      continue;
    }
    m_reason.clear();
    m_folder = dir;
    const std::string dialog_path = dir + "/" + kDialogLockName;
    if (role == Role::dialog) {
      // A saver that starts locks the dialogs' file alone for a moment to
      // see that none is open; meeting that moment, try again.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      while (!try_lock(dialog_fd.get(), LOCK_SH)) {
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= give_up) {
          m_reason = describe("cannot lock", dialog_path, errno);
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      m_state = State::acquired;
      m_fd = dialog_fd.release();
      return;
    }
    const std::string saver_path = dir + "/" + kSaverLockName;
    if (!try_lock(saver_fd.get(), LOCK_EX)) {
      if (errno == EWOULDBLOCK) {
        m_state = State::held;
      } else {
        m_reason = describe("cannot lock", saver_path, errno);
      }
      return;
    }
    if (!try_lock(dialog_fd.get(), LOCK_EX)) {
      if (errno == EWOULDBLOCK) {
        m_state = State::held;
      } else {
        m_reason = describe("cannot lock", dialog_path, errno);
      }
      return;
    }
    // No dialog is open; one that opens from now on may run beside this
    // saver, and keeps the next saver from starting.
    m_state = State::acquired;
    m_fd = saver_fd.release();
    return;
  }
}

InstanceLock::~InstanceLock() {
  if (m_fd >= 0) ::close(m_fd);
}

}  // namespace vemu
