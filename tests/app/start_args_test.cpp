#include "app/start_args.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/version.h"

namespace vemu {
namespace {

using Kind = StartRequest::Kind;

StartRequest read(const std::vector<const char*>& args) {
  return read_start(std::span<const char* const>(args.data(), args.size()));
}

std::string joined(const std::vector<const char*>& args) {
  std::string text;
  for (const char* a : args) text += std::string(a ? a : "(null)") + " ";
  return text;
}

struct KindCase {
  std::vector<const char*> args;
  Kind kind;
};

TEST(StartArgsTest, HelpAndVersionComeFirstThenTheFirstTwoCharacters) {
  const KindCase cases[] = {
      {{}, Kind::saver},
      {{"/s"}, Kind::saver},
      {{"-c"}, Kind::saver},
      {{"/c"}, Kind::configure},
      {{"/C", "4711"}, Kind::configure},
      {{"/c:123"}, Kind::configure},
      // Whatever follows the switch is ignored, options and nonsense alike.
      {{"/c", "--drops", "x"}, Kind::configure},
      {{"/c", "--bogus"}, Kind::configure},
      {{"/p"}, Kind::preview},
      {{"/P", "123"}, Kind::preview},
      {{"/p", "--drops", "1"}, Kind::preview},
      {{"--help"}, Kind::help},
      {{"-h"}, Kind::help},
      {{"--version"}, Kind::version},
      {{"/c", "--help"}, Kind::help},
      {{"--drops", "x", "--help"}, Kind::help},
      {{"--version", "--help"}, Kind::version},
      {{"--help", "--version"}, Kind::help},
      // Only the exact words: these are other arguments.
      {{"-help"}, Kind::saver},
      {{"--helpme"}, Kind::refused},
      {{"-H"}, Kind::saver},
      {{"-v"}, Kind::saver},
      {{"--Version"}, Kind::refused},
  };
  for (const KindCase& c : cases) {
    EXPECT_EQ(read(c.args).kind, c.kind) << joined(c.args);
  }
}

struct OverrideCase {
  std::vector<const char*> args;
  std::optional<double> drops, fineness, brightness;
};

TEST(StartArgsTest, OptionsGiveValuesForThisRun) {
  const OverrideCase cases[] = {
      {{}, {}, {}, {}},
      {{"--drops", "150"}, 150, {}, {}},
      {{"--fineness=3"}, {}, 3, {}},
      {{"--brightness", "255", "--drops", "50"}, 50, {}, 255},
      {{"--drops", "120.5", "--fineness", "40", "--brightness", "64.25"}, 120.5, 40, 64.25},
      {{"--drops", "1.5e2"}, 150, {}, {}},
      // The host switches, their ids and every non-option stay as they were.
      {{"--root", "--drops", "60"}, 60, {}, {}},
      {{"-root", "--fineness", "7"}, {}, 7, {}},
      {{"--window-id", "0x400007", "--brightness", "200"}, {}, {}, 200},
      {{"-window-id", "--drops", "--fineness", "5"}, {}, 5, {}},
      {{"--window-id=0x40", "--drops=77"}, 77, {}, {}},
      {{"/s", "junk", "-x", "--drops", "99"}, 99, {}, {}},
      {{nullptr, "--drops", "80"}, 80, {}, {}},
  };
  for (const OverrideCase& c : cases) {
    const StartRequest r = read(c.args);
    ASSERT_EQ(r.kind, Kind::saver) << joined(c.args) << r.message;
    EXPECT_EQ(r.overrides[Setting::drop_count], c.drops) << joined(c.args);
    EXPECT_EQ(r.overrides[Setting::ripple_fineness], c.fineness) << joined(c.args);
    EXPECT_EQ(r.overrides[Setting::brightness], c.brightness) << joined(c.args);
  }
}

struct RefusedCase {
  std::vector<const char*> args;
  const char* message;
};

TEST(StartArgsTest, UnusableOptionsAreRefusedInOneLine) {
  const RefusedCase cases[] = {
      {{"--drops", "x"}, "vemu: --drops \"x\" is not a number"},
      {{"--drops", ""}, "vemu: --drops \"\" is not a number"},
      {{"--drops="}, "vemu: --drops \"\" is not a number"},
      {{"--fineness", "1,5"}, "vemu: --fineness \"1,5\" is not a number"},
      {{"--brightness", "nan"}, "vemu: --brightness \"nan\" is not a number"},
      {{"--brightness", "inf"}, "vemu: --brightness \"inf\" is not a number"},
      {{"--drops", " 100"}, "vemu: --drops \" 100\" is not a number"},
      {{"--drops", "201"}, "vemu: --drops 201 is outside 50 to 200"},
      {{"--drops", "49.99"}, "vemu: --drops 49.99 is outside 50 to 200"},
      {{"--fineness", "-5"}, "vemu: --fineness -5 is outside 3 to 40"},
      {{"--brightness", "256"}, "vemu: --brightness 256 is outside 64 to 255"},
      {{"--drops"}, "vemu: --drops needs a value"},
      {{"--drops", "60", "--drops", "70"}, "vemu: --drops given twice"},
      {{"--drops=60", "--drops", "60"}, "vemu: --drops given twice"},
      {{"--background", "--drops", "60", "--background"}, "vemu: --background given twice"},
      {{"--background=1"}, "vemu: unknown option \"--background\"; see vemu --help"},
      {{"--drop", "60"}, "vemu: unknown option \"--drop\"; see vemu --help"},
      {{"--count=5"}, "vemu: unknown option \"--count\"; see vemu --help"},
      {{"--"}, "vemu: unknown option \"--\"; see vemu --help"},
      {{"--", "--drops", "60"}, "vemu: unknown option \"--\"; see vemu --help"},
      // What was typed is shown, but the message stays one line.
      {{"--drops", "1\n2"}, "vemu: --drops \"1?2\" is not a number"},
      {{"--x\033[2J"}, "vemu: unknown option \"--x?[2J\"; see vemu --help"},
  };
  for (const RefusedCase& c : cases) {
    const StartRequest r = read(c.args);
    ASSERT_EQ(r.kind, Kind::refused) << joined(c.args);
    EXPECT_EQ(r.message, c.message) << joined(c.args);
  }
}

TEST(StartArgsTest, BackgroundIsAFlagOfTheSaverAmongItsOptions) {
  const StartRequest plain = read({"--drops", "60"});
  EXPECT_FALSE(plain.background);
  const StartRequest r = read({"--drops", "60", "--background", "/s"});
  ASSERT_EQ(r.kind, Kind::saver);
  EXPECT_TRUE(r.background);
  EXPECT_EQ(r.overrides[Setting::drop_count], std::optional<double>(60));
  // Only the first two characters choose the mode, as always.
  EXPECT_EQ(read({"/c", "--background"}).kind, Kind::configure);
}

TEST(StartArgsTest, AnEndlessValueIsCutInTheMessage) {
  const std::string endless(100000, '7');
  const StartRequest r = read({"--drops", endless.c_str()});
  ASSERT_EQ(r.kind, Kind::refused);
  EXPECT_LT(r.message.size(), 300u);
  EXPECT_EQ(r.message.find('\n'), std::string::npos);
}

TEST(StartArgsTest, HelpNamesEveryOptionWithItsLimitsAndTheVersion) {
  const std::string help = help_text(kVersion);
  EXPECT_EQ(help.rfind("vemu " + std::string(kVersion), 0), 0u);
  for (const char* word :
       {"--drops N", "50 to 200, default 100", "--fineness N", "3 to 40, default 10",
        "--brightness N", "64 to 255, default 128", "--root", "--window-id", "/c", "/p",
        "Kalodrin.ini", "XSCREENSAVER_WINDOW", "DISPLAY", "Exit status", "SIGTERM"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  EXPECT_EQ(help.back(), '\n');
}

}  // namespace
}  // namespace vemu
