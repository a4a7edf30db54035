/*
 * Checks how command-line arguments and environment values decide where the program draws: into a
 * given window, on a given X screen, or through one of two full-screen shells. The window cases
 * form a table that choose() runs through read_start and then host_of. The display and shell cases
 * loop over local tables inside a single test each. Environment values are passed in as strings,
 * so no test changes the process's own variables.
 */
#include "app/host.h"

#include <gtest/gtest.h>

#include "app/start_args.h"

#include <string>
#include <vector>

namespace vemu {
namespace {

using Kind = HostChoice::Kind;

// One row of kCases; window_id is 0 in every row whose kind is not window.
struct HostCase {
  const char* name;
  std::vector<const char*> args;
  const char* env;  // XSCREENSAVER_WINDOW, nullptr when unset
  Kind kind;
  std::uint32_t window_id;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in HostCase's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const HostCase& c, std::ostream* os) {
  *os << c.name;
}

// As the program chooses: the command line read with the other options, then
// the host switches it gave and the variable.
HostChoice choose(const std::vector<const char*>& args, const char* env) {
  const StartRequest request = read_start(args);
  // A command line refused here never reaches host_of, so the variable has no say. window_id keeps
  // its default, which the table expects to be 0.
  if (request.kind == StartRequest::Kind::refused) {
    HostChoice choice;
    choice.kind = HostChoice::Kind::refused;
    choice.message = request.message;
    return choice;
  }
  return host_of(request.host, env);
}

class HostTest : public testing::TestWithParam<HostCase> {};

TEST_P(HostTest, ChoosesTheWindowToDrawInto) {
  const HostCase& c = GetParam();
  const HostChoice choice = choose(c.args, c.env);
  EXPECT_EQ(choice.kind, c.kind);
  EXPECT_EQ(choice.window_id, c.window_id);
  // A message must be present exactly when the choice is refused. The newline check matters for
  // the row whose variable holds a line break: quoted raw, it would split the message in two.
  if (choice.kind == Kind::refused) {
    EXPECT_TRUE(choice.message.starts_with("vemu: ")) << choice.message;
    EXPECT_EQ(choice.message.find('\n'), std::string::npos) << choice.message;
  } else {
    EXPECT_TRUE(choice.message.empty()) << choice.message;
  }
}

// 0x2c00001 and 46137345 are the same number, so the rows cover hexadecimal and decimal ids.
// 0x100000000 is 2^32, one more than a 32-bit window_id can hold, and must be refused rather than
// wrap to 0.
const HostCase kCases[] = {
    {"no_arguments", {}, nullptr, Kind::none, 0},
    {"windows_switch", {"/s"}, nullptr, Kind::none, 0},
    // A variable left over in the environment means nothing without --root.
    {"variable_without_root", {}, "0x2c00001", Kind::none, 0},
    {"root_without_variable_covers_screens", {"--root"}, nullptr, Kind::none, 0},
    {"xscreensaver_root", {"--root"}, "0x2c00001", Kind::window, 0x2c00001},
    {"xscreensaver_single_dash_root", {"-root"}, "0x2c00001", Kind::window, 0x2c00001},
    {"xsecurelock_decimal", {"-root"}, "46137345", Kind::window, 46137345},
    {"root_after_other_arguments", {"-delay", "1", "--root"}, "7", Kind::window, 7},
    {"preview_window_id", {"--window-id", "0x3a00007"}, nullptr, Kind::window, 0x3a00007},
    {"single_dash_window_id", {"-window-id", "0x3a00007"}, nullptr, Kind::window, 0x3a00007},
    {"window_id_with_equals", {"--window-id=99"}, nullptr, Kind::window, 99},
    {"window_id_wins_over_variable", {"--root", "--window-id", "5"}, "0x9", Kind::window, 5},
    {"root_is_not_a_prefix_match", {"--rootless"}, "0x9", Kind::none, 0},
    // Refused: exit status 2 with a one-line message.
    {"bad_variable", {"--root"}, "0x1g", Kind::refused, 0},
    {"empty_variable", {"-root"}, "", Kind::refused, 0},
    {"zero_variable", {"-root"}, "0", Kind::refused, 0},
    {"variable_with_newline", {"-root"}, "12\nrm -rf", Kind::refused, 0},
    {"window_id_missing", {"--window-id"}, nullptr, Kind::refused, 0},
    {"window_id_bad", {"-window-id", "-1"}, nullptr, Kind::refused, 0},
    {"window_id_too_large", {"--window-id", "0x100000000"}, nullptr, Kind::refused, 0},
    {"window_id_equals_empty", {"--window-id="}, nullptr, Kind::refused, 0},
    // A bad id on the command line is refused even when the variable is fine.
    {"bad_window_id_good_variable", {"--root", "--window-id", "x"}, "0x9", Kind::refused, 0},
    // Given twice, in any spelling, as every option: which one would be meant?
    {"window_id_twice", {"--window-id", "0x1", "--window-id", "0x2"}, nullptr, Kind::refused, 0},
    {"window_id_twice_two_ways", {"-window-id", "5", "--window-id=5"}, nullptr, Kind::refused, 0},
};

// The row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, HostTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostMessage, NamesTheSourceAndShowsTheTextOnOneShortLine) {
  // 5008 characters, ending in a carriage return, a line feed and an escape sequence. The message
  // must show how the value starts yet stay under 200 characters, so it cannot quote it whole.
  const std::string long_value = "0x" + std::string(5000, 'z') + "\r\n\x1b[2J";
  const HostChoice from_env = choose({"-root"}, long_value.c_str());
  ASSERT_EQ(from_env.kind, Kind::refused);
  EXPECT_NE(from_env.message.find("XSCREENSAVER_WINDOW"), std::string::npos);
  EXPECT_NE(from_env.message.find("\"0xzzz"), std::string::npos);
  EXPECT_LT(from_env.message.size(), 200u);
  // The cast keeps bytes above 0x7f from turning negative where char is signed.
  for (char ch : from_env.message) EXPECT_GE(static_cast<unsigned char>(ch), 0x20u);

