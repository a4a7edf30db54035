#include "app/autostart_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/posix/autostart_file.h"
#include "support/file_text.h"

namespace vemu {
namespace {

// The value of the entry's line that starts with `key=`.
std::string line_of(const std::string& entry, const std::string& key) {
  const std::size_t at = entry.find("\n" + key + "=");
  if (at == std::string::npos) return "(none)";
  const std::size_t start = at + key.size() + 2;
  return entry.substr(start, entry.find('\n', start) - start);
}

TEST(AutostartEntryTest, TheProgramsPathIsQuotedAndEscapedAsDesktopEntriesAsk) {
  struct Case {
    const char* path;
    const char* exec;
    const char* try_exec;
  };
  const Case cases[] = {
      {"/usr/bin/vemu", "/usr/bin/vemu --when-idle 5", "/usr/bin/vemu"},
      {"/home/a b/vemu", "\"/home/a b/vemu\" --when-idle 5", "/home/a b/vemu"},
      // Inside quotes " ` $ \ take a backslash; a backslash is then written
      // twice again as the string value's own escape.
      {"/o\"dd/$x/`y`/vemu", R"("/o\\"dd/\\$x/\\`y\\`/vemu" --when-idle 5)", "/o\"dd/$x/`y`/vemu"},
      {"/back\\slash/vemu", R"("/back\\\\slash/vemu" --when-idle 5)", R"(/back\\slash/vemu)"},
      // A field code would be expanded by the desktop.
      {"/100%/vemu", "/100%%/vemu --when-idle 5", "/100%/vemu"},
      {"/ユーザー/vemu", "/ユーザー/vemu --when-idle 5", "/ユーザー/vemu"},
  };
  for (const Case& c : cases) {
    const std::string entry = autostart_entry(c.path);
    ASSERT_FALSE(entry.empty()) << c.path;
    EXPECT_EQ(line_of(entry, "Exec"), c.exec) << c.path;
    EXPECT_EQ(line_of(entry, "TryExec"), c.try_exec) << c.path;
    EXPECT_EQ(entry.find('%', entry.find("%VEMU")), std::string::npos) << "a marker is left";
  }
  for (const char* bad : {"", "vemu", "/a\nb/vemu", "/a\tb/vemu", "/\xff/vemu", "/\xc0\xaf/vemu",
                          "/\xed\xa0\x80/vemu", "/cut\xe3\x81"}) {
    EXPECT_EQ(autostart_entry(bad), "") << bad;
  }
}

// The file's side, each case in a configuration folder of its own.
class AutostartFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/vemu-autostart-test.XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    m_root = name;
    m_config = m_root + "/config";
  }
  void TearDown() override { std::filesystem::remove_all(m_root); }

  int run(AutostartChange change, std::string& out, std::string& err) {
    std::FILE* o = std::tmpfile();
    std::FILE* e = std::tmpfile();
    const int status = change_autostart(change, m_config, "/usr/bin/vemu", o, e);
    out = fakes::read_back(o);
    err = fakes::read_back(e);
    return status;
  }
  std::string entry_path() const { return m_config + "/autostart/vemu-when-idle.desktop"; }

  std::string m_root;
  std::string m_config;
};

TEST_F(AutostartFileTest, WritesReplacesAndRemovesOnlyItsOwnEntry) {
  std::string out, err;
  // Missing folders are made, private, as the XDG rules ask.
  ASSERT_EQ(run(AutostartChange::add, out, err), 0) << err;
  EXPECT_EQ(
      out, "vemu: wrote " + entry_path() + ": the session starts the idle watcher at each login\n");
  EXPECT_EQ(fakes::file_contents(entry_path()), autostart_entry("/usr/bin/vemu"));
  struct stat st {};
  ASSERT_EQ(::stat(m_config.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Another program's entry beside it stays as it is from now on.
  const std::string other = m_config + "/autostart/other.desktop";
  std::ofstream(other) << "[Desktop Entry]\nExec=other\n";

  ASSERT_EQ(run(AutostartChange::add, out, err), 0);
  EXPECT_EQ(out, "vemu: " + entry_path() + " is there already; nothing changed\n");

  // Turned off by a desktop's settings, or from an older install: turning
  // it on puts the entry back.
  std::ofstream(entry_path()) << fakes::file_contents(entry_path()) << "Hidden=true\n";
  ASSERT_EQ(run(AutostartChange::add, out, err), 0);
  EXPECT_EQ(out, "vemu: replaced " + entry_path() +
                     ": the session starts the idle watcher at each login\n");
  EXPECT_EQ(fakes::file_contents(entry_path()), autostart_entry("/usr/bin/vemu"));

  ASSERT_EQ(run(AutostartChange::remove, out, err), 0);
  EXPECT_EQ(out, "vemu: removed " + entry_path() + ": no idle watcher starts at the next login\n");
  EXPECT_FALSE(std::filesystem::exists(entry_path()));
  ASSERT_EQ(run(AutostartChange::remove, out, err), 0);
  EXPECT_EQ(out, "vemu: there is no " + entry_path() + "; nothing changed\n");
  EXPECT_EQ(fakes::file_contents(other), "[Desktop Entry]\nExec=other\n");
  EXPECT_EQ(err, "");
}

TEST_F(AutostartFileTest, AnEntryLinkedIntoPlaceIsWrittenThereAndOnlyTheLinkRemoved) {
  std::filesystem::create_directories(m_config + "/autostart");
  const std::string kept = m_root + "/dotfiles.desktop";
  std::ofstream(kept) << "[Desktop Entry]\n";
  ASSERT_EQ(::symlink(kept.c_str(), entry_path().c_str()), 0);
  std::string out, err;
  ASSERT_EQ(run(AutostartChange::add, out, err), 0) << err;
  EXPECT_EQ(fakes::file_contents(kept), autostart_entry("/usr/bin/vemu"));
  EXPECT_TRUE(std::filesystem::is_symlink(entry_path()));
  ASSERT_EQ(run(AutostartChange::remove, out, err), 0) << err;
  EXPECT_FALSE(std::filesystem::is_symlink(entry_path()));
  EXPECT_EQ(fakes::file_contents(kept), autostart_entry("/usr/bin/vemu"));
}

TEST_F(AutostartFileTest, WhatIsNoFileIsLeftAloneWithStatusOne) {
  std::filesystem::create_directories(entry_path());
  std::string out, err;
  for (AutostartChange change : {AutostartChange::add, AutostartChange::remove}) {
    EXPECT_EQ(run(change, out, err), 1);
    EXPECT_TRUE(err.starts_with("vemu: " + entry_path() + " is left as it is: ")) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_TRUE(std::filesystem::is_directory(entry_path()));
  }
  // No home folder, no configuration folder.
  m_config.clear();
  EXPECT_EQ(run(AutostartChange::add, out, err), 1);
  EXPECT_EQ(err, "vemu: no home folder (HOME is not an absolute path), so no autostart folder\n");
}

}  // namespace
}  // namespace vemu
