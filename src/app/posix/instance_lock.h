#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace vemu {

// The folder that holds the program's locks for one user, in a place that
// only that user can create: the runtime directory, or else a folder "vemu"
// in the user's cache directory. Never a shared folder such as /tmp, where
// another user could plant the folder first and so switch the check off.
struct LockFolder {
  std::string path;  // empty when there is no such place
  // Whether the folder's parent (the cache directory) may be created too
  // when it is missing; a runtime directory is never created.
  bool make_parent = false;
  // The folder "vemu" in the cache directory (its parent made when missing),
  // used when `path` cannot hold the locks: a runtime directory that is a
  // file, read-only, another user's, open to others or /proc. Empty when
  // unknown, or when it is `path` already.
  std::string fallback = {};
};

// The lock folder from the values of XDG_RUNTIME_DIR, XDG_CACHE_HOME and the
// home directory, each nullptr when unset: the runtime directory when it is
// an absolute path, else "vemu" in the cache directory when that is one, else
// "vemu" in ".cache" of the home directory.
LockFolder instance_lock_folder(const char* runtime_dir, const char* cache_home, const char* home);
// The same from this process's environment, with the home directory from the
// password database when HOME is unset or empty.
LockFolder instance_lock_folder_of(uid_t uid);

// The first of the folder's places that can hold the locks, made (private)
// when it is missing and may be made; empty when none can. Why the last one
// could not goes to `why`.
std::string usable_lock_folder(const LockFolder& folder, uid_t uid, std::string& why);

// What XDG_RUNTIME_DIR Qt is to be handed, given its value (nullptr when
// unset) and a private folder of the user's in use for the locks (empty when
// none). Qt makes a relative value as a folder in the working folder, and
// warns at every start when it is unset: either is replaced by the lock
// folder, or unset when there is none. Nothing when the value is an absolute
// path, which stays as it is (a Wayland display may live in it).
std::optional<std::string> runtime_folder_for_qt(const char* runtime_dir,
                                                 const std::string& lock_folder);

// "Is another instance of mine running?" answered with advisory locks in the
// lock folder, held for as long as this object (normally the whole process)
// lives. The kernel drops them when the process ends in any way, SIGKILL
// included, so an instance that was killed never blocks the next start. A
// lock belongs to the open file, not to the process, so two locks in one
// process exclude each other as two processes would.
//
// Every open settings dialog counts as an instance, as every saver does: a
// saver holds "vemu.lock" alone, and starts only when it can also lock
// "vemu-dialog.lock" alone for a moment; each dialog holds a shared lock on
// "vemu-dialog.lock". So a saver never starts while any dialog is open, a
// dialog opened over a running saver still counts once that saver has ended,
// and dialogs never keep each other from opening (a configuration start
// never checks).
//
// The idle watcher (vemu --when-idle) is one per user too, with a lock of its
// own beside those, "vemu-when-idle.lock", held alone: it counts as no saver
// and no dialog, since it starts savers itself.
//
// The folder must be a real directory (not a symbolic link) owned by `uid`
// with no access for anyone else; a missing one is created so. The lock
// files are opened read-only (a lock needs no more, so an existing lock file
// on a read-only file system still serves) and without following symbolic
// links.
class InstanceLock {
 public:
  enum class Role { saver, dialog, watcher };
  enum class State {
    acquired,     // no other instance excludes this one; it holds its lock now
    held,         // another saver, or a dialog, is running (a saver's answer);
                  // another watcher (a watcher's)
    unavailable,  // could not be checked; reason() says why
  };

  InstanceLock(const LockFolder& folder, uid_t uid, Role role = Role::saver);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  State state() const { return m_state; }
  // One line naming the path, for State::unavailable.
  const std::string& reason() const { return m_reason; }
  // The folder the locks are in, when the state is not unavailable.
  const std::string& folder() const { return m_folder; }

 private:
  State m_state = State::unavailable;
  std::string m_reason;
  std::string m_folder;
  int m_fd = -1;
};

}  // namespace vemu
