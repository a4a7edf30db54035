#pragma once

#include <sys/types.h>
#include <string>

namespace vemu {

// The folder that holds the saver's lock for this user: the runtime directory
// when XDG_RUNTIME_DIR names an absolute path, otherwise a folder
// "vemu-<uid>" in /tmp that only this user may enter. `runtime_dir` is the
// variable's value, or nullptr when it is unset.
std::string instance_lock_dir(const char* runtime_dir, uid_t uid);

// "Is another saver of mine running?" answered with an advisory lock on the
// file "vemu.lock" in `dir`, held for as long as this object (normally the
// whole saver process) lives. The kernel drops the lock when the process ends
// in any way, SIGKILL included, so a saver that was killed never blocks the
// next start. The lock belongs to the open file, not to the process, so two
// locks in one process exclude each other as two processes would.
//
// The folder must be a real directory (not a symbolic link) owned by `uid`
// with no access for anyone else; a fallback folder in /tmp is created so.
// The lock file is opened without following symbolic links.
class InstanceLock {
 public:
  enum class State {
    acquired,     // no other saver holds it; this one does now
    held,         // another saver holds it
    unavailable,  // could not be checked; reason() says why
  };

  InstanceLock(const std::string& dir, uid_t uid);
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
