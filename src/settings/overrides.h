#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace vemu {

// Setting values given for one run in place of the stored ones: the
// saver's and vemu-render's options named by the settings' option words
// (--drops). Nothing given is written anywhere.
struct SettingOverrides {
  std::array<std::optional<double>, kSettingCount> values;

  std::optional<double>& operator[](Setting s) { return values[index_of(s)]; }
  const std::optional<double>& operator[](Setting s) const { return values[index_of(s)]; }

  // The stored values with the given ones put in their place.
  SceneParams applied_to(SceneParams stored) const;
};

// The setting's option word ("drops"), from the settings' table.
std::string_view override_name(Setting s);

// The setting an override word names, if any.
std::optional<Setting> setting_named(std::string_view name);

// One override's value: a real number in C notation (a period as the decimal
// point whatever the locale), the whole text, within the setting's limits. A
// value outside them is refused, not replaced by the default as a stored one
// is: whoever typed it is there to be told. A number too large or too small
// for a double (1e400, 1e-400) is such a value; "inf" and "nan" are words.
struct OverrideValue {
  std::optional<double> value;
  std::string error;  // when refused: "\"x\" is not a number", "300 is outside 50 to 200"
};
OverrideValue parse_override(Setting s, std::string_view text);
// The same rules for any other option's real number, between `lower` and
// `upper` (both included); `limits` is how the message names them
// ("0.01 to 1440").
OverrideValue parse_real_within(std::string_view text, double lower, double upper,
                                std::string_view limits);

}  // namespace vemu
