#include "app/start_args.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/version.h"
#include "settings/settings.h"

namespace vemu {
namespace {

using Kind = StartRequest::Kind;

// Takes the arguments without the program name, so args[0] is what the user typed first. The span
// only points into the vector, which the caller's full expression keeps alive during the call.
StartRequest read(const std::vector<const char*>& args) {
  return read_start(std::span<const char* const>(args.data(), args.size()));
}

std::string joined(const std::vector<const char*>& args) {
  std::string text;
  // Building a string from a null pointer is undefined, and one table does contain a null
  // argument, so it gets a text of its own.
  for (const char* a : args) text += std::string(a ? a : "(null)") + " ";
  return text;
}

struct KindCase {
  std::vector<const char*> args;
  Kind kind;
};

// A first argument that picks the dialog or preview ends the reading, and so does a first help or
// version: "--help --drops x" is help. With "--drops x --help" the options are read, and the bad
// value is refused before help could matter.
TEST(StartArgsTest, TheFirstTwoCharactersComeFirstThenAFirstHelpOrVersion) {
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
      {{"--version", "--help"}, Kind::version},
      {{"--help", "--version"}, Kind::help},
      {{"--help", "--drops", "x"}, Kind::help},
      // The switch is read before help: the dialog opens, the saver runs.
      {{"/c", "--help"}, Kind::configure},
      {{"/P", "--version"}, Kind::preview},
      {{"/s", "-h"}, Kind::saver},
      {{"/s", "--help"}, Kind::saver},
      {{"--drops", "120", "--version"}, Kind::saver},
      // Later, help is no excuse for an option that cannot be used.
      {{"--drops", "x", "--help"}, Kind::refused},
      // Only the exact words: these are other arguments.
      {{"-help"}, Kind::saver},
      {{"--helpme"}, Kind::saver},
      {{"-H"}, Kind::saver},
      {{"-v"}, Kind::saver},
      {{"--Version"}, Kind::saver},
      {{"--help=1"}, Kind::saver},
  };
  for (const KindCase& c : cases) {
    EXPECT_EQ(read(c.args).kind, c.kind) << joined(c.args);
  }
}

struct PassedOverCase {
  std::vector<const char*> args;
  // The expected lines in the order of the arguments; empty when nothing is to be said.
  std::vector<std::string> notes;
};

// An unknown option does not swallow its neighbour: in "--fps 30" the 30 is looked at by itself
// and, having no "--", adds no second line.
TEST(StartArgsTest, AnUnknownDoubleDashArgumentRunsTheSaverWithALineNamingIt) {
  const PassedOverCase cases[] = {
      {{"--foo"}, {"vemu: \"--foo\" passed over: no such option; see vemu --help"}},
      {{"--fps", "30"}, {"vemu: \"--fps\" passed over: no such option; see vemu --help"}},
      {{"--"}, {"vemu: \"--\" passed over: no such option; see vemu --help"}},
      {{"/s", "--foo"}, {"vemu: \"--foo\" passed over: no such option; see vemu --help"}},
      {{"--drop=150"}, {"vemu: \"--drop=150\" passed over: no such option; see vemu --help"}},
      {{"/s", "--help"}, {"vemu: \"--help\" passed over: it counts only as the first argument"}},
      {{"--x\033[2J", "--y"},
       {"vemu: \"--x?[2J\" passed over: no such option; see vemu --help",
        "vemu: \"--y\" passed over: no such option; see vemu --help"}},
      // Arguments without "--" are passed over silently, as they always were.
      {{"/s", "-h", "junk", "-x"}, {}},
  };
  for (const PassedOverCase& c : cases) {
    const StartRequest r = read(c.args);
    ASSERT_EQ(r.kind, Kind::saver) << joined(c.args) << r.message;
    // Compares the whole list, so a missing, additional or reordered line fails as well. The
    // escape character in "--x\033[2J" must come out as "?", which keeps it from acting on the
    // terminal.
    EXPECT_EQ(r.notes, c.notes) << joined(c.args);
  }
  // A typo of an option still leaves the real options working.
  const StartRequest typo = read({"--drop", "150", "--fineness", "5"});
  ASSERT_EQ(typo.kind, Kind::saver);
  // The 150 behind the misspelt "--drop" must not end up as a drop count; it is just an argument
  // without dashes.
  EXPECT_EQ(typo.overrides[Setting::drop_count], std::nullopt);
  EXPECT_EQ(typo.overrides[Setting::ripple_fineness], 5);
}

struct OverrideCase {
  std::vector<const char*> args;
  // An empty optional means that the option was not given, which differs from any value: the run
  // then has no override for that setting.
  std::optional<double> drops, fineness, brightness;
};

// An option that needs a value takes the next argument whatever it looks like. In "-window-id
// --drops --fineness 5" the id is "--drops", so no drop count is set and fineness still becomes 5.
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
    // Exact comparison works because the fractions used, 120.5 and 64.25, have exact binary forms.
    EXPECT_EQ(r.overrides[Setting::drop_count], c.drops) << joined(c.args);
    EXPECT_EQ(r.overrides[Setting::ripple_fineness], c.fineness) << joined(c.args);
    EXPECT_EQ(r.overrides[Setting::brightness], c.brightness) << joined(c.args);
  }
}

