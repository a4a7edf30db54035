#pragma once

#include <array>
#include <cstddef>

#include "scene/random.h"
#include "settings/scene_params.h"
#include "window/canvas.h"
#include "window/shell.h"

namespace vemu {

// A drop: lateral position, depth and height. The height is also the slot's
// state: kDropFree marks a free slot.
struct DropSlot {
  float x = 0;
  float z = 0;
  float h = 0;

  friend bool operator==(const DropSlot&, const DropSlot&) = default;
};

// A ripple: its centre on the ground (copied from the landed drop), its
// radius and its remaining life, 7 down to 1 while alive; kRippleFree marks a
// free slot.
struct RippleSlot {
  float x = 0;
  float z = 0;
  double r = 0;
  int life = 0;

  friend bool operator==(const RippleSlot&, const RippleSlot&) = default;
};

struct ScenePoint {
  double x = 0;
  double y = 0;
};

inline constexpr std::size_t kDropSlots = 201;
inline constexpr std::size_t kRippleSlots = 101;
inline constexpr std::size_t kTrigEntries = 41;
inline constexpr float kDropFree = 5;
inline constexpr int kRippleFree = -1;

// The drop spawner's test: a draw is kept only when |x| <= z + 1, which holds
// the drop near the visible width of the window.
bool drop_accepted(float x, float z);

// The perspective scene: drops falling towards the ground plane y = 5 and the
// ripples they start there. The whole state lives in this object; the shell
// prepares it once and then calls frame() once per frame, handing over the
// canvas and the window measures of that frame. Numbers are double precision
// except where a rule below says single.
class Scene {
 public:
  // The scene draws its numbers from rnd, which must outlive it.
  explicit Scene(RandomSource& rnd) : m_rnd(&rnd) {}

  // Derived values, free slots and the trigonometric tables. The values must
  // lie within the settings' limits (the tables are sized for them); anything
  // else is refused with std::out_of_range.
  void prepare(const SceneParams& params);

  // One frame: seting, clear, the drop pass, the ripple pass.
  void frame(Canvas& canvas, WindowMeasures m);

  // The steps of a frame, for the frame's callers and for tests.
  void seting();
  void drop_pass(Canvas& canvas, WindowMeasures m);
  void ripple_pass(Canvas& canvas, WindowMeasures m);

  // Scene point to window pixels: X = screen_h * (x / z) + center_x,
  // Y = screen_h * (y / z) + screen_h / 2.
  static ScenePoint project(double x, double y, double z, WindowMeasures m);
  // Red 0; green and blue fall off with depth from green_base and co_level.
  Rgb depth_color(double d) const;

  const SceneParams& params() const { return m_params; }
  double ripple_count() const { return m_ripple_count; }
  double spawn_limit() const { return m_spawn_limit; }
  double green_base() const { return m_green_base; }
  double fade() const { return m_fade; }

  const std::array<DropSlot, kDropSlots>& drop_tbl() const { return m_drop_tbl; }
  const std::array<RippleSlot, kRippleSlots>& ripple_tbl() const { return m_ripple_tbl; }
  const std::array<double, kTrigEntries>& sin_tbl() const { return m_sin_tbl; }
  const std::array<double, kTrigEntries>& cos_tbl() const { return m_cos_tbl; }
  std::size_t land_index() const { return m_land_index; }

 private:
  // Starts a ripple where the drop in land_index landed; only the drop pass
  // calls it.
  void obj_set();

  RandomSource* m_rnd;
  SceneParams m_params;
  double m_ripple_count = 0;
  double m_spawn_limit = 0;
  double m_green_base = 0;
  double m_fade = 0;
  std::array<DropSlot, kDropSlots> m_drop_tbl{};
  std::array<RippleSlot, kRippleSlots> m_ripple_tbl{};
  std::array<double, kTrigEntries> m_sin_tbl{};
  std::array<double, kTrigEntries> m_cos_tbl{};
  std::size_t m_land_index = 0;
};

}  // namespace vemu
