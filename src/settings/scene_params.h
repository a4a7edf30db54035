#pragma once

#include <array>
#include <cstddef>

namespace vemu {

// The three user settings, in the order the readers read them and the writer
// writes them.
enum class Setting { drop_count = 0, ripple_fineness = 1, brightness = 2 };

inline constexpr std::array<Setting, 3> kSettings{Setting::drop_count, Setting::ripple_fineness,
                                                  Setting::brightness};

inline constexpr std::size_t index_of(Setting s) {
  return static_cast<std::size_t>(s);
}

// The three validated setting values the saver hands to the scene. Real
// numbers: a hand-edited 120.5 reaches the scene as 120.5.
struct SceneParams {
  double obj_count = 100;
  double per_count = 10;
  double co_level = 128;

  double& operator[](Setting s) { return this->*kFields[index_of(s)]; }
  double operator[](Setting s) const { return this->*kFields[index_of(s)]; }

 private:
  static constexpr std::array<double SceneParams::*, 3> kFields{
      &SceneParams::obj_count, &SceneParams::per_count, &SceneParams::co_level};
};

}  // namespace vemu
