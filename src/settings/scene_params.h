#pragma once

namespace vemu {

// The three validated setting values the saver hands to the scene. Real
// numbers: a hand-edited 120.5 reaches the scene as 120.5.
struct SceneParams {
  double obj_count = 100;
  double per_count = 10;
  double co_level = 128;
};

}  // namespace vemu
