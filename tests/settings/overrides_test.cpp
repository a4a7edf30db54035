/*
 * Checks how single settings are overridden: a word names a setting, a text is parsed into a value
 * or an error message, and the values given are laid over stored scene parameters. Parsing is
 * strict and takes the limits from the setting, so a text that is no number and a number out of
 * range get different messages. One test switches the numeric locale, which the whole process
 * shares, and puts it back at its end.
 */
#include "settings/overrides.h"

#include <gtest/gtest.h>

#include <clocale>

namespace vemu {
namespace {

// In each row either the value is set and the error is empty, or the other way round.
struct ValueCase {
  Setting setting;
  std::string_view text;
  std::optional<double> value;
  std::string_view error;
};

// The form is judged before the size: "1e400x" is reported as no number although its digits alone
// would be out of range. Messages repeat the text as typed, so 1e400 doesn't turn into "inf".
TEST(Overrides, ValuesAreRealNumbersWithinTheLimitsBothIncluded) {
  const ValueCase cases[] = {
      {Setting::drop_count, "50", 50, ""},
      {Setting::drop_count, "200", 200, ""},
      {Setting::drop_count, "120.5", 120.5, ""},
      {Setting::drop_count, "1.2e2", 120, ""},
      {Setting::ripple_fineness, "3", 3, ""},
      {Setting::brightness, "255", 255, ""},
      {Setting::drop_count, "49.99", std::nullopt, "49.99 is outside 50 to 200"},
      {Setting::drop_count, "201", std::nullopt, "201 is outside 50 to 200"},
      {Setting::ripple_fineness, "40.5", std::nullopt, "40.5 is outside 3 to 40"},
      {Setting::brightness, "63", std::nullopt, "63 is outside 64 to 255"},
      {Setting::brightness, "-128", std::nullopt, "-128 is outside 64 to 255"},
      {Setting::brightness, "", std::nullopt, "\"\" is not a number"},
      {Setting::brightness, "nan", std::nullopt, "\"nan\" is not a number"},
      {Setting::brightness, "inf", std::nullopt, "\"inf\" is not a number"},
      // Beyond the doubles either way: numbers, out of range.
      {Setting::brightness, "1e999", std::nullopt, "1e999 is outside 64 to 255"},
      {Setting::drop_count, "1e400", std::nullopt, "1e400 is outside 50 to 200"},
      {Setting::drop_count, "1e-400", std::nullopt, "1e-400 is outside 50 to 200"},
      {Setting::drop_count, "-1e400", std::nullopt, "-1e400 is outside 50 to 200"},
      {Setting::drop_count, "1e400x", std::nullopt, "\"1e400x\" is not a number"},
      {Setting::drop_count, "100abc", std::nullopt, "\"100abc\" is not a number"},
      {Setting::drop_count, " 100", std::nullopt, "\" 100\" is not a number"},
      {Setting::drop_count, "+100", std::nullopt, "\"+100\" is not a number"},
      {Setting::drop_count, "100,5", std::nullopt, "\"100,5\" is not a number"},
      {Setting::drop_count, "0x64", std::nullopt, "\"0x64\" is not a number"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.text);
    const OverrideValue got = parse_override(c.setting, c.text);
    EXPECT_EQ(got.value, c.value);
    EXPECT_EQ(got.error, c.error);
  }
}

TEST(Overrides, TheDecimalPointIsAPeriodWhateverTheLocale) {
  const char* const before = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string the pointer refers to.
  const std::string saved = before ? before : "C";
  // A failed call leaves the locale as it was, so skipping here needs no restoring.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale here";
  // EXPECT rather than ASSERT, so a failure still reaches the line that restores the locale.
  EXPECT_EQ(parse_override(Setting::drop_count, "120.5").value, 120.5);
  EXPECT_FALSE(parse_override(Setting::drop_count, "120,5").value);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Overrides, OnlyTheGivenValuesReplaceTheStoredOnes) {
  SettingOverrides given;
  given[Setting::ripple_fineness] = 40;
  // Three different stored numbers, so a value landing in the wrong field would show: only the 5
  // gives way to 40.
  const SceneParams got = given.applied_to(SceneParams{150, 5, 70});
  EXPECT_EQ(got.obj_count, 150);
  EXPECT_EQ(got.per_count, 40);
  EXPECT_EQ(got.co_level, 70);
}

// Words must match exactly, without leading dashes and in the same case.
TEST(Overrides, EachSettingHasOneWordAndTheWordsNameThemBack) {
  for (Setting s : kSettings) {
    EXPECT_EQ(setting_named(override_name(s)), s);
    EXPECT_EQ(override_name(s), rule_of(s).option);
  }
  // The loop would accept any consistent set of words; this pins one of them down.
  EXPECT_EQ(override_name(Setting::drop_count), "drops");
  EXPECT_FALSE(setting_named("Drops"));
  EXPECT_FALSE(setting_named("--drops"));
  EXPECT_FALSE(setting_named(""));
}

}  // namespace
}  // namespace vemu
