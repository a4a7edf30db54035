#include "app/posix/instance_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace vemu {
namespace {

namespace fs = std::filesystem;
using State = InstanceLock::State;

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the six X in place, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vemu-lock-test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_root = pattern;
    m_dir = (m_root / "runtime").string();
  }
  void TearDown() override { fs::remove_all(m_root); }

  fs::path m_root;
  std::string m_dir;  // not there yet: the lock makes it
  // Passing m_uid + 1 in place of this value makes the test's own folders look like another
  // user's, with no need for a second account.
  const uid_t m_uid = ::getuid();
};

TEST(InstanceLockFolderTest, RuntimeDirectoryOrTheUsersOwnCacheNeverASharedFolder) {
  struct Case {
    const char* runtime_dir;
    const char* cache_home;
    const char* home;
    std::string path;
    // True for the cache folder, whose parent ".cache" may be missing too; false for a runtime
    // directory, whose parent is never to be made.
    bool make_parent;
    // Empty when there is nothing to fall back to, as when the cache folder is already the first
    // choice.
    std::string fallback;
  };
  const Case cases[] = {
      // The cache folder stands by for a runtime directory that cannot be
      // used.
      {"/run/user/1000", "/home/u/.cache", "/home/u", "/run/user/1000", false,
       "/home/u/.cache/vemu"},
      {"/run/user/1000", nullptr, "/home/u", "/run/user/1000", false, "/home/u/.cache/vemu"},
      {"/run/user/1000", nullptr, nullptr, "/run/user/1000", false, ""},
      {nullptr, "/home/u/.cache", "/home/u", "/home/u/.cache/vemu", true, ""},
      {nullptr, nullptr, "/home/u", "/home/u/.cache/vemu", true, ""},
      // An empty or relative value would put the lock wherever the program
      // happens to be started, so it is passed over.
      {"", "", "/home/u", "/home/u/.cache/vemu", true, ""},
      {"run/user/1000", "cache", "/home/u", "/home/u/.cache/vemu", true, ""},
      // No place of the user's own: no lock at all, rather than a shared one.
      {nullptr, nullptr, nullptr, "", false, ""},
      {"", "", "home/u", "", false, ""},
  };
  for (const Case& c : cases) {
    const LockFolder folder = instance_lock_folder(c.runtime_dir, c.cache_home, c.home);
    EXPECT_EQ(folder.path, c.path)
        << (c.runtime_dir ? c.runtime_dir : "(unset)") << " "
        << (c.cache_home ? c.cache_home : "(unset)") << " " << (c.home ? c.home : "(unset)");
    EXPECT_EQ(folder.make_parent, c.make_parent) << c.path;
    EXPECT_EQ(folder.fallback, c.fallback) << c.path;
    // rfind with position 0 can match only at the very start, so npos means that the path does not
    // begin with "/tmp".
    EXPECT_EQ(folder.path.rfind("/tmp", 0), std::string::npos) << folder.path;
  }
}

TEST(InstanceLockFolderTest, HomeFromThePasswordDatabaseWhenHomeIsUnsetOrEmpty) {
  const uid_t uid = ::getuid();
  const struct passwd* entry = ::getpwuid(uid);
  ASSERT_NE(entry, nullptr);
  // Copied into a string at once: getpwuid may return static storage that a later password lookup,
  // such as one for the folder below, overwrites.
  const std::string expected = std::string(entry->pw_dir) + "/.cache/vemu";
  const char* saved_home = std::getenv("HOME");
  // The value is copied before the environment changes, because setenv and unsetenv may invalidate
  // what getenv returned. After that saved_home serves only to tell "set" from "unset".
  const std::string home_value = saved_home ? saved_home : "";
  ::unsetenv("XDG_RUNTIME_DIR");
  ::unsetenv("XDG_CACHE_HOME");
  // The cast gives both list elements the type const char*; a bare nullptr beside "" would leave
  // the list's type undeducible.
  for (const char* home : {static_cast<const char*>(nullptr), ""}) {
    if (home == nullptr) {
      ::unsetenv("HOME");
    } else {
      ::setenv("HOME", home, 1);
    }
    EXPECT_EQ(instance_lock_folder_of(uid).path, expected);
  }
  if (saved_home) ::setenv("HOME", home_value.c_str(), 1);
}

