#include "scene/scene.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <string>

#include "scene/counting.h"
#include "settings/settings.h"
#include "window/rounding.h"

// The drop pass is computed in single precision; a target that evaluates
// float expressions in a wider format would give other pictures and traces.
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
#error "the scene needs float arithmetic evaluated in float (FLT_EVAL_METHOD 0)"
#endif

namespace vemu {

// The tables are sized for the settings' upper limits: a slot for every drop
// and every ripple that can be in the air at once, counted from 0, and a
// trigonometric entry for every corner of the finest ripple outline.
static_assert(kDropSlots == rule_of(Setting::drop_count).upper + 1);
static_assert(kRippleSlots == rule_of(Setting::drop_count).upper / 2 + 1);
static_assert(kTrigEntries == rule_of(Setting::ripple_fineness).upper + 1);

namespace {

// The readers validate every value; one outside its limits would index past
// the tables.
void require_within_limits(const SceneParams& params) {
  for (const SettingRule& rule : kSettingRules) {
    const double v = params[rule.setting];
    if (!(v >= rule.lower && v <= rule.upper)) {
      throw std::out_of_range(std::string(rule.option) + " " + std::to_string(v) + " is outside " +
                              std::to_string(rule.lower) + " to " + std::to_string(rule.upper));
    }
  }
}

std::uint8_t channel(double v) {
  // Over the depths that occur both channels stay within 0 to 255; the clamp
  // only keeps a stray depth from wrapping round.
  const double rounded = round_half_even(v);
  if (!(rounded > 0)) return 0;
  if (rounded > 255) return 255;
  return static_cast<std::uint8_t>(rounded);
}

}  // namespace

bool drop_accepted(float x, float z) {
  return !(std::fabs(static_cast<double>(x)) > static_cast<double>(z) + 1.0);
}

void Scene::prepare(const SceneParams& params) {
  require_within_limits(params);

  m_params = params;
  m_drop_tbl = {};
  m_ripple_tbl = {};
  m_sin_tbl = {};
  m_cos_tbl = {};
  m_land_index = 0;

  m_ripple_count = params.obj_count / 2;
  m_spawn_limit = params.obj_count / 25;
  m_green_base = params.co_level / 2;
  m_fade = params.co_level / 140;

  for (double i : counting(0, params.obj_count - 1)) m_drop_tbl[table_index(i)].h = kDropFree;
  for (double i : counting(0, m_ripple_count - 1)) m_ripple_tbl[table_index(i)].life = kRippleFree;

  // 3.14, not pi: the last angle stops a little short of a full turn, so a
  // ripple's outline does not quite close.
  for (double k : counting(0, params.per_count)) {
    const double angle = ((3.14 / params.per_count) * k) * 2;
    m_sin_tbl[table_index(k)] = std::sin(angle);
    m_cos_tbl[table_index(k)] = std::cos(angle);
  }
}

void Scene::frame(Canvas& canvas, WindowMeasures m) {
  seting();
  canvas.clear();
  drop_pass(canvas, m);
  ripple_pass(canvas, m);
}

void Scene::seting() {
  const double obj_count = m_params.obj_count;
  double k = 0;
  for ([[maybe_unused]] double a : counting(0, m_spawn_limit)) {
    while (m_drop_tbl[table_index(k)].h != kDropFree) {
      k = k + 1;
      // Every slot from here on is busy: no further drop this frame, and no
      // slot at or above obj_count is ever looked at.
      if (!(k < obj_count)) return;
    }
    DropSlot& slot = m_drop_tbl[table_index(k)];
    // x first, then z; each computed in double from the single-precision
    // number and only then stored in single precision.
    slot.x = static_cast<float>(100.0 * static_cast<double>(m_rnd->rnd()) - 50.0);
    slot.z = static_cast<float>(50.0 * static_cast<double>(m_rnd->rnd()) + 10.0);
    slot.h = -slot.z;
    // A rejected draw leaves the slot free, so the next attempt draws for the
    // same slot again.
    if (!drop_accepted(slot.x, slot.z)) slot.h = kDropFree;
  }
}

void Scene::drop_pass(Canvas& canvas, WindowMeasures m) {
  const float screen_h = m.screen_h;
  const float center_x = m.center_x;
  for (double i : counting(0, m_params.obj_count - 1)) {
    const std::size_t index = table_index(i);
    DropSlot& drop = m_drop_tbl[index];
    if (drop.h == kDropFree) continue;
    const Rgb c = depth_color(drop.z);
    // Single precision throughout, in exactly this grouping.
    const float X = (screen_h * drop.x) / drop.z + center_x;
    const float Y = (screen_h * drop.h) / drop.z + screen_h / 2.0f;
    const float offset = (screen_h * 2.0f) / drop.z;
    canvas.line_by(X, Y, 0.0f, offset, c);
    drop.h = drop.h + 2.0f;
    if (drop.h > 2.0f) {
      drop.h = kDropFree;
      m_land_index = index;
      obj_set();
    }
  }
}

void Scene::obj_set() {
  double j = 0;
  while (m_ripple_tbl[table_index(j)].life != kRippleFree) {
    j = j + 1;
    if (!(j < m_ripple_count)) return;
  }
  RippleSlot& ripple = m_ripple_tbl[table_index(j)];
  const DropSlot& drop = m_drop_tbl[m_land_index];
  ripple.x = drop.x;
  ripple.z = drop.z;
  ripple.r = 0;
  ripple.life = 7;
}

void Scene::ripple_pass(Canvas& canvas, WindowMeasures m) {
  const double per_count = m_params.per_count;
  const std::size_t last = table_index(per_count);
  const std::size_t before_last = table_index(per_count - 1);
  for (double i : counting(0, m_ripple_count - 1)) {
    RippleSlot& ripple = m_ripple_tbl[table_index(i)];
    if (ripple.life <= 0) continue;
    ripple.r = ripple.r + ripple.life / 10.0;

    const double x = ripple.x;
    const double z = ripple.z;
    const double r = ripple.r;
    auto point = [&](std::size_t k) {
      return project(x + r * m_cos_tbl[k], 5, z + r * m_sin_tbl[k], m);
    };
    const Rgb c = depth_color(z + r * m_sin_tbl[last]);

    const ScenePoint from = point(before_last);
    const ScenePoint to = point(last);
    canvas.line(static_cast<float>(from.x), static_cast<float>(from.y), static_cast<float>(to.x),
                static_cast<float>(to.y), c);
    for (double k : counting_down(per_count - 1, 0)) {
      const ScenePoint p = point(table_index(k));
      canvas.line_to(static_cast<float>(p.x), static_cast<float>(p.y), c);
    }

    ripple.life = ripple.life - 1;
    if (ripple.life <= 0) ripple.life = kRippleFree;
  }
}

ScenePoint Scene::project(double x, double y, double z, WindowMeasures m) {
  const double screen_h = m.screen_h;
  const double center_x = m.center_x;
  return {screen_h * (x / z) + center_x, screen_h * (y / z) + screen_h / 2};
}

Rgb Scene::depth_color(double d) const {
  return {0, channel(m_green_base - m_fade * d), channel(m_params.co_level - m_fade * d)};
}

}  // namespace vemu
