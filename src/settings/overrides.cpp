#include "settings/overrides.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include "settings/real_text.h"
#include "settings/settings.h"

namespace vemu {

SceneParams SettingOverrides::applied_to(SceneParams stored) const {
  for (Setting s : kSettings) {
    // Tests whether a value was given, not whether it is nonzero, so an override of 0 still
    // replaces the stored one.
    if ((*this)[s]) stored[s] = *(*this)[s];
  }
  return stored;
}

std::string_view override_name(Setting s) {
  return rule_of(s).option;
}

std::optional<Setting> setting_named(std::string_view name) {
  for (Setting s : kSettings) {
    if (override_name(s) == name) return s;
  }
  return std::nullopt;
}

OverrideValue parse_override(Setting s, std::string_view text) {
  const SettingRule& rule = rule_of(s);
  return parse_real_within(text, rule.lower, rule.upper,
                           std::to_string(rule.lower) + " to " + std::to_string(rule.upper));
}

OverrideValue parse_real_within(std::string_view text, double lower, double upper,
                                std::string_view limits) {
  auto outside = [&] {
    std::string error(text);
    error.append(" is outside ").append(limits);
    return OverrideValue{std::nullopt, std::move(error)};
  };
  double value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, ec] = read_real(text.data(), end, value);
  const bool whole = !text.empty() && stop == end;
  // Beyond the doubles either way (1e400, 1e-400) the text is still a
  // number, only far outside every limit.
  if (whole && ec == std::errc::result_out_of_range) return outside();
  if (!whole || ec != std::errc() || !std::isfinite(value)) {
    std::string error = "\"";
    error.append(text).append("\" is not a number");
    return {std::nullopt, std::move(error)};
  }
  if (value < lower || value > upper) return outside();
  return {value, {}};
}

}  // namespace vemu