  const HostChoice from_arg = choose({"--window-id", "nope"}, nullptr);
  ASSERT_EQ(from_arg.kind, Kind::refused);
  EXPECT_NE(from_arg.message.find("--window-id"), std::string::npos);
  EXPECT_NE(from_arg.message.find("\"nope\""), std::string::npos);
}

TEST(DisplayOnScreen, SetsTheScreenNumberAfterTheDisplayNumber) {
  struct Case {
    const char* display;
    int screen;
    const char* want;
  };
  // The display number follows the last colon: ::1:0 becomes ::1:0.1, its earlier colons being
  // part of the host. A screen number already there is replaced, so :12.3 with screen 0 gives
  // :12.0.
  const Case cases[] = {
      {":0", 1, ":0.1"},
      {":0.0", 1, ":0.1"},
      {":12.3", 0, ":12.0"},
      {"localhost:10.0", 2, "localhost:10.2"},
      {"unix/:3", 1, "unix/:3.1"},
      {"::1:0", 1, "::1:0.1"},
      {"/tmp/.X11-unix/X0", 1, ""},
      {"", 1, ""},
      {"host:", 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display_on_screen(c.display, c.screen), c.want) << c.display;
  }
}

// The name is only printed on failure, so unlike HostCase's it may hold spaces.
struct ShellCase {
  const char* name;
  const char* qt_qpa_platform;  // nullptr when unset
  const char* wayland_display;  // nullptr when unset
  const char* vemu_qt_wayland;  // nullptr when unset
  FullScreenShell shell;
};

TEST(FullScreenShellTest, WaylandWhereTheSessionNamesACompositorUnlessQtIsAskedForX) {
  // A set vemu_qt_wayland gives qt even beside a compositor. Otherwise, with a compositor named,
  // the first entry of qt_qpa_platform decides: xcb;wayland gives qt, wayland;xcb gives wayland.
  // The entry must match as a whole up to a colon or semicolon, so xcb:foo=1 counts as X and xcbx
  // does not.
  const ShellCase cases[] = {
      {"no compositor named", nullptr, nullptr, nullptr, FullScreenShell::qt},
      {"an empty name", nullptr, "", nullptr, FullScreenShell::qt},
      {"a compositor", nullptr, "wayland-1", nullptr, FullScreenShell::wayland},
      {"a compositor, variable empty", "", "wayland-1", nullptr, FullScreenShell::wayland},
      {"X asked for", "xcb", "wayland-1", nullptr, FullScreenShell::qt},
      {"X with options", "xcb:foo=1", "wayland-1", nullptr, FullScreenShell::qt},
      {"X first", "xcb;wayland", "wayland-1", nullptr, FullScreenShell::qt},
      {"Wayland first", "wayland;xcb", "wayland-1", nullptr, FullScreenShell::wayland},
      {"Qt's Wayland asked for", "wayland", "wayland-1", nullptr, FullScreenShell::wayland},
      {"an absolute socket", nullptr, "/run/user/1000/wayland-0", nullptr,
       FullScreenShell::wayland},
      {"X asked for, no compositor", "xcb", nullptr, nullptr, FullScreenShell::qt},
      {"a name like xcb's", "xcbx", "wayland-1", nullptr, FullScreenShell::wayland},
      {"Qt's Wayland path asked for", nullptr, "wayland-1", "1", FullScreenShell::qt},
      {"... even empty", "wayland", "wayland-1", "", FullScreenShell::qt},
  };
  for (const ShellCase& c : cases) {
    EXPECT_EQ(full_screen_shell(c.qt_qpa_platform, c.wayland_display, c.vemu_qt_wayland), c.shell)
        << c.name;
  }
}

}  // namespace
}  // namespace vemu
