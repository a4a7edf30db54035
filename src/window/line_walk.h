#pragma once

#include <cstdint>
#include <optional>

namespace vemu {

// How a line becomes pixels (the same pixels on every platform and window
// size):
// - Each end point is rounded to the nearest whole pixel, halves to even.
// - The line steps one pixel at a time along its longer axis (x when both are
//   equal), from the first end point to the second, and both end points are
//   painted, so a zero-length line paints one pixel. At step i of n the other
//   coordinate moves by round(i * d_minor / n), halves away from the start.
// - Only the part inside the area is walked. Clipping is exact: the pixels
//   walked are those of the unclipped line that fall inside the area,
//   whatever the area's size, for end points within +-2^24 pixels. Farther end
//   points are first cut back to that range in double precision; a line with
//   a NaN or infinite coordinate walks nothing. No walk is longer than one
//   crossing of the area.
//
// A walk: the first pixel, then at every step a move along the major axis
// and, when the error passes its wrap, one more along the minor axis.
struct LineWalk {
  int x;  // the first pixel, inside the area
  int y;
  std::int32_t count;  // pixels, at least 1
  int ax;              // the move at every step
  int ay;
  int bx;  // and the extra move when the minor coordinate moves
  int by;
  std::int32_t err;
  std::int32_t err_step;
  std::int32_t err_wrap;
};

// The part of the line from (x1, y1) to (x2, y2) inside an area `width` by
// `height` pixels (each at most 2^16), or nothing when none of it is.
std::optional<LineWalk> walk_line(double x1, double y1, double x2, double y2, int width,
                                  int height);

// The same walk as offsets into row-major pixels `stride` apart: what
// repainting the line needs, in a form small enough to keep for many lines.
struct BufferWalk {
  std::int64_t at;  // the first pixel's index
  std::int32_t count;
  std::int32_t a_step;  // pixels to the next step along the major axis
  std::int32_t b_step;  // and the extra step along the minor one
  std::int32_t err;
  std::int32_t err_step;
  std::int32_t err_wrap;
};

inline BufferWalk in_buffer(const LineWalk& w, int stride) {
  return {std::int64_t{w.y} * stride + w.x,
          w.count,
          w.ax + w.ay * stride,
          w.bx + w.by * stride,
          w.err,
          w.err_step,
          w.err_wrap};
}

// Sets every pixel of the walk to `colour`.
inline void paint(std::uint32_t* px, const BufferWalk& w, std::uint32_t colour) {
  std::int64_t at = w.at;
  std::int32_t err = w.err;
  for (std::int32_t i = 0; i < w.count; ++i) {
    px[at] = colour;
    at += w.a_step;
    err += w.err_step;
    if (err >= w.err_wrap) {
      err -= w.err_wrap;
      at += w.b_step;
    }
  }
}

}  // namespace vemu
