// The settings file on disk, each test in its own XDG_CONFIG_HOME. No
// QCoreApplication is created anywhere in this program: the store must work
// without one, as it does in the saver before any window exists.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "settings/posix/ini_store.h"
#include "settings/settings.h"
#include "support/setting_values.h"

namespace vemu {
namespace {

namespace fs = std::filesystem;
using test::values;

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Sets an environment variable for the life of the object, then puts back
// what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (m_old) {
      setenv(m_name, m_old->c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

class IniStoreTest : public testing::Test {
 protected:
  IniStoreTest()
      : m_root(make_root()),
        m_config_env("XDG_CONFIG_HOME", (m_root / "config").c_str()),
        m_home_env("HOME", (m_root / "home").c_str()) {}
  ~IniStoreTest() override { fs::remove_all(m_root); }

  static fs::path make_root() {
    std::string templ = (fs::temp_directory_path() / "vemu-ini-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return templ;
  }

  fs::path config() const { return m_root / "config"; }
  fs::path settings_file() const { return config() / "Kalodrin" / "Kalodrin.ini"; }

  fs::path m_root;
  ScopedEnv m_config_env;
  ScopedEnv m_home_env;
};

TEST_F(IniStoreTest, FileFollowsTheXdgRules) {
  EXPECT_EQ(IniStore().file_path(), settings_file().string());
  {
    ScopedEnv trailing("XDG_CONFIG_HOME", (config().string() + "/").c_str());
    EXPECT_EQ(IniStore().file_path(), settings_file().string());
  }
  // Unset, empty and relative values are all ignored in favour of ~/.config.
  const std::string home_file = (m_root / "home/.config/Kalodrin/Kalodrin.ini").string();
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    ScopedEnv xdg("XDG_CONFIG_HOME", value);
    EXPECT_EQ(IniStore().file_path(), home_file) << (value ? value : "(unset)");
  }
}

TEST_F(IniStoreTest, HomeFromThePasswordDatabaseWhenHomeIsUnusable) {
  ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  std::string home = entry->pw_dir;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  const std::string expected = (home == "/" ? "" : home) + "/.config/Kalodrin/Kalodrin.ini";
  // Unset, empty and relative: never "//.config" nor a folder relative to
  // wherever the program was started.
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    ScopedEnv unusable("HOME", value);
    EXPECT_EQ(IniStore().file_path(), expected) << (value ? value : "(unset)");
  }
  ScopedEnv root_home("HOME", "/");
  EXPECT_EQ(IniStore().file_path(), "/.config/Kalodrin/Kalodrin.ini");
}

TEST_F(IniStoreTest, PathBytesThatAreNoUtf8ReachTheDiskUnchanged) {
  const std::string config = (m_root / "conf\xff\xe9").string();
  ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());
  const std::string file = config + "/Kalodrin/Kalodrin.ini";
  write_bytes(file, "[Object]\nObject=150\n");
  IniStore store;
  EXPECT_EQ(store.file_path(), file);
  EXPECT_EQ(read_scene_params(store).obj_count, 150) << "the stored settings were not found";
  ASSERT_EQ(write_dialog_values(store, values(120, 5, 200)), "");
  EXPECT_EQ(read_bytes(file), "[Object]\nObject=120\nPer=5\n\n[Color]\nCo=200\n");
  EXPECT_EQ(names_in(m_root), std::set<std::string>{"conf\xff\xe9"})
      << "a folder with another name was made";
}

TEST_F(IniStoreTest, WriterRoundTripsThroughTheFile) {
  {
    IniStore store;
    EXPECT_EQ(write_dialog_values(store, values(120, 5, 200)), "");
  }
  // A new file holds the values in the writer's order.
  EXPECT_EQ(read_bytes(settings_file()), "[Object]\nObject=120\nPer=5\n\n[Color]\nCo=200\n");
  // The temporary file and the lock are gone: only the settings file is left.
  EXPECT_EQ(names_in(settings_file().parent_path()), std::set<std::string>{"Kalodrin.ini"});
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(settings_file()).permissions(), fs::perms(0666 & ~mask));

