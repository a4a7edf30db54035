#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/scene_params.h"
#include "settings/store.h"

namespace vemu {

inline constexpr std::string_view kAppName = "Kalodrin";

// One user setting: where it is stored, its limits (both included) and the
// value that replaces anything outside them.
struct SettingRule {
  std::string_view section;
  std::string_view key;
  int lower;
  int upper;
  int fallback;
};

// In the order the readers read them and the writer writes them.
inline constexpr std::array<SettingRule, 3> kSettingRules{{
    {"Object", "Object", 50, 200, 100},  // drop count
    {"Object", "Per", 3, 40, 10},        // ripple fineness
    {"Color", "Co", 64, 255, 128},       // brightness
}};

enum class Setting { drop_count = 0, ripple_fineness = 1, brightness = 2 };

inline constexpr const SettingRule& rule_of(Setting s) {
  return kSettingRules[static_cast<int>(s)];
}

// The dialog's three whole numbers, in the order of kSettingRules.
struct DialogValues {
  std::int16_t obj = 100;
  std::int16_t per = 10;
  std::int16_t co = 128;

  friend bool operator==(const DialogValues&, const DialogValues&) = default;
};

// Reads a number from the start of a text: blanks, tabs and line feeds are
// dropped wherever they stand; an optional sign, digits with at most one
// period, an optional exponent; &H and &O prefixes for hexadecimal and octal.
// Reading stops at the first character that cannot continue the number; a
// text without a number reads as 0. Total: any input gives a value, which may
// be infinite for huge numbers.
double recognize_number(std::string_view text);

// The whole text as a 16-bit whole number, with decimal_point as the decimal
// separator, rounding halves to even. Nothing when the text is not a number as
// a whole or lies outside -32768..32767.
std::optional<std::int16_t> convert_int16(std::string_view text, std::string_view decimal_point);

// v within [lower, upper] is kept, anything else (NaN included) is the fallback.
double validate(const SettingRule& rule, double v);

// The saver's reading of all three settings.
SceneParams read_scene_params(SettingsStore& store);

// The dialog's reading of all three settings.
DialogValues read_dialog_values(SettingsStore& store, std::string_view decimal_point);

// Saves the three numbers as plain decimal text in the fixed order and commits
// them. Returns an empty string on success, otherwise the store's reason.
std::string write_dialog_values(SettingsStore& store, const DialogValues& values);

}  // namespace vemu
