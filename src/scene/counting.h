#pragma once

#include <cmath>
#include <cstddef>
#include <iterator>

#include "window/rounding.h"

namespace vemu {

// The scene's one counting rule. The settings are real numbers (a hand-edited
// drop count of 120.5 reaches the scene as it stands), so every counted loop
// and every table index computed from a setting goes through these two
// helpers and nothing else.
//
// A counted loop runs its counter from the start value in steps of +1 (or -1)
// for as long as the counter has not passed the end value; the end is taken
// once, when the loop begins. The counter itself stays a real number: a loop
// from 9.5 down to 0 visits 9.5, 8.5, ..., 0.5.
class Counted {
 public:
  class iterator {
   public:
    using value_type = double;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    iterator(double value, double end, double step) : m_value(value), m_end(end), m_step(step) {}

    double operator*() const { return m_value; }
    iterator& operator++() {
      m_value += m_step;
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const iterator& it, std::default_sentinel_t) {
      return it.m_step > 0 ? !(it.m_value <= it.m_end) : !(it.m_value >= it.m_end);
    }

   private:
    double m_value = 0;
    double m_end = 0;
    double m_step = 1;
  };

  Counted(double start, double end, double step) : m_start(start), m_end(end), m_step(step) {}

  iterator begin() const { return iterator(m_start, m_end, m_step); }
  std::default_sentinel_t end() const { return {}; }

 private:
  double m_start;
  double m_end;
  double m_step;
};

// start, start + 1, ... while not above end.
inline Counted counting(double start, double end) {
  return Counted(start, end, 1);
}
// start, start - 1, ... while not below end.
inline Counted counting_down(double start, double end) {
  return Counted(start, end, -1);
}

// A table index from a real value: the nearest whole number, halves to even.
inline std::size_t table_index(double v) {
  return static_cast<std::size_t>(round_half_even(v));
}

}  // namespace vemu