TEST_F(InstanceLockTest, SecondLockIsRefusedUntilTheFirstIsGone) {
  {
    InstanceLock first({m_dir}, m_uid);
    ASSERT_EQ(first.state(), State::acquired) << first.reason();
    InstanceLock second({m_dir}, m_uid);
    // Both locks live in one process, so the lock must conflict between two objects there. POSIX
    // record locks belong to the process and would let the second one in.
    EXPECT_EQ(second.state(), State::held);
  }
  InstanceLock third({m_dir}, m_uid);
  EXPECT_EQ(third.state(), State::acquired) << third.reason();
}

// Every open dialog counts as an instance: no saver starts while any is
// open, whichever opened first or closed first, and a dialog opened over a
// running saver still counts once that saver is gone. Dialogs never keep
// each other out.
TEST_F(InstanceLockTest, EveryOpenDialogKeepsSaversOut) {
  using Role = InstanceLock::Role;
  // The lock is a temporary that is gone when the call returns, so asking for the state never
  // leaves a saver lock behind to disturb the next check.
  const auto saver_state = [&] { return InstanceLock({m_dir}, m_uid).state(); };
  {
    // Held by pointer so that it can be released while the second dialog is still open.
    // make_unique cannot forward a braced list, hence the spelled-out LockFolder.
    auto first = std::make_unique<InstanceLock>(LockFolder{m_dir}, m_uid, Role::dialog);
    ASSERT_EQ(first->state(), State::acquired) << first->reason();
    EXPECT_EQ(saver_state(), State::held);
    InstanceLock second({m_dir}, m_uid, Role::dialog);
    ASSERT_EQ(second.state(), State::acquired) << second.reason();
    first.reset();
    EXPECT_EQ(saver_state(), State::held) << "the second dialog no longer counts";
  }
  EXPECT_EQ(saver_state(), State::acquired);

  auto saver = std::make_unique<InstanceLock>(LockFolder{m_dir}, m_uid);
  ASSERT_EQ(saver->state(), State::acquired) << saver->reason();
  // A dialog is let in although the saver holds its lock; only the opposite order, a saver
  // starting while a dialog is open, is refused.
  InstanceLock dialog({m_dir}, m_uid, Role::dialog);
  ASSERT_EQ(dialog.state(), State::acquired) << dialog.reason();
  EXPECT_EQ(saver_state(), State::held);
  saver.reset();
  EXPECT_EQ(saver_state(), State::held) << "a saver started over the dialog";
}

// One watcher per user, and it keeps neither savers nor dialogs out, since it
// starts savers itself; they keep no watcher out either.
TEST_F(InstanceLockTest, OneWatcherBesideAnySaverOrDialog) {
  using Role = InstanceLock::Role;
  auto watcher = std::make_unique<InstanceLock>(LockFolder{m_dir}, m_uid, Role::watcher);
  ASSERT_EQ(watcher->state(), State::acquired) << watcher->reason();
  EXPECT_EQ(watcher->folder(), m_dir);
  EXPECT_EQ(InstanceLock({m_dir}, m_uid, Role::watcher).state(), State::held);
  {
    InstanceLock saver({m_dir}, m_uid);
    EXPECT_EQ(saver.state(), State::acquired) << saver.reason();
  }
  {
    InstanceLock dialog({m_dir}, m_uid, Role::dialog);
    EXPECT_EQ(dialog.state(), State::acquired) << dialog.reason();
    watcher.reset();
    EXPECT_EQ(InstanceLock({m_dir}, m_uid, Role::watcher).state(), State::acquired);
  }
}

