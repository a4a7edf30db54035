#pragma once

#include <cmath>

namespace vemu {

// The nearest whole number, halves to even: std::nearbyint in the default
// rounding mode, which nothing in the program ever leaves. Done with the
// addition of 2^52 that the processor rounds anyway, because some C runtimes
// implement nearbyint with x87 control-word changes that cost far more than
// the line they round for. Whole numbers from 2^52 up, infinities and NaN come
// back as they are; the sign of a zero result is the sign of v.
inline double round_half_even(double v) {
  constexpr double kWhole = 4503599627370496.0;  // 2^52: from here on every double is whole
  const double magnitude = std::fabs(v);
  if (!(magnitude < kWhole)) return v;
  // Above 2^52 the spacing of doubles is 1, so the sum is rounded to a whole
  // number, to the even one at a tie.
  const double rounded = (magnitude + kWhole) - kWhole;
  return std::copysign(rounded, v);
}

}  // namespace vemu
