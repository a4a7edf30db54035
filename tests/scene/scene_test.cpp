// The scene's rules, driven through scripted random numbers and a canvas that
// records what it is asked to draw.
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "scene/counting.h"
#include "support/recording_canvas.h"
#include "support/scripted_random.h"

namespace vemu {
namespace {

using fakes::DrawOp;
using fakes::RecordingCanvas;
using fakes::ScriptedRandom;
using Kind = DrawOp::Kind;

constexpr WindowMeasures kScreen{600.0f, 400.0f};  // an 800 x 600 window

// The numbers that place a drop at x, z exactly when both are representable.
float rnd_for_x(double x) {
  return static_cast<float>((x + 50.0) / 100.0);
}
float rnd_for_z(double z) {
  return static_cast<float>((z - 10.0) / 50.0);
}

SceneParams params(double obj, double per = 10, double co = 128) {
  return {obj, per, co};
}

// ---------------------------------------------------------------------------
// Preparation, derived values and the two rules

struct DerivedCase {
  SceneParams in;
  double ripple_count, spawn_limit, green_base, fade;
};

TEST(ScenePrepare, DerivedValues) {
  const DerivedCase cases[] = {
      {{100, 10, 128}, 50, 4, 64, 128.0 / 140},
      {{101, 10, 128}, 50.5, 4.04, 64, 128.0 / 140},
      {{50, 3, 64}, 25, 2, 32, 64.0 / 140},
      {{200, 40, 255}, 100, 8, 127.5, 255.0 / 140},
      {{120.5, 10, 128}, 60.25, 4.82, 64, 128.0 / 140},
  };
  for (const DerivedCase& c : cases) {
    ScriptedRandom rnd;
    Scene scene(rnd);
    scene.prepare(c.in);
    SCOPED_TRACE(c.in.obj_count);
    EXPECT_EQ(scene.ripple_count(), c.ripple_count);
    EXPECT_EQ(scene.spawn_limit(), c.spawn_limit);
    EXPECT_EQ(scene.green_base(), c.green_base);
    EXPECT_EQ(scene.fade(), c.fade);
  }
  ScriptedRandom rnd;
  Scene scene(rnd);
  scene.prepare(params(100));
  EXPECT_NEAR(scene.fade(), 0.9142857142857143, 1e-15);
}

struct ColourCase {
  double co_level, depth;
  Rgb expected;
};

TEST(ScenePrepare, DepthColour) {
  const ColourCase cases[] = {
      {128, 35, {0, 32, 96}},
      {128, 10, {0, 55, 119}},
      {128, 60, {0, 9, 73}},
      // co_level 140 makes fade exactly 1, so these land on halves, which go
      // to the even neighbour: 69.5 -> 70, 139.5 -> 140, 68.5 -> 68, 138.5 -> 138.
      {140, 0.5, {0, 70, 140}},
      {140, 1.5, {0, 68, 138}},
      {255, 7.2, {0, 114, 242}},  // the nearest depth that occurs
  };
  for (const ColourCase& c : cases) {
    ScriptedRandom rnd;
    Scene scene(rnd);
    scene.prepare(params(100, 10, c.co_level));
    SCOPED_TRACE(::testing::PrintToString(c.depth));
    EXPECT_EQ(scene.depth_color(c.depth), c.expected);
  }
}

TEST(ScenePrepare, ProjectionPutsTheStartHeightHalfAWindowAboveTheTop) {
  for (double z : {10.0, 23.7, 59.9}) {
    const ScenePoint p = Scene::project(0, -z, z, kScreen);
    EXPECT_DOUBLE_EQ(p.y, -300);
    EXPECT_DOUBLE_EQ(p.x, 400);
  }
  // The ground at depth 10 lies on the bottom edge.
  EXPECT_DOUBLE_EQ(Scene::project(0, 5, 10, kScreen).y, 600);
}

TEST(ScenePrepare, TrigonometricTablesUse314AndDoNotClose) {
  // The last angle, ((3.14 / per) * per) * 2 in double precision, falls a
  // little short of a full turn; at fineness 3 the division rounds so that
  // it lands one unit in the last place elsewhere.
  struct Case {
    double per;
    double last_sin;
  };
  for (const Case c : {Case{3.0, -0.0031853017931388786}, Case{10.0, -0.0031853017931379904},
                       Case{40.0, -0.0031853017931379904}}) {
    ScriptedRandom rnd;
    Scene scene(rnd);
    scene.prepare(params(100, c.per));
    const auto last = static_cast<std::size_t>(c.per);
    SCOPED_TRACE(c.per);
    EXPECT_EQ(scene.sin_tbl()[0], 0.0);
    EXPECT_EQ(scene.cos_tbl()[0], 1.0);
    EXPECT_EQ(scene.sin_tbl()[last], c.last_sin);
    for (std::size_t k = last + 1; k < kTrigEntries; ++k) EXPECT_EQ(scene.sin_tbl()[k], 0.0);
  }
  // A fineness of 10.5 fills entries 0 to 10, with angles of that fineness.
  ScriptedRandom rnd;
  Scene scene(rnd);
  scene.prepare(params(100, 10.5));
  EXPECT_EQ(scene.cos_tbl()[10], 0.9546742332202846);
  EXPECT_EQ(scene.cos_tbl()[11], 0.0);
}

struct SlotCase {
  double obj_count;
  std::size_t free_drops, free_ripples;
};

TEST(ScenePrepare, SlotsFollowTheCountingRule) {
  const SlotCase cases[] = {
      {100, 100, 50}, {101, 101, 50}, {120.5, 120, 60}, {200, 200, 100}, {50, 50, 25}};
  for (const SlotCase& c : cases) {
    ScriptedRandom rnd;
    Scene scene(rnd);
    scene.prepare(params(c.obj_count));
    SCOPED_TRACE(c.obj_count);
    for (std::size_t i = 0; i < kDropSlots; ++i) {
      EXPECT_EQ(scene.drop_tbl()[i].h, i < c.free_drops ? kDropFree : 0.0f) << i;
    }
    for (std::size_t i = 0; i < kRippleSlots; ++i) {
      EXPECT_EQ(scene.ripple_tbl()[i].life, i < c.free_ripples ? kRippleFree : 0) << i;
    }
  }
}

TEST(ScenePrepare, RefusesValuesTheTablesCannotHold) {
  ScriptedRandom rnd;
  Scene scene(rnd);
  for (const SceneParams& bad : {params(201), params(49.9), params(100, 41), params(100, 2.5),
                                 params(100, 10, 256), params(NAN)}) {
    EXPECT_THROW(scene.prepare(bad), std::out_of_range);
  }
}

TEST(Counting, RealBoundsAndIndices) {
  auto visit = [](Counted range) {
    std::vector<double> seen;
    for (double v : range) seen.push_back(v);
    return seen;
  };
  EXPECT_EQ(visit(counting(0, 2)), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(visit(counting(0, 49.5)).size(), 50u);
  EXPECT_EQ(visit(counting(0, -1)).size(), 0u);
  EXPECT_EQ(visit(counting_down(2.5, 0)), (std::vector<double>{2.5, 1.5, 0.5}));
  EXPECT_EQ(visit(counting_down(2, 0)), (std::vector<double>{2, 1, 0}));
  // Halves go to the even neighbour.
  EXPECT_EQ(table_index(0.5), 0u);
  EXPECT_EQ(table_index(1.5), 2u);
  EXPECT_EQ(table_index(2.5), 2u);
  EXPECT_EQ(table_index(9.5), 10u);
  EXPECT_EQ(table_index(10.5), 10u);
  EXPECT_EQ(table_index(10.6), 11u);
}

// ---------------------------------------------------------------------------
// The spawner

TEST(Seting, AcceptanceRule) {
  EXPECT_TRUE(drop_accepted(11.0f, 10.0f));
  EXPECT_TRUE(drop_accepted(-11.0f, 10.0f));
  EXPECT_FALSE(drop_accepted(11.5f, 10.0f));
  EXPECT_FALSE(drop_accepted(-11.5f, 10.0f));
  EXPECT_FALSE(drop_accepted(std::nextafter(11.0f, 12.0f), 10.0f));
  EXPECT_TRUE(drop_accepted(-50.0f, 59.9f));
}

struct DrawCase {
  const char* name;
  float x_rnd;
  bool accepted;
};

// At depth 10 the limit is |x| <= 11. The generator cannot make x exactly 11
// (0.61 has no float), so the accepted case is the last float below it.
TEST(Seting, RejectedDrawIsDrawnForAgainInTheSameFrame) {
  const DrawCase cases[] = {
      {"just inside", std::nextafter(0.61f, 0.0f), true},
      {"x 11.5", 0.615f, false},
      {"x -11.5", 0.385f, false},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRandom rnd({c.x_rnd, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f});
    Scene scene(rnd);
    scene.prepare(params(50));  // three attempts a frame
    scene.seting();
    EXPECT_EQ(rnd.used(), 6u);
    const auto& d = scene.drop_tbl();
    if (c.accepted) {
      EXPECT_EQ(d[0].z, 10.0f);
      EXPECT_EQ(d[0].h, -10.0f);
      EXPECT_NEAR(d[0].x, 11.0f, 1e-5);
      EXPECT_EQ(d[1].x, 0.0f);
      EXPECT_EQ(d[1].z, 35.0f);
      EXPECT_EQ(d[2].x, 0.0f);
      EXPECT_EQ(d[3].h, kDropFree);
    } else {
      // Slot 0 got the second and third attempts; slot 1 was never reached.
      EXPECT_EQ(d[0].x, 0.0f);
      EXPECT_EQ(d[0].z, 35.0f);
      EXPECT_EQ(d[0].h, -35.0f);
      EXPECT_EQ(d[1].x, 0.0f);
      EXPECT_EQ(d[1].h, -35.0f);
      EXPECT_EQ(d[2].h, kDropFree);
    }
  }
}

TEST(Seting, RejectionInTheLastAttemptLeavesTheSlotFreeUntilTheNextFrame) {
  ScriptedRandom rnd({0.5f, 0.5f, 0.5f, 0.5f, 0.615f, 0.0f, 0.375f, 0.25f});
  Scene scene(rnd);
  scene.prepare(params(50));
  RecordingCanvas canvas;
  scene.frame(canvas, kScreen);
  EXPECT_EQ(rnd.used(), 6u);
  EXPECT_EQ(scene.drop_tbl()[2].h, kDropFree);
  EXPECT_EQ(canvas.count(Kind::line_by), 2u);

  scene.seting();  // the next frame draws for slot 2 first
  EXPECT_EQ(scene.drop_tbl()[2].x, -12.5f);
  EXPECT_EQ(scene.drop_tbl()[2].z, 22.5f);
}

TEST(Seting, AllSlotsBusyConsumesNoRandomNumber) {
  // Far drops (depth just under 60) stay in the air for 31 frames, long
  // enough to fill all 50 slots at three a frame.
  ScriptedRandom rnd({}, 0.999f);
  Scene scene(rnd);
  scene.prepare(params(50));
  RecordingCanvas canvas;
  for (int f = 0; f < 17; ++f) scene.frame(canvas, kScreen);
  // 16 frames of three drops and two in the 17th, which then ran out of slots.
  EXPECT_EQ(rnd.used(), 100u);
  for (std::size_t i = 0; i < 50; ++i) EXPECT_NE(scene.drop_tbl()[i].h, kDropFree) << i;

  const auto before = scene.drop_tbl();
  scene.seting();
  EXPECT_EQ(rnd.used(), 100u);
  EXPECT_EQ(scene.drop_tbl(), before);
  // The search never went past the slots in use.
  for (std::size_t i = 50; i < kDropSlots; ++i) EXPECT_EQ(scene.drop_tbl()[i], DropSlot{}) << i;
}

struct SpawnCase {
  double obj_count;
  std::size_t per_frame;
};

TEST(Seting, AtMostSoManyDropsAFrame) {
  const SpawnCase cases[] = {{50, 3}, {100, 5}, {200, 9}, {101, 5}, {74.9, 3}, {120.5, 5}};
  for (const SpawnCase& c : cases) {
    SCOPED_TRACE(c.obj_count);
    ScriptedRandom rnd({}, 0.5f);  // every draw accepted, x 0 at depth 35
    Scene scene(rnd);
    scene.prepare(params(c.obj_count));
    RecordingCanvas first;
    scene.frame(first, kScreen);
    EXPECT_EQ(first.count(Kind::line_by), c.per_frame);
    RecordingCanvas second;
    scene.frame(second, kScreen);
    EXPECT_EQ(second.count(Kind::line_by), 2 * c.per_frame);
    EXPECT_EQ(rnd.used(), 4 * c.per_frame);
  }
}

// With the saver's generator: never more new drops than attempts, never a
// slot outside those in use, and the same drops on every run.
TEST(Seting, SaverGeneratorKeepsTheSlotRules) {
  for (double obj : {50.0, 120.5, 200.0}) {
    SCOPED_TRACE(obj);
    Pcg32Random rnd;
    Scene scene(rnd);
    scene.prepare(params(obj));
    const auto attempts = static_cast<std::size_t>(std::floor(obj / 25)) + 1;
    const auto in_use = static_cast<std::size_t>(std::floor(obj));
    RecordingCanvas canvas;
    for (int f = 0; f < 400; ++f) {
      auto before = scene.drop_tbl();
      scene.seting();
      std::size_t placed = 0;
      for (std::size_t i = 0; i < kDropSlots; ++i) {
        const DropSlot& d = scene.drop_tbl()[i];
        if (d != before[i]) {
          ASSERT_LT(i, in_use);
          if (d.h == kDropFree) continue;  // a rejected draw
          ++placed;
          EXPECT_EQ(d.h, -d.z);
          EXPECT_LE(std::fabs(d.x), d.z + 1);
          EXPECT_GE(d.z, 10.0f);
          EXPECT_LT(d.z, 60.0f);
        }
      }
      ASSERT_LE(placed, attempts);
      canvas.ops.clear();
      scene.drop_pass(canvas, kScreen);
      scene.ripple_pass(canvas, kScreen);
    }
  }
}

// ---------------------------------------------------------------------------
// The life of one drop and its ripple

class OneDrop : public ::testing::Test {
 protected:
  // One drop at x 0, depth 10; every later draw is rejected.
  ScriptedRandom rnd{{0.5f, 0.0f}};
  Scene scene{rnd};

  std::vector<RecordingCanvas> run(int frames, double per = 10) {
    scene.prepare(params(50, per));
    std::vector<RecordingCanvas> out(static_cast<std::size_t>(frames));
    for (RecordingCanvas& c : out) scene.frame(c, kScreen);
    return out;
  }
};

TEST_F(OneDrop, FallsSevenFramesAndItsRippleIsDrawnInTheLandingFrame) {
  const auto frames = run(8);
  for (int f = 0; f < 7; ++f) {
    SCOPED_TRACE(f + 1);
    const auto& c = frames[static_cast<std::size_t>(f)];
    ASSERT_EQ(c.count(Kind::line_by), 1u);
    const DrawOp streak = c.of(Kind::line_by)[0];
    const float h = -10.0f + 2.0f * static_cast<float>(f);
    EXPECT_EQ(streak.a, 400.0f);
    EXPECT_EQ(streak.b, (600.0f * h) / 10.0f + 300.0f);
    EXPECT_EQ(streak.c, 0.0f);
    EXPECT_EQ(streak.d, 120.0f);  // a fifth of the window height
    EXPECT_EQ(streak.colour, (Rgb{0, 55, 119}));
    // Only the landing frame has a ripple, drawn after the streak.
    EXPECT_EQ(c.count(Kind::line), f == 6 ? 1u : 0u);
  }
  EXPECT_EQ(frames[0].of(Kind::line_by)[0].b, -300.0f);
  EXPECT_EQ(frames[6].ops[1].kind, Kind::line_by);
  EXPECT_EQ(frames[6].ops[2].kind, Kind::line);
  EXPECT_EQ(frames[7].count(Kind::line_by), 0u);
  EXPECT_EQ(scene.drop_tbl()[0].h, kDropFree);
  EXPECT_EQ(scene.land_index(), 0u);
}

TEST_F(OneDrop, RippleGrowsOverExactlySevenFrames) {
  scene.prepare(params(50));
  RecordingCanvas canvas;
  for (int f = 0; f < 6; ++f) scene.frame(canvas, kScreen);
  const double radii[] = {0.7, 1.3, 1.8, 2.2, 2.5, 2.7, 2.8};
  for (int f = 0; f < 7; ++f) {
    canvas.ops.clear();
    scene.frame(canvas, kScreen);
    const RippleSlot& ripple = scene.ripple_tbl()[0];
    SCOPED_TRACE(f);
    EXPECT_EQ(canvas.count(Kind::line), 1u);
    EXPECT_NEAR(ripple.r, radii[f], 1e-12);
    EXPECT_EQ(ripple.x, 0.0f);
    EXPECT_EQ(ripple.z, 10.0f);
    EXPECT_EQ(ripple.life, f < 6 ? 6 - f : kRippleFree);
  }
  canvas.ops.clear();
  scene.frame(canvas, kScreen);
  EXPECT_EQ(canvas.count(Kind::line) + canvas.count(Kind::line_to), 0u);
}

TEST_F(OneDrop, OutlineRunsBackAroundTheCircleInOneColour) {
  const auto frames = run(7, 10);
  const RecordingCanvas& c = frames[6];
  const double r = 0.7;
  const Rgb colour = scene.depth_color(10 + r * scene.sin_tbl()[10]);
  EXPECT_EQ(colour, (Rgb{0, 55, 119}));  // very nearly the drop's colour
  auto point = [&](std::size_t k) {
    const double xk = 0 + r * scene.cos_tbl()[k];
    const double zk = 10 + r * scene.sin_tbl()[k];
    return std::pair<float, float>{static_cast<float>(600.0 * (xk / zk) + 400.0),
                                   static_cast<float>(600.0 * (5 / zk) + 300.0)};
  };
  const auto lines = c.of(Kind::line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(std::pair(lines[0].a, lines[0].b), point(9));
  EXPECT_EQ(std::pair(lines[0].c, lines[0].d), point(10));
  EXPECT_EQ(lines[0].colour, colour);
  const auto onward = c.of(Kind::line_to);
  ASSERT_EQ(onward.size(), 10u);
  for (std::size_t i = 0; i < onward.size(); ++i) {
    EXPECT_EQ(std::pair(onward[i].a, onward[i].b), point(9 - i)) << i;
    EXPECT_EQ(onward[i].colour, colour);
  }
  // 3.14 instead of pi: the outline stops just short of where it began.
  EXPECT_NE(point(0), point(10));
}

struct OutlineCase {
  double per_count;
  std::size_t lines;
};

TEST_F(OneDrop, OutlineLineCount) {
  const OutlineCase cases[] = {{3, 4}, {40, 41}, {10, 11}, {10.5, 11}, {3.5, 4}};
  for (const OutlineCase& oc : cases) {
    SCOPED_TRACE(oc.per_count);
    ScriptedRandom local({0.5f, 0.0f});
    Scene s(local);
    s.prepare(params(50, oc.per_count));
    RecordingCanvas canvas;
    for (int f = 0; f < 7; ++f) {
      canvas.ops.clear();
      s.frame(canvas, kScreen);
    }
    EXPECT_EQ(canvas.count(Kind::line), 1u);
    EXPECT_EQ(canvas.count(Kind::line) + canvas.count(Kind::line_to), oc.lines);
  }
}

// ---------------------------------------------------------------------------
// A full ripple table: more drops land in one frame than there are ripple
// slots. Drops spawned in frames 1 to 11, five a frame, at depths chosen so
// that all 55 land in frame 31.

class ManyLandings : public ::testing::TestWithParam<double> {
 protected:
  static constexpr int kLandingFrame = 31;
  static constexpr int kDrops = 55;

  ScriptedRandom rnd;
  Scene scene{rnd};

  void SetUp() override {
    for (int s = 1; s <= 11; ++s) {
      // Drawn n frames from frame s; a drop at depth z is drawn floor(z/2) + 2
      // times, so depth 2n - 3 gives n.
      const int n = kLandingFrame - s + 1;
      for (int j = 0; j < 5; ++j) {
        const int id = (s - 1) * 5 + j;
        rnd.add({rnd_for_x(0.1 * id), rnd_for_z(2 * n - 3)});
      }
    }
    scene.prepare(params(GetParam()));
  }
};

TEST_P(ManyLandings, FullRippleTableStartsNothingAndChangesNoSlot) {
  RecordingCanvas canvas;
  for (int f = 1; f < kLandingFrame; ++f) {
    canvas.ops.clear();
    scene.frame(canvas, kScreen);
    ASSERT_EQ(canvas.count(Kind::line), 0u) << "no drop may land before frame 31";
  }
  canvas.ops.clear();
  scene.frame(canvas, kScreen);
  EXPECT_EQ(canvas.count(Kind::line_by), static_cast<std::size_t>(kDrops));
  EXPECT_EQ(canvas.count(Kind::line), 50u);  // one outline per ripple slot in use

  // The first 50 landings (drop slots 0 to 49) took ripple slots 0 to 49 in
  // order; the last five found no free slot and left no trace.
  const auto& ripples = scene.ripple_tbl();
  const auto& drops = scene.drop_tbl();
  for (std::size_t j = 0; j < 50; ++j) {
    EXPECT_EQ(ripples[j].x, drops[j].x) << j;
    EXPECT_EQ(ripples[j].z, drops[j].z) << j;
    EXPECT_EQ(ripples[j].life, 6) << j;
    EXPECT_DOUBLE_EQ(ripples[j].r, 0.7) << j;
  }
  std::set<float> seen;
  for (const RippleSlot& r : ripples) seen.insert(r.x);
  for (std::size_t i = 50; i < static_cast<std::size_t>(kDrops); ++i) {
    EXPECT_EQ(seen.count(drops[i].x), 0u) << i;
  }
  // Slot 50 is not in use, also at obj_count 101 (ripple_count 50.5).
  for (std::size_t j = 50; j < kRippleSlots; ++j) EXPECT_EQ(ripples[j], RippleSlot{}) << j;
}

INSTANTIATE_TEST_SUITE_P(DropCounts, ManyLandings, ::testing::Values(100.0, 101.0));

TEST(Ripples, SlotFiftyIsNeverUsedAtOddCount101) {
  Pcg32Random rnd;
  Scene scene(rnd);
  scene.prepare(params(101));
  RecordingCanvas canvas;
  std::size_t busiest = 0;
  for (int f = 0; f < 3000; ++f) {
    canvas.ops.clear();
    scene.frame(canvas, kScreen);
    std::size_t alive = 0;
    for (std::size_t j = 0; j < 50; ++j) alive += scene.ripple_tbl()[j].life > 0 ? 1 : 0;
    busiest = std::max(busiest, alive);
    ASSERT_EQ(scene.ripple_tbl()[50], RippleSlot{}) << "frame " << f;
  }
  EXPECT_GT(busiest, 5u);
}

}  // namespace
}  // namespace vemu

namespace vemu {
namespace {

// ---------------------------------------------------------------------------
// The precision and grouping of both passes, over many drops and ripples from
// the saver's generator, against the formulas written out here. Each check
// also counts how often other arithmetic would have given other numbers, so
// that the data is known to tell them apart.

class PassArithmetic : public ::testing::TestWithParam<WindowMeasures> {};

TEST_P(PassArithmetic, DropPassIsSinglePrecisionInItsGrouping) {
  const WindowMeasures m = GetParam();
  Pcg32Random rnd;
  Scene scene(rnd);
  scene.prepare(params(200, 10, 200));
  int other_grouping_differs = 0;
  std::size_t checked = 0;
  for (int f = 0; f < 300; ++f) {
    scene.seting();
    const auto drops = scene.drop_tbl();
    RecordingCanvas canvas;
    scene.drop_pass(canvas, m);
    const auto streaks = canvas.of(Kind::line_by);
    std::size_t n = 0;
    for (std::size_t i = 0; i < 200; ++i) {
      const DropSlot& d = drops[i];
      if (d.h == kDropFree) continue;
      ASSERT_LT(n, streaks.size());
      const DrawOp& s = streaks[n++];
      const float x = (m.screen_h * d.x) / d.z + m.center_x;
      const float y = (m.screen_h * d.h) / d.z + m.screen_h / 2.0f;
      const float dy = (m.screen_h * 2.0f) / d.z;
      ASSERT_EQ(s.a, x) << i;
      ASSERT_EQ(s.b, y) << i;
      ASSERT_EQ(s.c, 0.0f);
      ASSERT_EQ(s.d, dy) << i;
      ASSERT_EQ(s.colour, scene.depth_color(d.z));
      const float other_y = m.screen_h * (d.h / d.z) + m.screen_h / 2.0f;
      const auto wide_y = static_cast<float>(static_cast<double>(m.screen_h) * d.h / d.z +
                                             static_cast<double>(m.screen_h) / 2);
      other_grouping_differs += (other_y != y || wide_y != y) ? 1 : 0;
      ++checked;
    }
    ASSERT_EQ(n, streaks.size());
  }
  EXPECT_GT(checked, 1000u);
  EXPECT_GT(other_grouping_differs, 10);
}

TEST_P(PassArithmetic, RipplePassIsDoublePrecisionInItsGrouping) {
  const WindowMeasures m = GetParam();
  Pcg32Random rnd;
  Scene scene(rnd);
  scene.prepare(params(200, 7, 200));
  const double h = m.screen_h;
  const double cx = m.center_x;
  int other_grouping_differs = 0;
  std::size_t checked = 0;
  for (int f = 0; f < 300; ++f) {
    scene.seting();
    RecordingCanvas drops;
    scene.drop_pass(drops, m);
    const auto ripples = scene.ripple_tbl();
    RecordingCanvas canvas;
    scene.ripple_pass(canvas, m);
    std::size_t op = 0;
    for (std::size_t i = 0; i < 100; ++i) {
      const RippleSlot& rp = ripples[i];
      if (rp.life <= 0) continue;
      const double r = rp.r + rp.life / 10.0;
      auto point = [&](std::size_t k) {
        const double xk = rp.x + r * scene.cos_tbl()[k];
        const double zk = rp.z + r * scene.sin_tbl()[k];
        const double X = h * (xk / zk) + cx;
        // In double the grouping hardly ever shows once the point is cut to
        // single precision; single-precision arithmetic would show.
        const float single =
            m.screen_h * (static_cast<float>(xk) / static_cast<float>(zk)) + m.center_x;
        other_grouping_differs += single != static_cast<float>(X) ? 1 : 0;
        return std::pair<float, float>{static_cast<float>(X),
                                       static_cast<float>(h * (5 / zk) + h / 2)};
      };
      const Rgb c = scene.depth_color(rp.z + r * scene.sin_tbl()[7]);
      ASSERT_LT(op + 7, canvas.ops.size());
      const DrawOp& first = canvas.ops[op++];
      ASSERT_EQ(first.kind, Kind::line);
      ASSERT_EQ(std::pair(first.a, first.b), point(6));
      ASSERT_EQ(std::pair(first.c, first.d), point(7));
      ASSERT_EQ(first.colour, c);
      for (std::size_t k = 7; k-- > 0;) {
        const DrawOp& next = canvas.ops[op++];
        ASSERT_EQ(next.kind, Kind::line_to);
        ASSERT_EQ(std::pair(next.a, next.b), point(k)) << k;
        ASSERT_EQ(next.colour, c);
      }
      ++checked;
    }
    ASSERT_EQ(op, canvas.ops.size());
  }
  EXPECT_GT(checked, 1000u);
  EXPECT_GT(other_grouping_differs, 10);
}

INSTANTIATE_TEST_SUITE_P(Screens, PassArithmetic,
                         ::testing::Values(WindowMeasures{768.0f, 683.0f},
                                           WindowMeasures{599.0f, 400.5f}));

}  // namespace
}  // namespace vemu
