#pragma once

#include <array>
#include <cstddef>

namespace vemu {

// The user settings by name, in the order of their table (kSettingRules in
// settings/settings.h), which is the order the readers read them and the
// writer writes them.
enum class Setting { drop_count = 0, ripple_fineness = 1, brightness = 2 };

inline constexpr std::size_t index_of(Setting s) {
  return static_cast<std::size_t>(s);
}

// The validated setting values the saver hands to the scene, one named field
// for each row of the settings' table (settings.h checks, when it is
// compiled, that the fields, their order and their defaults match the
// table). Real numbers: a hand-edited 120.5 reaches the scene as 120.5.
struct SceneParams {
  double obj_count = 100;
  double per_count = 10;
  double co_level = 128;

  double& operator[](Setting s) { return this->*kFields[index_of(s)]; }
  double operator[](Setting s) const { return this->*kFields[index_of(s)]; }

  // The field of each setting, in the order of the table.
  static constexpr auto kFields = std::to_array<double SceneParams::*>(
      {&SceneParams::obj_count, &SceneParams::per_count, &SceneParams::co_level});
};

}  // namespace vemu