  IniStore again;
  const SceneParams p = read_scene_params(again);
  EXPECT_EQ(p.obj_count, 120);
  EXPECT_EQ(p.per_count, 5);
  EXPECT_EQ(p.co_level, 200);
  EXPECT_EQ(read_dialog_values(again, "."), values(120, 5, 200));
}

TEST_F(IniStoreTest, CommitReplacesTheFileAndKeepsForeignKeys) {
  write_bytes(settings_file(),
              "[Object]\nObject=60\n\n[Other]\nNote=kept by hand\n\n[Color]\nCo=70\n");
  fs::permissions(settings_file(), fs::perms(0600));
  struct stat before {};
  ASSERT_EQ(stat(settings_file().c_str(), &before), 0);

  IniStore store;
  ASSERT_EQ(write_dialog_values(store, values(120, 5, 200)), "");

  // A new file took the old one's place (written aside, then renamed), so a
  // reader never sees half a file.
  struct stat after {};
  ASSERT_EQ(stat(settings_file().c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0600u) << "a private file must stay private";
  IniStore again;
  EXPECT_EQ(again.get(kAppName, "Other", "Note", "0"), "kept by hand");
  EXPECT_EQ(again.get(kAppName, "Object", "Object", "0"), "120");
  EXPECT_EQ(again.get(kAppName, "Color", "Co", "0"), "200");
}

TEST_F(IniStoreTest, CommitWritesThroughASymbolicLink) {
  // Settings kept with other dotfiles and linked into place.
  write_bytes(m_root / "dotfiles/Kalodrin.ini", "[Color]\nCo=70\n");
  fs::create_directories(settings_file().parent_path());
  fs::create_symlink(m_root / "dotfiles/Kalodrin.ini", settings_file());

  IniStore store;
  ASSERT_EQ(write_dialog_values(store, values(120, 5, 200)), "");
  EXPECT_TRUE(fs::is_symlink(settings_file()));
  EXPECT_EQ(read_bytes(m_root / "dotfiles/Kalodrin.ini"),
            "[Color]\nCo=200\n\n[Object]\nObject=120\nPer=5\n");
  EXPECT_EQ(names_in(m_root / "dotfiles"), std::set<std::string>{"Kalodrin.ini"});
}

TEST_F(IniStoreTest, SetKeepsEveryOtherByteOfTheFile) {
  const std::string before =
      "; hand-kept\r\n\r\n[Mine]\r\nRaw=\xff\xfe\r\nlat1=caf\xe9\r\nval=a;b\r\n\r\n"
      "[Object]\r\nObject = 60  ; my favourite\r\n";
  write_bytes(settings_file(), before);
  IniStore store;
  ASSERT_EQ(write_dialog_values(store, values(120, 5, 200)), "");
  EXPECT_EQ(read_bytes(settings_file()),
            "; hand-kept\r\n\r\n[Mine]\r\nRaw=\xff\xfe\r\nlat1=caf\xe9\r\nval=a;b\r\n\r\n"
            "[Object]\r\nObject = 120 ; my favourite\r\nPer=5\r\n\r\n[Color]\r\nCo=200\r\n");
  EXPECT_EQ(IniStore().get(kAppName, "Mine", "Raw", "0"), "\xff\xfe");
}

TEST_F(IniStoreTest, ReadsHandEditedValues) {
  write_bytes(settings_file(),
              "; edited by hand\n[Object]\nObject = 49.6 \nPer=12abc\n[Color]\nCo=255\n");
  IniStore store;
  const SceneParams p = read_scene_params(store);
  EXPECT_EQ(p.obj_count, 100);
  EXPECT_EQ(p.per_count, 12);
  EXPECT_EQ(p.co_level, 255);
  EXPECT_EQ(read_dialog_values(store, "."), values(50, 10, 255));
}

TEST_F(IniStoreTest, GetGivesListsAsTextJoinedWithPlainCommas) {
  write_bytes(settings_file(),
              "[Object]\nObject=49,6\nPer=\"1, 2\"\n[Color]\nCo=1, 2 ,3\nEmpty=\n");
  IniStore store;
  EXPECT_EQ(store.get(kAppName, "Object", "Object", "0"), "49,6");
  EXPECT_EQ(store.get(kAppName, "Object", "Per", "0"), "1, 2");
  EXPECT_EQ(store.get(kAppName, "Color", "Co", "0"), "1,2,3");
  EXPECT_EQ(store.get(kAppName, "Color", "Empty", "0"), "");
  EXPECT_EQ(store.get(kAppName, "Color", "Absent", "0"), "0");
  EXPECT_EQ(store.get("Other", "Object", "Object", "0"), "0");
  EXPECT_EQ(read_dialog_values(store, ",")[Setting::drop_count], 50);
}

TEST_F(IniStoreTest, NothingButACommitCreatesTheFile) {
  {
    IniStore store;
    EXPECT_EQ(read_scene_params(store).obj_count, 100);
    EXPECT_EQ(read_dialog_values(store, "."), values(100, 10, 128));
    store.save(kAppName, "Object", "Object", "120");
    EXPECT_EQ(store.get(kAppName, "Object", "Object", "0"), "120");
    EXPECT_EQ(store.commit(), "") << "nothing to do is no failure";
    // The store is dropped with a save that was never committed.
    store.save(kAppName, "Object", "Per", "5");
  }
  EXPECT_TRUE(fs::exists(settings_file()));
  EXPECT_EQ(read_bytes(settings_file()), "[Object]\nObject=120\n");

  fs::remove_all(config());
  {
    IniStore store;
    read_scene_params(store);
    store.save(kAppName, "Object", "Object", "120");
  }
  EXPECT_FALSE(fs::exists(config())) << "a read or an uncommitted save created " << config();
}

TEST_F(IniStoreTest, FailedSaveWhereNoFolderCanBeMadeIsReported) {
  // Root may write anywhere, but nobody can make a folder below a file.
  write_bytes(m_root / "plain", "not a folder");
  ScopedEnv xdg("XDG_CONFIG_HOME", (m_root / "plain" / "config").c_str());
  IniStore store;
  const std::string error = write_dialog_values(store, values(120, 5, 200));
  EXPECT_NE(error.find(store.file_path()), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_EQ(read_bytes(m_root / "plain"), "not a folder");
  EXPECT_EQ(names_in(m_root), std::set<std::string>{"plain"});
}

// What lies at the settings file's path when it is no regular file.
enum class NotAFile { fifo, link_to_fifo, folder, link_to_folder, device, link_to_device };

class NotARegularFile : public IniStoreTest, public testing::WithParamInterface<NotAFile> {
 protected:
  // Makes the thing at `file`, the settings file unless named; false when
  // this user may not (a device node).
  bool make(NotAFile kind, std::optional<fs::path> named = std::nullopt) {
    const fs::path file = named.value_or(settings_file());
    fs::create_directories(file.parent_path());
    const fs::path other = m_root / "elsewhere";
    const bool link = kind == NotAFile::link_to_fifo || kind == NotAFile::link_to_folder ||
                      kind == NotAFile::link_to_device;
    const fs::path at = link ? other : file;
    switch (kind) {
      case NotAFile::fifo:
      case NotAFile::link_to_fifo:
        if (mkfifo(at.c_str(), 0644) != 0) return false;
        break;
      case NotAFile::folder:
      case NotAFile::link_to_folder:
        fs::create_directory(at);
        write_bytes(at / "inside", "the user's\n");
        break;
      case NotAFile::device:
      case NotAFile::link_to_device:
        // A node of its own, like /dev/null: never the real one, which a
        // wrong rename would replace for the whole machine.
        if (mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return false;
        break;
    }
    if (link) fs::create_symlink(other, file);
    m_kind_of = [at] {
      struct stat st {};
      return lstat(at.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0u;
    };
    m_kind = m_kind_of();
    return true;
  }

  std::function<unsigned()> m_kind_of;
  unsigned m_kind = 0;
};

TEST_P(NotARegularFile, ReadsAsNoSettingsAtOnceAndSetLeavesItAlone) {
  if (!make(GetParam())) GTEST_SKIP() << "this user cannot make it";
  // A FIFO without a writer would block a plain open for ever; the alarm
  // turns a hang into a failure.
  alarm(20);
  IniStore store;
  EXPECT_EQ(read_dialog_values(store, "."), values(100, 10, 128));
  const std::string error = write_dialog_values(store, values(120, 5, 200));
  alarm(0);
  EXPECT_NE(error.find(settings_file().string()), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_EQ(m_kind_of(), m_kind) << "what was there was replaced";
  const bool link = GetParam() == NotAFile::link_to_fifo ||
                    GetParam() == NotAFile::link_to_folder ||
                    GetParam() == NotAFile::link_to_device;
  EXPECT_EQ(fs::is_symlink(settings_file()), link);
  EXPECT_EQ(names_in(settings_file().parent_path()), std::set<std::string>{"Kalodrin.ini"});
  if (GetParam() == NotAFile::folder) {
    EXPECT_EQ(read_bytes(settings_file() / "inside"), "the user's\n");
  }
}

// The same things where Set's lock file goes: the lock is never waited for
// (a FIFO would hold the open until a writer came, the dialog frozen and
// counting as an instance for good) and nothing but a regular file is locked.
TEST_P(NotARegularFile, AsTheLockFileRefusesSetAtOnceAndIsLeftAlone) {
  const std::string before = "; kept\n[Color]\nCo=70\n";
  write_bytes(settings_file(), before);
  const fs::path lock = settings_file().string() + ".lock";
  if (!make(GetParam(), lock)) GTEST_SKIP() << "this user cannot make it";
  alarm(20);
  IniStore store;
  const std::string error = write_dialog_values(store, DialogValues{120, 5, 200});
  alarm(0);
  EXPECT_NE(error.find(lock.string() + " is not a regular file"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_EQ(m_kind_of(), m_kind) << "what was there was replaced";
  EXPECT_EQ(read_bytes(settings_file()), before);
  EXPECT_EQ(names_in(settings_file().parent_path()),
            (std::set<std::string>{"Kalodrin.ini", "Kalodrin.ini.lock"}));
  if (GetParam() == NotAFile::folder) {
    EXPECT_EQ(read_bytes(lock / "inside"), "the user's\n");
  }
}

std::string kind_name(const testing::TestParamInfo<NotAFile>& info) {
  static constexpr std::array<const char*, 6> kNames = {
      "fifo", "link_to_fifo", "folder", "link_to_folder", "device", "link_to_device"};
  return kNames[static_cast<std::size_t>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotARegularFile,
                         testing::Values(NotAFile::fifo, NotAFile::link_to_fifo, NotAFile::folder,
                                         NotAFile::link_to_folder, NotAFile::device,
                                         NotAFile::link_to_device),
                         kind_name);

// Sizes around the limit: a file up to it is read, a larger one is not,
// and Set never makes a file that the next start would refuse.
TEST_F(IniStoreTest, FilesBeyondTheSizeLimitAreNotReadAndNotReplaced) {
  const std::string three = "[Object]\nObject=150\nPer=20\n[Color]\nCo=200\n";
  const auto padded = [&](std::size_t size) {
    return three + "[Pad]\np=" + std::string(size - three.size() - 9, 'x') + "\n";
  };
  struct Case {
    std::size_t size;
    bool read;
    bool set;
  };
  for (const Case& c :
       {Case{kMaxSettingsFileBytes - 40, true, true}, Case{kMaxSettingsFileBytes, true, true},
        Case{kMaxSettingsFileBytes + 1, false, false}}) {
    const std::string before = padded(c.size);
    ASSERT_EQ(before.size(), c.size);
    write_bytes(settings_file(), before);
    IniStore store;
    EXPECT_EQ(read_dialog_values(store, "."),
              (c.read ? values(150, 20, 200) : values(100, 10, 128)))
        << c.size;
    const std::string error = write_dialog_values(store, values(120, 5, 200));
    EXPECT_EQ(error.empty(), c.set) << c.size << ": " << error;
    if (!c.set) {
      EXPECT_EQ(read_bytes(settings_file()), before) << c.size;
      EXPECT_NE(error.find(settings_file().string()), std::string::npos) << error;
    }
    EXPECT_EQ(names_in(settings_file().parent_path()), std::set<std::string>{"Kalodrin.ini"});
  }
  // Values that would carry a file at the limit beyond it are refused.
  const std::string at_limit = "[Pad]\np=" + std::string(kMaxSettingsFileBytes - 9, 'x') + "\n";
  ASSERT_EQ(at_limit.size(), kMaxSettingsFileBytes);
  write_bytes(settings_file(), at_limit);
  IniStore store;
  const std::string error = write_dialog_values(store, values(120, 5, 200));
  EXPECT_NE(error.find("would grow"), std::string::npos) << error;
  EXPECT_EQ(read_bytes(settings_file()), at_limit);
}

TEST_F(IniStoreTest, HugeFileIsLeftUnreadAtOnce) {
  // Sparse: a gigabyte of nothing that costs no disk.
  write_bytes(settings_file(), "[Object]\nObject=150\n");
  fs::resize_file(settings_file(), std::uintmax_t{1} << 30);
  IniStore store;
  EXPECT_EQ(read_scene_params(store).obj_count, 100);
  EXPECT_NE(write_dialog_values(store, values(120, 5, 200)), "");
  EXPECT_EQ(fs::file_size(settings_file()), std::uintmax_t{1} << 30);
}

// Whatever else the file holds, Set saves the three values into it and keeps
// every other byte: a quote left open on the last line, which would swallow
// lines added after it; a file of CR line ends, which stay CR.
TEST_F(IniStoreTest, SetSavesIntoAnyReadableFile) {
  struct Case {
    const char* name;
    std::string before;
  };
  for (const Case& c : {Case{"quote_left_open", "[Extra]\nNote=\"unfinished"},
                        Case{"quote_left_open_in_the_values_section",
                             "[Object]\nObject=60\nNote=\"unfinished\n[Color]\nCo=70\n"},
                        Case{"backslash_at_the_end", "[Extra]\nNote=a\\"},
                        Case{"cr_line_ends", "; mine\r[Object]\rObject=60\r[Extra]\rk=v\r"}}) {
    SCOPED_TRACE(c.name);
    write_bytes(settings_file(), c.before);
    std::string note_before;
    {
      IniStore reader;
      note_before = reader.get(kAppName, "Extra", "Note", "(absent)");
    }
    IniStore store;
    ASSERT_EQ(write_dialog_values(store, values(120, 5, 200)), "");
    const std::string after = read_bytes(settings_file());
    IniStore again;
    EXPECT_EQ(read_dialog_values(again, "."), values(120, 5, 200)) << after;
    EXPECT_EQ(again.get(kAppName, "Extra", "Note", "(absent)"), note_before) << after;
    // Each byte of the old file is still there, in order, apart from the
    // values Set owns.
    std::string kept = c.before;
    for (const char* owned : {"Object=60", "Co=70"}) {
      if (const std::size_t at = kept.find(owned); at != std::string::npos) {
        kept.erase(at, std::strlen(owned));
      }
    }
    std::size_t at = 0;
    for (const char b : kept) {
      at = after.find(b, at);
      ASSERT_NE(at, std::string::npos) << "lost bytes of:\n" << c.before << "\nin:\n" << after;
      ++at;
    }
    if (c.before.find('\n') == std::string::npos) {
      EXPECT_EQ(after.find('\n'), std::string::npos) << "LF in a file of CR line ends: " << after;
    }
    fs::remove(settings_file());
  }
}

// A file with a byte-order mark of UTF-16 reads as no settings, and Set
// refuses it in one line rather than add UTF-8 lines to it.
TEST_F(IniStoreTest, SetRefusesAUtf16File) {
  for (const std::string mark : {"\xff\xfe", "\xfe\xff"}) {
    std::string before = mark;
    for (const char c : std::string("[Object]\r\nObject=150\r\n")) {
      before += mark[0] == '\xff' ? std::string{c, '\0'} : std::string{'\0', c};
    }
    write_bytes(settings_file(), before);
    IniStore store;
    EXPECT_EQ(read_dialog_values(store, "."), values(100, 10, 128));
    const std::string error = write_dialog_values(store, values(120, 5, 200));
    EXPECT_NE(error.find(settings_file().string()), std::string::npos) << error;
    EXPECT_NE(error.find("UTF-16"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(read_bytes(settings_file()), before);
  }
}

// A Set killed between naming its new file and the rename leaves that file
// behind; the next Set removes it. Every other file stays, a user's named
// like a new file included (those below were lost to earlier releases).
TEST_F(IniStoreTest, SetRemovesTheNewFilesThatAKilledSetLeftAndNothingElse) {
  write_bytes(settings_file(), "[Color]\nCo=70\n");
  const fs::path dir = settings_file().parent_path();
  // A process number no process has: past the largest the kernel gives.
  const std::string dead = "4194305";
  const std::string marked = "Kalodrin.ini.~vemu-new.";
  const std::string random = ".0123456789abcdef";
  const std::vector<std::string> leftovers = {marked + dead + random,
                                              marked + "4194306.ffffffffffffffff"};
  const std::vector<std::string> users = {
      "Kalodrin.ini.new.backup",
      "Kalodrin.ini.new.before",
      "Kalodrin.ini.new.mine01",
      "Kalodrin.ini.new." + dead + ".0",
      "Kalodrin.ini.old",
      marked + std::to_string(getpid()) + random,  // a running process's
      marked + dead + random + ".mine",
      marked + dead + ".0123456789ABCDEF",
      marked + dead + ".0123456789abcde",
      marked + "0" + random,
      "Other.ini.~vemu-new." + dead + random,
  };
  const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& name : leftovers) write_bytes(dir / name, "[Color]\nCo=80\n");
  for (const auto& name : users) write_bytes(dir / name, "the user's\n");
  for (const auto& e : fs::directory_iterator(dir)) fs::last_write_time(e.path(), an_hour_ago);
  // Named as a leftover, but not one for sure: written a moment ago, with a
  // second name, a link, a folder.
  const std::string recent = marked + dead + ".1111111111111111";
  const std::string linked = marked + dead + ".2222222222222222";
  write_bytes(dir / recent, "the user's\n");
  write_bytes(dir / linked, "the user's\n");
  fs::last_write_time(dir / linked, an_hour_ago);
  fs::create_hard_link(dir / linked, m_root / "second-name");
  fs::create_symlink("Kalodrin.ini", dir / (marked + dead + ".3333333333333333"));
  fs::create_directory(dir / (marked + dead + ".4444444444444444"));

  IniStore store;
  ASSERT_EQ(write_dialog_values(store, values(120, 5, 200)), "");
  std::set<std::string> expected(users.begin(), users.end());
  expected.insert({"Kalodrin.ini", recent, linked, marked + dead + ".3333333333333333",
                   marked + dead + ".4444444444444444"});
  EXPECT_EQ(names_in(dir), expected);
  for (const auto& name : users) EXPECT_EQ(read_bytes(dir / name), "the user's\n") << name;
  EXPECT_EQ(read_bytes(dir / recent), "the user's\n");
  EXPECT_EQ(read_bytes(m_root / "second-name"), "the user's\n");
}

// A file with other names (hard links) is written in place, so that every
// name shows the new values; run as root, a file of another user stays that
// user's.
TEST_F(IniStoreTest, SetKeepsHardLinksOwnerAndGroup) {
  write_bytes(settings_file(), "[Color]\nCo=70\n");
  const fs::path other = m_root / "other-name.ini";
  fs::create_hard_link(settings_file(), other);
  struct stat before {};
  ASSERT_EQ(stat(settings_file().c_str(), &before), 0);
  {
    IniStore store;
    ASSERT_EQ(write_dialog_values(store, values(120, 5, 200)), "");
  }
  struct stat after {};
  ASSERT_EQ(stat(settings_file().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(read_bytes(other), "[Color]\nCo=200\n\n[Object]\nObject=120\nPer=5\n");
  EXPECT_EQ(read_bytes(settings_file()), read_bytes(other));

  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  fs::remove(other);
  const uid_t uid = 65534;
  const gid_t gid = 65534;
  ASSERT_EQ(chown(settings_file().c_str(), uid, gid), 0);
  ASSERT_EQ(chmod(settings_file().c_str(), 0640), 0);
  IniStore store;
  ASSERT_EQ(write_dialog_values(store, values(150, 20, 64)), "");
  ASSERT_EQ(stat(settings_file().c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, uid);
  EXPECT_EQ(after.st_gid, gid);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(read_dialog_values(store, "."), values(150, 20, 64));
}

// A write that fails part-way, as on a full disk: the process may not grow a
// file beyond a given size (RLIMIT_FSIZE; a write past it is cut short, the
// next fails with EFBIG). Root cannot step around this as it can around file
// permissions.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = m_old;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_old_handler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_old{};
  void (*m_old_handler)(int);
};

enum class CutAt {
  // Below the old file's size: the new file fails early on.
  copy_of_old_file,
  // Between the old file's size and the new one's: the new file's write is
  // cut short, which must not reach the settings file's name.
  new_file,
};

class FailedWrite : public IniStoreTest, public testing::WithParamInterface<CutAt> {};

TEST_P(FailedWrite, IsReportedAndTheOldFileStaysByteIdentical) {
  // A comment and CR LF line ends, and no values of ours yet, so the new
  // file is longer than the old one.
  const std::string old_bytes = "; my notes\r\n[Notes]\r\nText=" + std::string(300, 'x') + "\r\n";

  // How long the new file would be, measured on a copy without a limit.
  std::size_t new_size = 0;
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", (m_root / "measure").c_str());
    write_bytes(m_root / "measure/Kalodrin/Kalodrin.ini", old_bytes);
    IniStore store;
    ASSERT_EQ(write_dialog_values(store, values(120, 5, 200)), "");
    new_size = fs::file_size(m_root / "measure/Kalodrin/Kalodrin.ini");
  }
  ASSERT_GT(new_size, old_bytes.size() + 20);
  const rlim_t limit = GetParam() == CutAt::copy_of_old_file ? old_bytes.size() / 2
                                                             : (old_bytes.size() + new_size) / 2;

  write_bytes(settings_file(), old_bytes);
  std::string error;
  {
    IniStore store;
    FileSizeLimit cut(limit);
    error = write_dialog_values(store, values(120, 5, 200));
  }
  EXPECT_NE(error.find(settings_file().string()), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_EQ(read_bytes(settings_file()), old_bytes);
  EXPECT_EQ(names_in(settings_file().parent_path()), std::set<std::string>{"Kalodrin.ini"})
      << "a temporary file or a lock was left behind";
}

// A Set killed half-way, here by SIGXFSZ left at its default (the program
// itself ignores it): the new file never had a name, so nothing is left.
TEST_F(IniStoreTest, SetKilledWhileWritingLeavesNothingBehind) {
  const std::string old_bytes = "[Notes]\nText=" + std::string(4000, 'x') + "\n";
  write_bytes(settings_file(), old_bytes);
  const int probe = open(settings_file().parent_path().c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe < 0) GTEST_SKIP() << "this file system makes no unnamed files";
  close(probe);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = old_bytes.size() / 2;
    setrlimit(RLIMIT_FSIZE, &limit);
    IniStore store;
    (void)write_dialog_values(store, values(120, 5, 200));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
  EXPECT_EQ(read_bytes(settings_file()), old_bytes);
  // Its lock file may stay; the next Set takes it over and removes it.
  std::set<std::string> left = names_in(settings_file().parent_path());
  left.erase("Kalodrin.ini.lock");
  EXPECT_EQ(left, std::set<std::string>{"Kalodrin.ini"});
  IniStore store;
  ASSERT_EQ(write_dialog_values(store, values(120, 5, 200)), "");
  EXPECT_EQ(names_in(settings_file().parent_path()), std::set<std::string>{"Kalodrin.ini"});
}

INSTANTIATE_TEST_SUITE_P(Cut, FailedWrite,
                         testing::Values(CutAt::copy_of_old_file, CutAt::new_file));

}  // namespace
}  // namespace vemu
