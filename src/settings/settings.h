#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/number.h"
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

inline constexpr const SettingRule& rule_of(Setting s) {
  return kSettingRules[index_of(s)];
}

// The dialog's three whole numbers, in the order of kSettingRules.
struct DialogValues {
  std::int16_t obj = 100;
  std::int16_t per = 10;
  std::int16_t co = 128;

  std::int16_t& operator[](Setting s) { return this->*kFields[index_of(s)]; }
  std::int16_t operator[](Setting s) const { return this->*kFields[index_of(s)]; }
  friend bool operator==(const DialogValues&, const DialogValues&) = default;

 private:
  static constexpr std::array<std::int16_t DialogValues::*, 3> kFields{
      &DialogValues::obj, &DialogValues::per, &DialogValues::co};
};

// v within [lower, upper] is kept, anything else (NaN included) is the fallback.
double validate(const SettingRule& rule, double v);

// The saver's reading of all three settings.
SceneParams read_scene_params(SettingsStore& store);

// The dialog's reading of all three settings.
DialogValues read_dialog_values(SettingsStore& store, std::string_view decimal_point);

// Saves the three numbers as plain decimal text in the fixed order and commits
// them. Returns an empty string on success, otherwise the store's reason.
[[nodiscard]] std::string write_dialog_values(SettingsStore& store, const DialogValues& values);

}  // namespace vemu