struct RefusedCase {
  std::vector<const char*> args;
  // The full line, compared literally. A value that is no number is quoted, while one out of range
  // appears bare as it was typed, such as 49.99.
  const char* message;
};

// The number is judged before the range: "1,5" is no number, whereas 1e400 is one that lies
// outside the limits. Both spellings of a host option count as the same option, so
// "--window-id=0x1 -window-id 0x1" is given twice, and the message uses the later spelling. Equal
// values do not excuse a repetition.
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
      // Numbers beyond the doubles are numbers all the same, out of range.
      {{"--drops", "1e400"}, "vemu: --drops 1e400 is outside 50 to 200"},
      {{"--drops", "1e-400"}, "vemu: --drops 1e-400 is outside 50 to 200"},
      {{"--brightness=-1e400"}, "vemu: --brightness -1e400 is outside 64 to 255"},
      // One rule for every option given twice, the host's window id included.
      {{"--window-id", "0x1", "--window-id", "0x2"}, "vemu: --window-id given twice"},
      {{"--window-id=0x1", "-window-id", "0x1"}, "vemu: -window-id given twice"},
      {{"--root", "-root"}, "vemu: -root given twice"},
      {{"--window-id"}, "vemu: --window-id needs a value"},
      {{"--root=1"}, "vemu: --root takes no value"},
      {{"--background", "--drops", "60", "--background"}, "vemu: --background given twice"},
      {{"--background=1"}, "vemu: --background takes no value"},
      // What was typed is shown, but the message stays one line.
      {{"--drops", "1\n2"}, "vemu: --drops \"1?2\" is not a number"},
  };
  for (const RefusedCase& c : cases) {
    const StartRequest r = read(c.args);
    // Stops the test on a wrong kind, since the message means nothing for a request that was not
    // refused.
    ASSERT_EQ(r.kind, Kind::refused) << joined(c.args);
    EXPECT_EQ(r.message, c.message) << joined(c.args);
  }
}

TEST(StartArgsTest, BackgroundIsAFlagOfTheSaverAmongItsOptions) {
  // The counterpart without the flag shows that background is off unless asked for.
  const StartRequest plain = read({"--drops", "60"});
  EXPECT_FALSE(plain.background);
  // The flag stands between an option and a later "/s" to show that it takes neither as its value
  // and leaves the drop count intact.
  const StartRequest r = read({"--drops", "60", "--background", "/s"});
  ASSERT_EQ(r.kind, Kind::saver);
  EXPECT_TRUE(r.background);
  EXPECT_EQ(r.overrides[Setting::drop_count], std::optional<double>(60));
  // Only the first two characters choose the mode, as always.
  EXPECT_EQ(read({"/c", "--background"}).kind, Kind::configure);
}

TEST(StartArgsTest, AnEndlessValueIsCutInTheMessage) {
  // As a number this is far beyond the largest double, about 1.8e308, so converting it overflows.
  // It is a named string because read() gets only a pointer to its characters.
  const std::string endless(100000, '7');
  const StartRequest r = read({"--drops", endless.c_str()});
  ASSERT_EQ(r.kind, Kind::refused);
  // The bound leaves room for the fixed words and a shortened value, but not for the 100000
  // digits.
  EXPECT_LT(r.message.size(), 300u);
  EXPECT_EQ(r.message.find('\n'), std::string::npos);
}

