#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

#include "render_options.h"
#include "scene/random.h"
#include "window/canvas.h"

namespace vemu {

class Surface;
class TraceLog;

// Called after frame n is drawn, n = 1 to options.frames.
using FrameDone = std::function<void(long n)>;

// Runs the saver's scene for options.frames frames on canvas, without a
// window and without pacing: screen_h is the height, center_x half the width.
// With a log, each frame's record comes before the frame's spawner runs.
void render_frames(const RenderOptions& options, Canvas& canvas, RandomSource& rnd, TraceLog* log,
                   const FrameDone& done = {});

// The checksum of the surface's pixels (window/rgb_checksum.h), the same as
// that of a capture of the screen showing them.
std::uint64_t surface_checksum(const Surface& surface);

// The --sums run: "k checksum" a line for each frame k, drawn as --png draws
// it. False when out cannot take the lines.
bool render_sums(const RenderOptions& options, std::FILE* out);

// The whole --trace run with the saver's own generator.
void render_trace(const RenderOptions& options, TraceLog& log);

}  // namespace vemu