// A runtime directory that cannot hold the lock (a file, open to others,
// another user's, /proc) gives way to the cache folder, where savers still
// keep each other out.
TEST_F(InstanceLockTest, UnusableRuntimeDirectoryFallsBackToTheCacheFolder) {
  const std::string cache = (m_root / "home" / ".cache" / "vemu").string();
  fs::create_directory(m_root / "home");
  const std::string open_to_all = (m_root / "open").string();
  fs::create_directory(open_to_all);
  // Set explicitly because the umask normally strips bits from a newly created directory, and the
  // case needs the folder really open to all.
  fs::permissions(open_to_all, fs::perms::all);
  const std::string file = (m_root / "file").string();
  std::ofstream(file) << "x";
  const std::string private_dir = (m_root / "private").string();
  fs::create_directory(private_dir);
  fs::permissions(private_dir, fs::perms::owner_all);
  struct Case {
    const char* name;
    std::string runtime;
    uid_t uid;
  };
  for (const Case& c :
       {Case{"a file", file, m_uid}, Case{"open to all", open_to_all, m_uid},
        Case{"proc", "/proc", m_uid}, Case{"another user's", private_dir, m_uid + 1}}) {
    SCOPED_TRACE(c.name);
    // Each round starts without the cache folder, so the lock has to make it again and no lock
    // file from the round before plays a part.
    fs::remove_all(cache);
    // The false concerns the runtime path only. In the first round just "home" exists, so
    // acquiring the lock shows that the fallback gets its ".cache" parent made all the same.
    const LockFolder folder{c.runtime, false, cache};
    InstanceLock first(folder, c.uid);
    if (c.uid != m_uid) {
      // (The cache folder is this user's, so it is refused too.)
      EXPECT_EQ(first.state(), State::unavailable);
      // The reason must name the runtime directory, the first choice, even though the fallback
      // failed as well.
      EXPECT_NE(first.reason().find(c.runtime), std::string::npos) << first.reason();
      continue;
    }
    ASSERT_EQ(first.state(), State::acquired) << first.reason();
    EXPECT_EQ(first.folder(), cache);
    // Here and on the next line "first" is still alive: a second saver is refused in the fallback
    // folder, a dialog is admitted.
    EXPECT_EQ(InstanceLock(folder, c.uid).state(), State::held) << "two savers would run";
    EXPECT_EQ(InstanceLock(folder, c.uid, InstanceLock::Role::dialog).state(), State::acquired);
    std::string why;
    EXPECT_EQ(usable_lock_folder(folder, c.uid, why), cache) << why;
  }
  // The unusable folder is left as it was found: its permissions are not tightened to make it fit.
  EXPECT_EQ(fs::status(open_to_all).permissions(), fs::perms::all);
  EXPECT_TRUE(fs::is_empty(open_to_all)) << "a lock was put into a folder open to all";
}

