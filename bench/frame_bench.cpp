// What one frame of the scene costs to build into the backing image: the
// plain way (the whole image filled at every clear) beside the way the saver
// does it (only the boxes the previous frame drew), at two screen sizes and
// three settings, in steady state. The counters say how much of the image a
// window repaints per frame and in how many rectangles.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "scene/random.h"
#include "scene/scene.h"
#include "settings/scene_params.h"
#include "support/full_clear_canvas.h"
#include "window/surface.h"

namespace {

constexpr int kWarmUpFrames = 200;  // drops and ripples fill their tables

void frame_build(benchmark::State& state, bool plain) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const vemu::SceneParams params{static_cast<double>(state.range(2)),
                                 static_cast<double>(state.range(3)),
                                 static_cast<double>(state.range(4))};
  vemu::Pcg32Random rnd;
  vemu::Scene scene(rnd);
  scene.prepare(params);
  vemu::Surface surface(width, height);
  vemu::fakes::FullClearCanvas full(surface);
  vemu::Canvas& canvas = plain ? static_cast<vemu::Canvas&>(full) : surface;
  const vemu::WindowMeasures m{static_cast<float>(height), static_cast<float>(width) / 2.0f};
  std::vector<vemu::Surface::Area> changed;
  for (int i = 0; i < kWarmUpFrames; ++i) {
    scene.frame(canvas, m);
    surface.take_changed(changed);
  }
  double rects = 0;
  double pixels = 0;
  for (auto _ : state) {
    scene.frame(canvas, m);
    benchmark::DoNotOptimize(surface.bits());
    benchmark::ClobberMemory();
    // Outside the timing, what a window would repaint.
    state.PauseTiming();
    surface.take_changed(changed);
    rects += static_cast<double>(changed.size());
    for (const auto& a : changed) pixels += static_cast<double>(a.width()) * a.height();
    state.ResumeTiming();
  }
  state.counters["repaint_rects"] = benchmark::Counter(rects, benchmark::Counter::kAvgIterations);
  state.counters["repaint_share_%"] = benchmark::Counter(
      pixels * 100.0 / (static_cast<double>(width) * height), benchmark::Counter::kAvgIterations);
}

void changed_areas(benchmark::State& state) {
  frame_build(state, false);
}
void full_clear(benchmark::State& state) {
  frame_build(state, true);
}

void sizes_and_settings(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h", "drops", "fineness", "brightness"});
  for (const auto& size : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    for (const auto& s :
         {std::array{50, 3, 64}, std::array{100, 10, 128}, std::array{200, 40, 255}}) {
      b->Args({size.first, size.second, s[0], s[1], s[2]});
    }
  }
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(full_clear)->Apply(sizes_and_settings);
BENCHMARK(changed_areas)->Apply(sizes_and_settings);

}  // namespace

BENCHMARK_MAIN();
