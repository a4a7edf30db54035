#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/number.h"
#include "settings/scene_params.h"
#include "settings/store.h"

namespace vemu {

inline constexpr std::string_view kAppName = "Kalodrin";

// One user setting: where it is stored, its limits (both included), the
// value that replaces anything outside them, and the words every place that
// names it takes from here (the option, the dialog, the help and the manual
// page, the XScreenSaver slider).
struct SettingRule {
  Setting setting;
  std::string_view section;
  std::string_view key;
  int lower;
  int upper;
  int fallback;
  // The option word: "--drops" on the command line, the slider's id and the
  // page's address word.
  std::string_view option;
  // What the dialog's label beside the setting's scroll bar says.
  std::string_view dialog_label;
  // The setting in a few words, as the help and the manual page name it.
  std::string_view name;
  // What it does, lower case and without a full stop: a line of --help and
  // of the manual page.
  std::string_view summary;
  // The XScreenSaver slider: its label and the words at its two ends.
  std::string_view slider_label;
  std::string_view slider_low;
  std::string_view slider_high;
};

// The settings' table, in the order the readers read them and the writer
// writes them. Every list of the settings follows from it: the readers and
// the writer, the options of vemu and vemu-render and their help, the
// manual page's and the hack description's lines, the dialog's values and
// the scripts' table. A new setting is a row here with its name in Setting
// and its field in SceneParams (both checked below), its use in the scene,
// its row of the dialog (kDialogRows in dialog_rules.h, checked there), and
// the tests of what it does.
inline constexpr auto kSettingRules = std::to_array<SettingRule>({
    {.setting = Setting::drop_count,
     .section = "Object",
     .key = "Object",
     .lower = 50,
     .upper = 200,
     .fallback = 100,
     .option = "drops",
     .dialog_label = "出現数",
     .name = "drop count",
     .summary = "how many drops may be in the air",
     .slider_label = "Drop count",
     .slider_low = "Few",
     .slider_high = "Many"},
    {.setting = Setting::ripple_fineness,
     .section = "Object",
     .key = "Per",
     .lower = 3,
     .upper = 40,
     .fallback = 10,
     .option = "fineness",
     .dialog_label = "細かさ",
     .name = "ripple fineness",
     .summary = "how many segments a ripple's outline has",
     .slider_label = "Ripple fineness",
     .slider_low = "Coarse",
     .slider_high = "Fine"},
    {.setting = Setting::brightness,
     .section = "Color",
     .key = "Co",
     .lower = 64,
     .upper = 255,
     .fallback = 128,
     .option = "brightness",
     .dialog_label = "明るさ",
     .name = "brightness",
     .summary = "how bright the picture is",
     .slider_label = "Brightness",
     .slider_low = "Dim",
     .slider_high = "Bright"},
});

inline constexpr std::size_t kSettingCount = kSettingRules.size();

// Every setting, in the order of the table.
inline constexpr std::array<Setting, kSettingCount> kSettings = [] {
  std::array<Setting, kSettingCount> all{};
  for (std::size_t i = 0; i < kSettingCount; ++i) all[i] = kSettingRules[i].setting;
  return all;
}();

inline constexpr const SettingRule& rule_of(Setting s) {
  return kSettingRules[index_of(s)];
}

namespace table_checks {

constexpr bool rows_in_the_order_of_their_names() {
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    if (index_of(kSettingRules[i].setting) != i) return false;
  }
  return true;
}

constexpr bool scene_fields_follow_the_table() {
  const SceneParams defaults;
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    if (defaults.*SceneParams::kFields[i] != kSettingRules[i].fallback) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (SceneParams::kFields[i] == SceneParams::kFields[j]) return false;
    }
  }
  return true;
}

constexpr bool limits_are_16_bit_and_hold_the_default() {
  for (const SettingRule& r : kSettingRules) {
    if (r.lower < INT16_MIN || r.upper > INT16_MAX || r.lower > r.fallback || r.fallback > r.upper)
      return false;
    // An absent setting reads as "0", which must fall back to the default.
    if (r.lower <= 0) return false;
  }
  return true;
}

static_assert(rows_in_the_order_of_their_names(), "row i of kSettingRules names Setting i");
static_assert(SceneParams::kFields.size() == kSettingCount &&
                  sizeof(SceneParams) == kSettingCount * sizeof(double),
              "SceneParams has one field for each row of kSettingRules");
static_assert(scene_fields_follow_the_table(),
              "SceneParams' fields, in the table's order, start at the table's defaults");
static_assert(limits_are_16_bit_and_hold_the_default(),
              "limits are 16-bit numbers above 0 around the default");

}  // namespace table_checks

// The dialog's whole numbers, one for each setting in the order of the
// table: the defaults, or one number given for every setting. A list that
// leaves settings out does not compile, so a list written before a setting
// was added cannot quietly give the new one 0.
class DialogValues {
 public:
  constexpr DialogValues() {
    for (std::size_t i = 0; i < kSettingCount; ++i)
      m_numbers[i] = static_cast<std::int16_t>(kSettingRules[i].fallback);
  }
  template <std::convertible_to<std::int16_t>... Number>
  requires(sizeof...(Number) == kSettingCount) constexpr explicit DialogValues(Number... numbers)
      : m_numbers{static_cast<std::int16_t>(numbers)...} {}

  std::int16_t& operator[](Setting s) { return m_numbers[index_of(s)]; }
  std::int16_t operator[](Setting s) const { return m_numbers[index_of(s)]; }
  friend bool operator==(const DialogValues&, const DialogValues&) = default;

 private:
  std::array<std::int16_t, kSettingCount> m_numbers{};
};

// v within [lower, upper] is kept, anything else (NaN included) is the fallback.
double validate(const SettingRule& rule, double v);

// The saver's reading of all the settings.
SceneParams read_scene_params(SettingsStore& store);

// The dialog's reading of all the settings.
DialogValues read_dialog_values(SettingsStore& store, std::string_view decimal_point);

// Saves the numbers as plain decimal text in the table's order and commits
// them. Returns an empty string on success, otherwise the store's reason.
[[nodiscard]] std::string write_dialog_values(SettingsStore& store, const DialogValues& values);

}  // namespace vemu
