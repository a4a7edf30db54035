#include "settings/overrides.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "settings/real_text.h"
#include "settings/settings.h"

namespace vemu {

namespace {

constexpr std::array<std::string_view, 3> kOverrideNames{"drops", "fineness", "brightness"};

}  // namespace

SceneParams SettingOverrides::applied_to(SceneParams stored) const {
  for (Setting s : kSettings) {
    if ((*this)[s]) stored[s] = *(*this)[s];
  }
  return stored;
}

std::string_view override_name(Setting s) {
  return kOverrideNames[index_of(s)];
}

std::optional<Setting> setting_named(std::string_view name) {
  for (Setting s : kSettings) {
    if (override_name(s) == name) return s;
  }
  return std::nullopt;
}

OverrideValue parse_override(Setting s, std::string_view text) {
  double value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, ec] = read_real(text.data(), end, value);
  if (text.empty() || ec != std::errc() || stop != end || !std::isfinite(value)) {
    return {std::nullopt, "\"" + std::string(text) + "\" is not a number"};
  }
  const SettingRule& rule = rule_of(s);
  if (value < rule.lower || value > rule.upper) {
    return {std::nullopt, std::string(text) + " is outside " + std::to_string(rule.lower) + " to " +
                              std::to_string(rule.upper)};
  }
  return {value, {}};
}

}  // namespace vemu
