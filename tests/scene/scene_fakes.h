#pragma once

#include <cstddef>
#include <vector>

#include "scene/random.h"
#include "window/canvas.h"

namespace vemu::fakes {

// Numbers handed out in the given order; once they are used up, every further
// draw gives `then`. A `then` of 0 makes every later draw a rejected one
// (x = -50 at depth 10), so a test can place exactly the drops it scripts.
class ScriptedRandom final : public RandomSource {
 public:
  explicit ScriptedRandom(std::vector<float> numbers = {}, float then = 0.0f)
      : m_numbers(std::move(numbers)), m_then(then) {}

  float rnd() override {
    const float v = m_used < m_numbers.size() ? m_numbers[m_used] : m_then;
    ++m_used;
    return v;
  }

  void add(std::initializer_list<float> more) { m_numbers.insert(m_numbers.end(), more); }
  std::size_t used() const { return m_used; }

 private:
  std::vector<float> m_numbers;
  float m_then;
  std::size_t m_used = 0;
};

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
