#include "render.h"

#include <string>

#include "scene/scene.h"
#include "trace.h"
#include "window/rgb_checksum.h"
#include "window/surface.h"

namespace vemu {

void render_frames(const RenderOptions& options, Canvas& canvas, RandomSource& rnd, TraceLog* log,
                   const FrameDone& done) {
  Scene scene(rnd);
  scene.prepare(options.params);
  const WindowMeasures measures{static_cast<float>(options.height),
                                static_cast<float>(options.width) / 2.0f};
  for (long n = 1; n <= options.frames; ++n) {
    if (log != nullptr) log->frame(n);
    scene.frame(canvas, measures);
    if (done) done(n);
  }
}

std::uint64_t surface_checksum(const Surface& surface) {
  RgbChecksum sum;
  for (int y = 0; y < surface.height(); ++y) {
    for (int x = 0; x < surface.width(); ++x) {
      const std::uint32_t p = surface.pixel(x, y);  // 0xFFRRGGBB
      sum.add_pixel(static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                    static_cast<std::uint8_t>(p));
    }
  }
  return sum.value;
}

bool render_sums(const RenderOptions& options, std::FILE* out) {
  Surface surface(options.width, options.height);
  Pcg32Random rnd;
  bool written = true;
  render_frames(options, surface, rnd, nullptr, [&](long n) {
    const std::string sum = RgbChecksum{surface_checksum(surface)}.text();
    written = std::fprintf(out, "%ld %s\n", n, sum.c_str()) > 0 && written;
  });
  return std::fflush(out) == 0 && written;
}

void render_trace(const RenderOptions& options, TraceLog& log) {
  Pcg32Random generator;
  // Both wrappers write to one log, which keeps random numbers and drawing operations in the order
  // they occur.
  TracingRandom rnd(generator, log);
  TraceCanvas canvas(log);
  render_frames(options, canvas, rnd, &log);
}

}  // namespace vemu