TEST_F(InstanceLockTest, MissingFolderIsCreatedPrivate) {
  InstanceLock lock({m_dir}, m_uid);
  ASSERT_EQ(lock.state(), State::acquired) << lock.reason();
  struct stat info {};
  // lstat reports a symbolic link as a link, so the type checks below cannot be satisfied by
  // whatever a link points to.
  ASSERT_EQ(::lstat(m_dir.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::lstat((m_dir + "/vemu.lock").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // Only the bits for group and others have to be clear; the owner's bits on the file are left
  // open, unlike the exact 0700 of the folder.
  EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(InstanceLockTest, KilledHolderDoesNotBlockTheNextStart) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child reports 'a' once it has the lock, and the parent waits for that byte, so the
    // parent's own attempt cannot come first.
    InstanceLock lock({m_dir}, m_uid);
    const char state = lock.state() == State::acquired ? 'a' : 'x';
    (void)!::write(ready[1], &state, 1);
    // The child must never return into the test runner. pause() returns after a handled signal,
    // hence the loop, and the lock stays held until the kill.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char state = 0;
  // The parent has closed its write end by now, so a child that dies early makes this read return
  // 0 instead of blocking for good.
  ASSERT_EQ(::read(ready[0], &state, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(state, 'a');

  {
    InstanceLock while_alive({m_dir}, m_uid);
    EXPECT_EQ(while_alive.state(), State::held);
  }
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  // kill() returns before the child is gone. Waiting for it makes sure that its descriptors are
  // closed, and the lock with them, before the next attempt.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  InstanceLock after({m_dir}, m_uid);
  EXPECT_EQ(after.state(), State::acquired) << after.reason();
}

TEST_F(InstanceLockTest, SymbolicLinkAsLockFileIsNotFollowed) {
  fs::create_directory(m_dir);
  // The folder itself is made acceptable, so that the refusal can come only from the link inside
  // it.
  fs::permissions(m_dir, fs::perms::owner_all);
  const fs::path target = m_root / "victim";
  // The target does not exist, so opening the link with creation allowed would make "victim",
  // which the last check would notice.
  fs::create_symlink(target, fs::path(m_dir) / "vemu.lock");

  InstanceLock lock({m_dir}, m_uid);
  EXPECT_EQ(lock.state(), State::unavailable);
  EXPECT_NE(lock.reason().find("vemu.lock"), std::string::npos) << lock.reason();
  EXPECT_FALSE(fs::exists(target)) << "the link was followed";
}

TEST_F(InstanceLockTest, UntrustworthyFolderIsRefused) {
  // A symbolic link in place of the folder.
  fs::create_directory(m_root / "elsewhere");
  // The link's target is private and would pass on its own, which leaves the link as the only
  // ground for refusal.
  fs::permissions(m_root / "elsewhere", fs::perms::owner_all);
  fs::create_directory_symlink(m_root / "elsewhere", m_dir);
  {
    InstanceLock lock({m_dir}, m_uid);
    EXPECT_EQ(lock.state(), State::unavailable);
    EXPECT_FALSE(fs::exists(m_root / "elsewhere" / "vemu.lock"));
  }
  fs::remove(m_dir);

  // A folder others may enter.
  fs::create_directory(m_dir);
  fs::permissions(m_dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  {
    InstanceLock lock({m_dir}, m_uid);
    EXPECT_EQ(lock.state(), State::unavailable);
    EXPECT_NE(lock.reason().find(m_dir), std::string::npos) << lock.reason();
  }

  // A private folder of another user (as seen by this one).
  fs::permissions(m_dir, fs::perms::owner_all);
  {
    InstanceLock lock({m_dir}, m_uid + 1);
    EXPECT_EQ(lock.state(), State::unavailable);
  }

  // A regular file where the folder should be.
  fs::remove(m_dir);
  { std::ofstream(m_dir) << "x"; }
  {
    InstanceLock lock({m_dir}, m_uid);
    EXPECT_EQ(lock.state(), State::unavailable);
  }
}

TEST_F(InstanceLockTest, MissingCacheDirectoryIsMadeButNothingAboveIt) {
  // The cache directory of a fresh home is made, private, with the folder.
  const fs::path cache = m_root / "home" / ".cache";
  fs::create_directory(m_root / "home");
  {
    // With true as the second value both missing levels, ".cache" and "vemu", are made below the
    // existing home.
    InstanceLock lock({(cache / "vemu").string(), true}, m_uid);
    EXPECT_EQ(lock.state(), State::acquired) << lock.reason();
  }
  struct stat info {};
  ASSERT_EQ(::lstat(cache.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::lstat((cache / "vemu").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A missing home is not made, nor is a missing runtime directory's parent.
  const fs::path gone = m_root / "gone" / ".cache" / "vemu";
  // Here "gone" is missing as well, one level more than may be made. The attempt has to fail
  // without leaving part of the path behind.
  InstanceLock homeless({gone.string(), true}, m_uid);
  EXPECT_EQ(homeless.state(), State::unavailable);
  EXPECT_FALSE(fs::exists(m_root / "gone"));
  InstanceLock runtime({(m_root / "run" / "user").string(), false}, m_uid);
  EXPECT_EQ(runtime.state(), State::unavailable);
  EXPECT_FALSE(fs::exists(m_root / "run"));
}

TEST_F(InstanceLockTest, NoFolderMeansUnavailableWithAReason) {
  InstanceLock lock(LockFolder{}, m_uid);
  EXPECT_EQ(lock.state(), State::unavailable);
  EXPECT_FALSE(lock.reason().empty());
}

TEST_F(InstanceLockTest, FolderThatCannotBeMadeIsReported) {
  { std::ofstream(m_root / "file") << "x"; }
  // A path component that is a regular file makes mkdir fail for every user, root included, so the
  // test does not depend on permissions.
  InstanceLock lock({(m_root / "file" / "runtime").string()}, m_uid);
  EXPECT_EQ(lock.state(), State::unavailable);
  EXPECT_FALSE(lock.reason().empty());
}

}  // namespace
}  // namespace vemu