TEST(StartArgsTest, HelpNamesEveryOptionWithItsLimitsAndTheVersion) {
  const std::string help = help_text(kVersion);
  EXPECT_EQ(help.rfind("vemu " + std::string(kVersion), 0), 0u);
  for (const SettingRule& rule : kSettingRules) {
    // One line for each setting: its option, what it does, limits, default.
    const std::string option = "\n  --" + std::string(rule.option) + " N ";
    const std::size_t at = help.find(option);
    ASSERT_NE(at, std::string::npos) << rule.option;
    const std::string line = help.substr(at + 1, help.find('\n', at + 1) - at - 1);
    for (const std::string& part :
         {std::string(rule.summary), std::to_string(rule.lower) + " to " +
                                         std::to_string(rule.upper) + ", default " +
                                         std::to_string(rule.fallback)}) {
      EXPECT_NE(line.find(part), std::string::npos) << line;
    }
  }
  for (const char* word :
       {"--root", "--window-id", "/c", "/p", "Kalodrin.ini", "--when-idle", "--add-to-autostart",
        "--remove-from-autostart", "XSCREENSAVER_WINDOW", "DISPLAY", "Exit status", "SIGTERM"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  EXPECT_EQ(help.back(), '\n');
  // It fits a terminal of 80 columns.
  std::size_t start = 0;
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
}

TEST(StartArgsTest, TheListOptionsStandAlone) {
  const KindCase cases[] = {
      {{"--add-to-xscreensaver"}, Kind::add_to_xscreensaver},
      {{"--remove-from-xscreensaver"}, Kind::remove_from_xscreensaver},
      {{"--add-to-autostart"}, Kind::add_to_autostart},
      {{"--remove-from-autostart"}, Kind::remove_from_autostart},
      {{"--help", "--add-to-xscreensaver"}, Kind::help},
      {{"--remove-from-autostart", "--when-idle", "5"}, Kind::refused},
      {{"/s", "--add-to-autostart"}, Kind::saver},
      // Another argument would be ignored or mean a second thing at once.
      {{"--add-to-xscreensaver", "--root"}, Kind::refused},
      // Like --help, they count only as the first argument: the mode rule
      // comes first, and later on they are arguments passed over.
      {{"/c", "--remove-from-xscreensaver"}, Kind::configure},
      {{"/s", "--add-to-xscreensaver"}, Kind::saver},
      {{"--add-to-xscreensaver=yes"}, Kind::saver},
  };
  for (const KindCase& c : cases) EXPECT_EQ(read(c.args).kind, c.kind) << joined(c.args);
  EXPECT_EQ(read({"--add-to-xscreensaver", "x"}).message,
            "vemu: --add-to-xscreensaver takes no other argument");
  EXPECT_EQ(read({"/s", "--add-to-autostart"}).notes,
            std::vector<std::string>{
                "vemu: \"--add-to-autostart\" passed over: it counts only as the first argument"});
}

TEST(StartArgsTest, WhenIdleTakesMinutesAndNothingElse) {
  struct Case {
    std::vector<const char*> args;
    double minutes;
  };
  const Case accepted[] = {
      {{"--when-idle", "5"}, 5},       {{"--when-idle=0.05"}, 0.05},
      {{"--when-idle", "0.01"}, 0.01}, {{"--when-idle", "1440"}, 1440},
      {{"--when-idle", "1.5e1"}, 15},
  };
  for (const Case& c : accepted) {
    const StartRequest r = read(c.args);
    ASSERT_EQ(r.kind, Kind::when_idle) << joined(c.args) << r.message;
    EXPECT_EQ(r.idle_minutes, c.minutes) << joined(c.args);
  }
  const char* const alone =
      "vemu: --when-idle takes no other argument: the saver it starts uses the stored settings";
  const RefusedCase refused[] = {
      {{"--when-idle"}, "vemu: --when-idle needs a value"},
      {{"--when-idle", "five"}, "vemu: --when-idle \"five\" is not a number"},
      {{"--when-idle", "5m"}, "vemu: --when-idle \"5m\" is not a number"},
      {{"--when-idle", "nan"}, "vemu: --when-idle \"nan\" is not a number"},
      {{"--when-idle", "0"}, "vemu: --when-idle 0 is outside 0.01 to 1440"},
      {{"--when-idle", "-5"}, "vemu: --when-idle -5 is outside 0.01 to 1440"},
      {{"--when-idle", "1441"}, "vemu: --when-idle 1441 is outside 0.01 to 1440"},
      {{"--when-idle", "1e400"}, "vemu: --when-idle 1e400 is outside 0.01 to 1440"},
      {{"--when-idle", "5", "--when-idle", "6"}, "vemu: --when-idle given twice"},
      {{"--when-idle", "5", "--drops", "60"}, alone},
      {{"--brightness=200", "--when-idle", "5"}, alone},
      {{"--when-idle", "5", "--root"}, alone},
      {{"--background", "--when-idle", "5"}, alone},
      {{"--when-idle", "5", "/s"}, alone},
      {{"--when-idle", "5", "--bogus"}, alone},
  };
  for (const RefusedCase& c : refused) {
    const StartRequest r = read(c.args);
    ASSERT_EQ(r.kind, Kind::refused) << joined(c.args);
    EXPECT_EQ(r.message, c.message) << joined(c.args);
  }
  // The mode rule still comes first.
  EXPECT_EQ(read({"/c", "--when-idle", "5"}).kind, Kind::configure);
}

}  // namespace
}  // namespace vemu
