#pragma once

#include "render_options.h"
#include "scene/random.h"
#include "window/canvas.h"

namespace vemu {

class TraceLog;

// Runs the saver's scene for options.frames frames on canvas, without a
// window and without pacing: screen_h is the height, center_x half the width.
// With a log, each frame's record comes before the frame's spawner runs.
void render_frames(const RenderOptions& options, Canvas& canvas, RandomSource& rnd, TraceLog* log);

// The whole --trace run with the saver's own generator.
void render_trace(const RenderOptions& options, TraceLog& log);

}  // namespace vemu
