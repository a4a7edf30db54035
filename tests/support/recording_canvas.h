/*
 * Turns every canvas call into a DrawOp appended to one public list, so a test can draw into it
 * and then check which calls came and in what order. Nothing is rasterised, and clear() is
 * recorded like the rest: it does not empty the list, so operations pile up over several frames.
 */
#pragma once

#include <cstddef>
#include <vector>

#include "window/canvas.h"

namespace vemu::fakes {

// For line_to only a and b carry the end point; c and d stay 0.
struct DrawOp {
  enum class Kind { clear, line, line_by, line_to };
  Kind kind = Kind::clear;
  float a = 0;
  float b = 0;
  float c = 0;
  float d = 0;
  Rgb colour{};
};

// Keeps every operation it is asked to draw.
class RecordingCanvas final : public Canvas {
 public:
  void clear() override { ops.push_back(DrawOp{DrawOp::Kind::clear, 0, 0, 0, 0, {}}); }
  void line(float x1, float y1, float x2, float y2, Rgb c) override {
    ops.push_back({DrawOp::Kind::line, x1, y1, x2, y2, c});
  }
  void line_by(float x1, float y1, float dx, float dy, Rgb c) override {
    ops.push_back({DrawOp::Kind::line_by, x1, y1, dx, dy, c});
  }
  void line_to(float x2, float y2, Rgb c) override {
    ops.push_back(DrawOp{DrawOp::Kind::line_to, x2, y2, 0, 0, c});
  }

  std::size_t count(DrawOp::Kind kind) const {
    std::size_t n = 0;
    for (const DrawOp& op : ops) n += op.kind == kind ? 1 : 0;
    return n;
  }
  std::vector<DrawOp> of(DrawOp::Kind kind) const {
    std::vector<DrawOp> out;
    for (const DrawOp& op : ops) {
      if (op.kind == kind) out.push_back(op);
    }
    return out;
  }

  std::vector<DrawOp> ops;
};

}  // namespace vemu::fakes
