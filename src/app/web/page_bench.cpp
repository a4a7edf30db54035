/*
 * Times scene building without a window: one scene and surface carry on from the warm-up through
 * every run, so later runs time later frames.
 */
#include "app/web/page_bench.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "scene/random.h"
#include "scene/scene.h"
#include "window/surface.h"

namespace vemu {

namespace {

constexpr int kWarmUpFrames = 200;
constexpr int kRuns = 5;

}  // namespace

double frame_build_ms(int width, int height, const SceneParams& params, int frames) {
  Pcg32Random rnd;
  Scene scene(rnd);
  scene.prepare(params);
  Surface surface(width, height);
  surface.set_pixel_format(Surface::PixelFormat::rgba8888);
  // Height, then half the width: 1920 by 1080 gives 1080 and 960.
  const WindowMeasures m{static_cast<float>(height), static_cast<float>(width) / 2.0f};
  std::vector<Surface::Area> changed;
  for (int i = 0; i < kWarmUpFrames; ++i) {
    scene.frame(surface, m);
    surface.take_changed(changed);
  }
  using Clock = std::chrono::steady_clock;
  std::array<double, kRuns> runs{};
  for (double& run : runs) {
    Clock::duration spent{};
    for (int i = 0; i < frames; ++i) {
      const auto start = Clock::now();
      scene.frame(surface, m);
      spent += Clock::now() - start;
      // Outside the timing, as in the native benchmark: what a window copies.
      surface.take_changed(changed);
    }
    // Needs frames above zero: 0 would make the mean 0.0 / 0, a NaN the sort cannot order.
    run = std::chrono::duration<double, std::milli>(spent).count() / frames;
  }
  std::sort(runs.begin(), runs.end());
  // Index 5 / 2 = 2, so one or two unusually slow runs cannot become the result.
  return runs[kRuns / 2];
}

}  // namespace vemu
