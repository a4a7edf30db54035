#include "app/xscreensaver_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/posix/xscreensaver_file.h"
#include "support/file_text.h"

namespace vemu {
namespace {

using Kind = XssEdit::Kind;

// Binary mode keeps the bytes as stored, which the byte-for-byte comparisons rely on. A fixture
// that cannot be opened fails the test but does not stop it: the caller goes on with an empty
// string.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(VEMU_XSS_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A std::string, so that the expected texts below can join it to literals with +. It has no
// newline of its own; the expected files add one where the list's last line had one.
const std::string kVemu = std::string(kXssVemuLine);

TEST(XscreensaverListTest, AddsAtTheEndOfAFileTheSettingsProgramWroteAndTakesItOutByteForByte) {
  const std::string before = fixture("settings_written.xscreensaver");
  const XssEdit added = add_vemu_to(before, fixture("app-defaults"));
  // The kind is asserted before the text is compared, because the text holds a new file only when
  // there is something to write.
  ASSERT_EQ(added.kind, Kind::added);
  EXPECT_EQ(added.text, fixture("settings_written.added"));
  // After it, the list reads as before with Vemu last: "selected: 2" still
  // names the same saver.
  std::vector<std::string> expected = xss_programs(before);
  expected.push_back("vemu --root");
  EXPECT_EQ(xss_programs(added.text), expected);

  const XssEdit removed = remove_vemu_from(added.text);
  ASSERT_EQ(removed.kind, Kind::removed);
  EXPECT_EQ(removed.text, before);
  // Removing from a file without the entry is its own outcome, not_in, and not a refusal.
  EXPECT_EQ(remove_vemu_from(before).kind, Kind::not_in);
}

TEST(XscreensaverListTest, AnEntryAlreadyThereIsLeftAndTakenOutWithItsWrappedLines) {
  const std::string there = fixture("entry_there.xscreensaver");
  const XssEdit again = add_vemu_to(there, fixture("app-defaults"));
  EXPECT_EQ(again.kind, Kind::already_in);
  // off tells an entry that is in the list but turned off with a leading "-"; this one is on.
  EXPECT_FALSE(again.off);
  EXPECT_TRUE(again.text.empty());

  const XssEdit removed = remove_vemu_from(there);
  ASSERT_EQ(removed.kind, Kind::removed);
  EXPECT_EQ(removed.text, fixture("entry_there.removed"));
}

TEST(XscreensaverListTest, NoFileGivesXscreensaversDefaultListThenVemu) {
  // std::nullopt means that there is no file, which is not the same as a file without a list: that
  // one gets the defaults appended and reports added, not created.
  const XssEdit created = add_vemu_to(std::nullopt, fixture("app-defaults"));
  ASSERT_EQ(created.kind, Kind::created);
  EXPECT_EQ(created.text, fixture("created.expected"));
  // Only the kind is checked, as there was no earlier file whose bytes could come back.
  EXPECT_EQ(remove_vemu_from(created.text).kind, Kind::removed);
}

// The defaults of the XScreenSaver on this machine: every saver of its list
// stays in the new file, in its order, turned on or off as it was.
TEST(XscreensaverListTest, TheDefaultsOnThisMachineKeepEverySaver) {
  std::string defaults;
  // The first path that opens is used and the later ones are not looked at.
  for (const std::string& path : kXssAppDefaults) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    defaults = bytes.str();
    break;
  }
  if (defaults.empty()) GTEST_SKIP() << "XScreenSaver is not installed here";
  // The defaults file is read under the key "*programs", while the user's file is read under the
  // key xss_programs takes when none is given.
  std::vector<std::string> expected = xss_programs(defaults, "*programs");
  // Both sides of the comparison below come from xss_programs, so a list cut short by the reader
  // could agree with itself. This floor catches that.
  ASSERT_GT(expected.size(), 100u);
  expected.push_back("vemu --root");
  const XssEdit created = add_vemu_to(std::nullopt, defaults);
  ASSERT_EQ(created.kind, Kind::created);
  EXPECT_EQ(xss_programs(created.text), expected);
}

// In these literals "\\n" is the two characters backslash and n, which separate entries, while
// "\\\n" is a backslash before a real line end, which continues the list on the next line.
struct RoundTrip {
  const char* name;
  std::string before;
  std::string added;  // the expected file with Vemu
};

TEST(XscreensaverListTest, HandWrittenListsRoundTrip) {
  // The added text always starts with a continuation, so Vemu gets a line of its own. For "maze
  // --root" without a closing \n, the missing separator is put at the start of Vemu's line, not
  // after maze; removal can then drop that line whole and restore the bytes from before.
  const RoundTrip cases[] = {
      {"one line, no newline at the end", "programs: maze --root \\n",
       "programs: maze --root \\n\\\n" + kVemu},
      {"last entry without its \\n", "lock: False\nprograms:\tmaze --root\nmode: one\n",
       "lock: False\nprograms:\tmaze --root\\\n\\n" + kVemu + "\nmode: one\n"},
      {"empty list", "programs:\n", "programs:\\\n" + kVemu + "\n"},
      {"blanks after the last \\n", "programs:\\\n  qix --root \\n  \n",
       "programs:\\\n  qix --root \\n  \\\n" + kVemu + "\n"},
      {"a comment that names the key", "# programs: none\nprograms: qix --root \\n\n",
       "# programs: none\nprograms: qix --root \\n\\\n" + kVemu + "\n"},
  };
  for (const RoundTrip& c : cases) {
    // Empty defaults are enough here, since each file has a list of its own, even if an empty one.
    const XssEdit added = add_vemu_to(c.before, "");
    // A failed ASSERT leaves the whole test, so the cases after it do not run; the name tells
    // which one stopped it.
    ASSERT_EQ(added.kind, Kind::added) << c.name;
    EXPECT_EQ(added.text, c.added) << c.name;
    std::vector<std::string> expected = xss_programs(c.before);
    expected.push_back("vemu --root");
    EXPECT_EQ(xss_programs(added.text), expected) << c.name;
    const XssEdit removed = remove_vemu_from(added.text);
    ASSERT_EQ(removed.kind, Kind::removed) << c.name;
    EXPECT_EQ(removed.text, c.before) << c.name;
  }
}

TEST(XscreensaverListTest, AFileWithoutAListGetsTheDefaultsAppended) {
  // The last line has no newline. The first of the two expected below ends that line, so that
  // "programs:" does not become part of the value of "selected"; the second leaves a blank line.
  const std::string before = "mode: one\nselected: 0";
  const XssEdit added = add_vemu_to(before, fixture("app-defaults"));
  ASSERT_EQ(added.kind, Kind::added);
  EXPECT_TRUE(added.text.starts_with(before + "\n\nprograms:"));
  // The savers keep their order, and the one turned off keeps its "-", its "GL:" and its tabs.
  EXPECT_EQ(xss_programs(added.text),
            (std::vector<std::string>{"maze --root", "- GL: \t\t\t\tsuperquadrics --root",
                                      "attraction --root", "vemu --root"}));
  // Without a default list to copy, both a file lacking a list and a missing file are refused; no
  // list holding Vemu alone is written.
  EXPECT_EQ(add_vemu_to(before, "no list here\n").kind, Kind::refused);
  EXPECT_EQ(add_vemu_to(std::nullopt, "").kind, Kind::refused);
}

// What counts is the program an entry runs. A leading "-", a visual such as "GL:" and a quoted
// title are passed over, then the last part of the command's path must be exactly vemu. So
// /usr/libexec/xscreensaver/vemu matches, /opt/vemu/maze does not, and neither does a title or an
// argument that says vemu.
TEST(XscreensaverListTest, WhichEntriesAreVemus) {
  const struct {
    const char* entry;
    bool vemu;
  } cases[] = {
      {"vemu --root", true},
      {"- vemu --root", true},
      {"-\t\t\t\tvemu --root --drops 60", true},
      {"GL: vemu --root", true},
      {"- default: \"Rain\" vemu --root", true},
      {"/usr/libexec/xscreensaver/vemu --root", true},
      {"vemu", true},
      {"vemurain --root", false},
      {"maze --root --vemu", false},
      {"\"vemu\" maze --root", false},
      {"/opt/vemu/maze --root", false},
      {"\"unclosed vemu --root", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_vemu_entry(c.entry), c.vemu) << c.entry;
}

TEST(XscreensaverListTest, OddFilesAndSharedLinesAreRefused) {
  const struct {
    const char* name;
    // A std::string, so that a case can hold a NUL byte: that row gives its length, because a
    // plain C string would end at the NUL.
    std::string file;
  } cases[] = {
      {"NUL byte", std::string("programs: qix --root \\n\n\0", 26)},
      {"two lists", "programs: qix --root \\n\nprograms: maze --root \\n\n"},
      {"list ends in a backslash", "programs: qix --root \\n\\"},
  };
  for (const auto& c : cases) {
    const XssEdit added = add_vemu_to(c.file, fixture("app-defaults"));
    EXPECT_EQ(added.kind, Kind::refused) << c.name;
    EXPECT_FALSE(added.why.empty()) << c.name;
    // The reason becomes part of a one-line message, so it must not contain a line end.
    EXPECT_EQ(added.why.find('\n'), std::string::npos) << c.name;
    EXPECT_EQ(remove_vemu_from(c.file).kind, Kind::refused) << c.name;
  }
  // Vemu's entry on a line with another saver's, or on the key's own line:
  // taking out the line would take the other saver too.
  for (const std::string shared : {"programs:\\\n qix --root \\n vemu --root \\n\\\n zoom \\n\n",
                                   "programs: vemu --root \\n\\\n zoom \\n\n",
                                   "programs:\\\n zoom\\\n \\n vemu --root \\n\\\n qix\n"}) {
    // In the third text, Vemu's line begins with the \n that ends zoom. Without that line, zoom
    // and qix would run together into one entry.
    const XssEdit removed = remove_vemu_from(shared);
    EXPECT_EQ(removed.kind, Kind::refused) << shared;
    EXPECT_TRUE(removed.text.empty());
  }
  EXPECT_EQ(add_vemu_to("programs: - vemu --root \\n\n", "").off, true);
}

// A file as the settings program writes one: "selected:" (written as given)
// and one saver a line.
std::string with_list(const std::string& selected, const std::vector<std::string>& savers,
                      const std::string& key = "programs") {
  std::string text = "mode:\t\tone\nselected:\t" + selected + "\n" + key + ":";
  for (const std::string& saver : savers) text += "\\\n\t\t\t\t" + saver + "\t\t\t\t    \\n";
  return text + "\n\nlock:\t\tFalse\n";
}

// "selected:" is an index into the list that counts the savers turned off
// ("-"), as XScreenSaver counts them: after Vemu goes, it names the same
// saver; where it named Vemu it names none (-1: XScreenSaver then picks one
// at random, as it does for any index that names no saver).
TEST(XscreensaverListTest, TakingVemuOutKeepsTheSelectedSaver) {
  const struct {
    const char* name;
    std::string selected;
    std::vector<std::string> savers;
    std::string now_selected;
    bool unselected;
  } cases[] = {
      {"savers after Vemu's entry",
       "3",
       {"maze --root", "attraction --root", "vemu --root", "zoom --root", "xmatrix --root"},
       "2",
       false},
      {"savers turned off count",
       "4",
       {"maze --root", "- attraction --root", "vemu --root", "-\t\tzoom --root", "xmatrix --root"},
       "3",
       false},
      {"the last saver",
       "4",
       {"maze --root", "attraction --root", "vemu --root", "zoom --root", "xmatrix --root"},
       "3",
       false},
      {"a saver before Vemu's entry",
       "1",
       {"maze --root", "attraction --root", "vemu --root"},
       "1",
       false},
      {"two entries of Vemu's",
       "3",
       {"vemu --root", "maze --root", "- vemu --root --drops 60", "zoom --root"},
       "1",
       false},
      {"Vemu itself",
       "2",
       {"maze --root", "attraction --root", "vemu --root", "zoom --root"},
       "-1",
       true},
      {"Vemu turned off", "1", {"maze --root", "- vemu --root", "zoom --root"}, "-1", true},
      {"none", "-1", {"maze --root", "vemu --root", "zoom --root"}, "-1", false},
      {"past the end", "7", {"maze --root", "vemu --root", "zoom --root"}, "7", false},
      {"no whole number", "2x", {"maze --root", "vemu --root", "zoom --root"}, "2x", false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> kept;
    for (const std::string& saver : c.savers) {
      if (!is_vemu_entry(saver)) kept.push_back(saver);
    }
    const XssEdit removed = remove_vemu_from(with_list(c.selected, c.savers));
    ASSERT_EQ(removed.kind, Kind::removed) << c.name;
    EXPECT_EQ(removed.text, with_list(c.now_selected, kept)) << c.name;
    EXPECT_EQ(removed.unselected, c.unselected) << c.name;
  }
  // Keys in any case, and the blanks around the number kept.
  const XssEdit removed = remove_vemu_from(
      "Selected:  3 \nPROGRAMS: maze \\n\\\n vemu --root \\n\\\n qix \\n\\\n zoom \\n\n");
  ASSERT_EQ(removed.kind, Kind::removed);
  EXPECT_EQ(removed.text, "Selected:  2 \nPROGRAMS: maze \\n\\\n qix \\n\\\n zoom \\n\n");
}

// Vemu's entry goes at the end, after every saver an index can name; only an
// index that named none and would now name Vemu changes, to -1.
TEST(XscreensaverListTest, AddingVemuKeepsTheSelectedSaver) {
  const std::vector<std::string> savers = {"maze --root", "- attraction --root", "zoom --root"};
  const std::string reference = add_vemu_to(with_list("0", savers), "").text;
  for (const auto& [selected, now_selected] : std::vector<std::pair<std::string, std::string>>{
           {"0", "0"}, {"2", "2"}, {"-1", "-1"}, {"3", "-1"}, {"4", "4"}, {"x", "x"}}) {
    const XssEdit added = add_vemu_to(with_list(selected, savers), "");
    ASSERT_EQ(added.kind, Kind::added) << selected;
    EXPECT_TRUE(added.text.starts_with("mode:\t\tone\nselected:\t" + now_selected + "\n"))
        << selected << ": " << added.text;
    const std::string list_part = added.text.substr(added.text.find("programs:"));
    EXPECT_EQ(list_part, reference.substr(reference.find("programs:"))) << selected;
  }
  // Without a list of the user's, the index was into the defaults' list.
  const std::string defaults = fixture("app-defaults");
  const std::size_t count = xss_programs(defaults, "*programs").size();
  const XssEdit added = add_vemu_to("selected: " + std::to_string(count) + "\n", defaults);
  ASSERT_EQ(added.kind, Kind::added);
  EXPECT_TRUE(added.text.starts_with("selected: -1\n")) << added.text;
  EXPECT_TRUE(add_vemu_to("selected: 1\n", defaults).text.starts_with("selected: 1\n"));
}

// XScreenSaver reads its keys whatever their case: a list under "Programs:"
// is the list, and gets Vemu's entry rather than a second list after it.
TEST(XscreensaverListTest, KeysAreReadWhateverTheirCase) {
  for (const std::string key : {"Programs", "PROGRAMS", "pRoGrAmS"}) {
    const std::string before = with_list("1", {"maze --root", "zoom --root"}, key);
    const XssEdit added = add_vemu_to(before, fixture("app-defaults"));
    ASSERT_EQ(added.kind, Kind::added) << key;
    EXPECT_EQ(xss_programs(added.text),
              (std::vector<std::string>{"maze --root", "zoom --root", "vemu --root"}))
        << key;
    EXPECT_EQ(added.text.find("programs:"), std::string::npos) << key << ": a second list";
    EXPECT_EQ(add_vemu_to(added.text, "").kind, Kind::already_in) << key;
    const XssEdit removed = remove_vemu_from(added.text);
    ASSERT_EQ(removed.kind, Kind::removed) << key;
    EXPECT_EQ(removed.text, before) << key;
  }
  EXPECT_EQ(add_vemu_to("programs: qix \\n\nPrograms: maze \\n\n", "").kind, Kind::refused);
}

// The file's side: what is written where, what is said, and what is left
// alone. Each case in a home folder of its own.
class XscreensaverFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's final name over the X's, so this must be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/vemu-xss-test.XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    m_home = name;
    // The first path does not exist, so each run also shows that the search goes on to the next
    // one.
    m_defaults = {m_home + "/missing", std::string(VEMU_XSS_FIXTURES) + "/app-defaults"};
  }
  void TearDown() override { std::filesystem::remove_all(m_home); }

  // Runs the change; its status, and what it printed on out and err.
  int run(XssChange change, std::string& out, std::string& err) {
    std::FILE* o = std::tmpfile();
    std::FILE* e = std::tmpfile();
    const int status = change_xscreensaver_list(change, m_home, m_defaults, o, e);
    out = fakes::read_back(o);
    err = fakes::read_back(e);
    return status;
  }
  std::string file() const { return m_home + "/.xscreensaver"; }
  static void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::string m_home;
  std::vector<std::string> m_defaults;
};

TEST_F(XscreensaverFileTest, CreatesAddsAgainAndRemovesSayingSoInOneLine) {
  std::string out, err;
  ASSERT_EQ(run(XssChange::add, out, err), 0) << err;
  EXPECT_EQ(out, "vemu: created " + file() + " with XScreenSaver's default savers and Vemu\n");
  EXPECT_EQ(err, "");
  EXPECT_EQ(fakes::file_contents(file()), fixture("created.expected"));

  ASSERT_EQ(run(XssChange::add, out, err), 0);
  EXPECT_EQ(out, "vemu: Vemu is already in the savers of " + file() + "; nothing changed\n");
  EXPECT_EQ(fakes::file_contents(file()), fixture("created.expected"));

  ASSERT_EQ(run(XssChange::remove, out, err), 0);
  EXPECT_EQ(out, "vemu: took Vemu out of the savers of " + file() + "\n");
  ASSERT_EQ(run(XssChange::remove, out, err), 0);
  EXPECT_EQ(out, "vemu: Vemu is not in the savers of " + file() + "; nothing changed\n");
  ASSERT_EQ(run(XssChange::add, out, err), 0);
  EXPECT_EQ(out, "vemu: added Vemu to the savers of " + file() + "\n");
}

TEST_F(XscreensaverFileTest, AFileKeptElsewhereBehindALinkIsChangedThereWithItsMode) {
  const std::string kept = m_home + "/dotfiles-xscreensaver";
  put(kept, fixture("settings_written.xscreensaver"));
  ::chmod(kept.c_str(), 0600);
  ASSERT_EQ(::symlink(kept.c_str(), file().c_str()), 0);
  std::string out, err;
  ASSERT_EQ(run(XssChange::add, out, err), 0) << err;
  EXPECT_EQ(fakes::file_contents(kept), fixture("settings_written.added"));
  struct stat st {};
  ASSERT_EQ(::lstat(file().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A link to nothing is left as it is, as the settings store leaves one: the
// file it names may be on a disk not mounted yet.
TEST_F(XscreensaverFileTest, ALinkToNothingIsLeftAlone) {
  const std::string kept = m_home + "/not-mounted/xscreensaver";
  ASSERT_EQ(::symlink(kept.c_str(), file().c_str()), 0);
  std::string out, err;
  EXPECT_EQ(run(XssChange::add, out, err), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "vemu: " + file() + " is left as it is: it is a link to nothing\n");
  std::error_code ec;
  EXPECT_EQ(std::filesystem::read_symlink(file(), ec), kept);
  EXPECT_FALSE(std::filesystem::exists(kept));
  EXPECT_EQ(run(XssChange::remove, out, err), 0);
  EXPECT_EQ(out, "vemu: Vemu is not in the savers of " + file() + "; nothing changed\n");
  EXPECT_EQ(std::filesystem::read_symlink(file(), ec), kept);
}

TEST_F(XscreensaverFileTest, SaysWhenTheSelectedSaverWasTakenOut) {
  put(file(), with_list("1", {"maze --root", "vemu --root", "zoom --root"}));
  std::string out, err;
  ASSERT_EQ(run(XssChange::remove, out, err), 0) << err;
  EXPECT_EQ(out, "vemu: took Vemu out of the savers of " + file() +
                     "; it was the selected saver, and now none is (XScreenSaver then picks one "
                     "at random)\n");
  EXPECT_EQ(fakes::file_contents(file()), with_list("-1", {"maze --root", "zoom --root"}));
}

TEST_F(XscreensaverFileTest, WhatCannotBeReadOrChangedSafelyIsLeftAloneWithStatusOne) {
  std::string out, err;
  // No defaults to keep: no file is made, since it would hide every saver.
  m_defaults = {m_home + "/missing"};
  EXPECT_EQ(run(XssChange::add, out, err), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "vemu: " + file() +
                     " was not created: XScreenSaver's default list of savers was not found\n");
  EXPECT_FALSE(std::filesystem::exists(file()));

  // A folder where the file should be; then a file with two lists.
  std::filesystem::create_directory(file());
  for (XssChange change : {XssChange::add, XssChange::remove}) {
    EXPECT_EQ(run(change, out, err), 1);
    EXPECT_TRUE(err.starts_with("vemu: " + file() + " is left as it is: ")) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  }
  std::filesystem::remove(file());
  const std::string odd = "programs: qix --root \\n vemu --root \\n\nprograms: maze\n";
  put(file(), odd);
  for (XssChange change : {XssChange::add, XssChange::remove}) {
    EXPECT_EQ(run(change, out, err), 1);
    EXPECT_EQ(err,
              "vemu: " + file() + " is left as it is: it has more than one \"programs:\" list\n");
    EXPECT_EQ(fakes::file_contents(file()), odd);
  }

  const std::string home = m_home;
  m_home.clear();
  EXPECT_EQ(run(XssChange::add, out, err), 1);
  m_home = home;
  EXPECT_EQ(err, "vemu: no home folder (HOME is not an absolute path), so no ~/.xscreensaver\n");
}

}  // namespace
}  // namespace vemu
