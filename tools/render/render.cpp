/*
 * Runs one Scene over whichever canvas and random source it is given, so traced and drawn output
 * share the same frame loop.
 */
#include "render.h"

#include "scene/scene.h"
#include "trace.h"

namespace vemu {

void render_frames(const RenderOptions& options, Canvas& canvas, RandomSource& rnd, TraceLog* log) {
  Scene scene(rnd);
  scene.prepare(options.params);
  const WindowMeasures measures{static_cast<float>(options.height),
                                static_cast<float>(options.width) / 2.0f};
  for (long n = 1; n <= options.frames; ++n) {
    if (log != nullptr) log->frame(n);
    scene.frame(canvas, measures);
  }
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
