#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "settings/scene_params.h"

namespace vemu {

// Setting values given for one run in place of the stored ones: the
// saver's and vemu-render's --drops, --fineness and --brightness. Nothing
// given is written anywhere.
struct SettingOverrides {
  std::array<std::optional<double>, 3> values;

  std::optional<double>& operator[](Setting s) { return values[index_of(s)]; }
  const std::optional<double>& operator[](Setting s) const { return values[index_of(s)]; }

  // The stored values with the given ones put in their place.
  SceneParams applied_to(SceneParams stored) const;
};

// "drops", "fineness", "brightness": the word the options are made of.
std::string_view override_name(Setting s);

// The setting an override word names, if any.
std::optional<Setting> setting_named(std::string_view name);

// One override's value: a finite real number in C notation (a period as the
// decimal point whatever the locale), the whole text, within the setting's
// limits. A value outside them is refused, not replaced by the default as a
// stored one is: whoever typed it is there to be told.
struct OverrideValue {
  std::optional<double> value;
  std::string error;  // when refused: "\"x\" is not a number", "300 is outside 50 to 200"
};
OverrideValue parse_override(Setting s, std::string_view text);

}  // namespace vemu
