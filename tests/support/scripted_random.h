#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "scene/random.h"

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

}  // namespace vemu::fakes
