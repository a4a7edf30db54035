#pragma once

#include <sys/types.h>
#include <string>

namespace vemu {

// The folder that holds the program's lock for one user, in a place that
// only that user can create: the runtime directory, or else a folder "vemu"
// in the user's cache directory. Never a shared folder such as /tmp, where
// another user could plant the folder first and so switch the check off.
struct LockFolder {
  std::string path;  // empty when there is no such place
  // Whether the folder's parent (the cache directory) may be created too
  // when it is missing; a runtime directory is never created.
  bool make_parent = false;
};

// The lock folder from the values of XDG_RUNTIME_DIR, XDG_CACHE_HOME and the
// home directory, each nullptr when unset: the runtime directory when it is
// an absolute path, else "vemu" in the cache directory when that is one, else
// "vemu" in ".cache" of the home directory.
LockFolder instance_lock_folder(const char* runtime_dir, const char* cache_home, const char* home);
// The same from this process's environment, with the home directory from the
// password database when HOME is unset or empty.
LockFolder instance_lock_folder_of(uid_t uid);

// "Is another instance of mine running?" answered with an advisory lock on the
// file "vemu.lock" in `dir`, held for as long as this object (normally the
// whole saver process) lives. The kernel drops the lock when the process ends
// in any way, SIGKILL included, so a saver that was killed never blocks the
// next start. The lock belongs to the open file, not to the process, so two
// locks in one process exclude each other as two processes would.
//
// The folder must be a real directory (not a symbolic link) owned by `uid`
// with no access for anyone else; a missing one is created so.
// The lock file is opened without following symbolic links.
class InstanceLock {
 public:
  enum class State {
    acquired,     // no other saver holds it; this one does now
    held,         // another saver holds it
    unavailable,  // could not be checked; reason() says why
  };

  InstanceLock(const LockFolder& folder, uid_t uid);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  State state() const { return m_state; }
  // One line naming the path, for State::unavailable.
  const std::string& reason() const { return m_reason; }

 private:
  State m_state = State::unavailable;
  std::string m_reason;
  int m_fd = -1;
};

}  // namespace vemu
