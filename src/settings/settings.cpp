// The two readers and the writer of the user settings.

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
  SceneParams p;
  for (Setting s : kSettings) {
    const SettingRule& rule = rule_of(s);
    p[s] = validate(rule, recognize_number(stored_text(store, rule)));
  }
  return p;
}

DialogValues read_dialog_values(SettingsStore& store, std::string_view decimal_point) {
  DialogValues d;
  for (Setting s : kSettings) {
    const SettingRule& rule = rule_of(s);
    const std::optional<std::int16_t> n = convert_int16(stored_text(store, rule), decimal_point);
    // A text that is no 16-bit number counts as out of range. The limits are
    // 16-bit numbers themselves, so the validated value always fits.
    d[s] = n ? static_cast<std::int16_t>(validate(rule, *n))
             : static_cast<std::int16_t>(rule.fallback);
  }
  return d;
}

std::string write_dialog_values(SettingsStore& store, const DialogValues& values) {
  for (Setting s : kSettings) {
    const SettingRule& rule = rule_of(s);
    store.save(kAppName, rule.section, rule.key, std::to_string(values[s]));
  }
  return store.commit();
}

}  // namespace vemu
