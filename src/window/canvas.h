#pragma once

#include <cstdint>

namespace vemu {

// A colour as the scene hands it to the drawing operations: three channels of
// 0 to 255. The scene only ever uses red 0.
struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The four drawing operations the scene uses. Coordinates are pixels in single
// precision, origin top-left, y downward; whatever falls outside is clipped.
// The surface keeps a current point: every line leaves it at its end point.
class Canvas {
 public:
  virtual ~Canvas() = default;

  // Fills with the background colour; the current point becomes (0, 0).
  virtual void clear() = 0;
  virtual void line(float x1, float y1, float x2, float y2, Rgb c) = 0;
  // Line from (x1, y1) to (x1 + dx, y1 + dy).
  virtual void line_by(float x1, float y1, float dx, float dy, Rgb c) = 0;
  // Line from the current point to (x2, y2).
  virtual void line_to(float x2, float y2, Rgb c) = 0;
};

}  // namespace vemu
