// The two readers and the writer of the three user settings.

#include <array>
#include <cstdint>
#include <string>

#include "settings/settings.h"

namespace vemu {

namespace {

// Every read passes "0": an absent setting is then below every lower limit
// and the reader falls back to the default.
constexpr std::string_view kAbsentText = "0";

std::string stored_text(SettingsStore& store, const SettingRule& rule) {
  return store.get(kAppName, rule.section, rule.key, kAbsentText);
}

}  // namespace

double validate(const SettingRule& rule, double v) {
  // Written so that NaN, which compares false with everything, also falls back.
  if (v >= rule.lower && v <= rule.upper) return v;
  return rule.fallback;
}

SceneParams read_scene_params(SettingsStore& store) {
  std::array<double, kSettingRules.size()> v{};
  for (std::size_t i = 0; i < kSettingRules.size(); ++i) {
    v[i] = validate(kSettingRules[i], recognize_number(stored_text(store, kSettingRules[i])));
  }
  SceneParams p;
  p.obj_count = v[0];
  p.per_count = v[1];
  p.co_level = v[2];
  return p;
}

DialogValues read_dialog_values(SettingsStore& store, std::string_view decimal_point) {
  std::array<std::int16_t, kSettingRules.size()> v{};
  for (std::size_t i = 0; i < kSettingRules.size(); ++i) {
    const SettingRule& rule = kSettingRules[i];
    const std::optional<std::int16_t> n = convert_int16(stored_text(store, rule), decimal_point);
    // A text that is no 16-bit number counts as out of range. The limits are
    // 16-bit numbers themselves, so the validated value always fits.
    v[i] = n ? static_cast<std::int16_t>(validate(rule, *n))
             : static_cast<std::int16_t>(rule.fallback);
  }
  DialogValues d;
  d.obj = v[0];
  d.per = v[1];
  d.co = v[2];
  return d;
}

std::string write_dialog_values(SettingsStore& store, const DialogValues& values) {
  const std::array<std::int16_t, kSettingRules.size()> v{values.obj, values.per, values.co};
  for (std::size_t i = 0; i < kSettingRules.size(); ++i) {
    store.save(kAppName, kSettingRules[i].section, kSettingRules[i].key, std::to_string(v[i]));
  }
  return store.commit();
}

}  // namespace vemu
