#include "window/line_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "window/rounding.h"

namespace vemu {

namespace {

// End points are cut back to this range before they are rounded, so every
// product in the integer walk below stays far inside 64 bits.
constexpr double kReach = 16777216.0;  // 2^24

std::int64_t floor_div(std::int64_t a, std::int64_t b) {  // b > 0
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

std::int64_t ceil_div(std::int64_t a, std::int64_t b) {  // b > 0
  const std::int64_t q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}

// Liang-Barsky: cuts the segment to [-kReach, kReach] on both axes. False
// when nothing of it lies inside. A cut end point takes the edge it was cut at
// exactly; its other coordinate is interpolated, which for a line whose both
// ends lie far beyond the reach is only as exact as double precision allows.
bool cut_to_reach(double& x1, double& y1, double& x2, double& y2) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  double t0 = 0;
  double t1 = 1;
  // Which coordinate an end was cut at (0 none, 1 x, 2 y), and the edge.
  int axis0 = 0;
  int axis1 = 0;
  double edge0 = 0;
  double edge1 = 0;
  // Keeps the part where p * t <= q, which the edge bounds.
  auto keep = [&](double p, double q, int axis, double edge) {
    if (p == 0) return q >= 0;
    const double r = q / p;
    if (p < 0) {
      if (r > t1) return false;
      if (r > t0) {
        t0 = r;
        axis0 = axis;
        edge0 = edge;
      }
    } else {
      if (r < t0) return false;
      if (r < t1) {
        t1 = r;
        axis1 = axis;
        edge1 = edge;
      }
    }
    return true;
  };
  if (!keep(-dx, x1 + kReach, 1, -kReach) || !keep(dx, kReach - x1, 1, kReach) ||
      !keep(-dy, y1 + kReach, 2, -kReach) || !keep(dy, kReach - y1, 2, kReach)) {
    return false;
  }
  const double sx = x1;
  const double sy = y1;
  if (axis1 != 0) {
    x2 = axis1 == 1 ? edge1 : sx + t1 * dx;
    y2 = axis1 == 2 ? edge1 : sy + t1 * dy;
  }
  if (axis0 != 0) {
    x1 = axis0 == 1 ? edge0 : sx + t0 * dx;
    y1 = axis0 == 2 ? edge0 : sy + t0 * dy;
  }
  // Rounding in the cut may land a hair outside; the clamp keeps the bound.
  for (double* v : {&x1, &y1, &x2, &y2}) *v = std::clamp(*v, -kReach, kReach);
  return true;
}

// The indices i in [0, n] whose coordinate a0 + sa * i lies in [0, extent).
void major_range(std::int64_t a0, std::int64_t sa, std::int64_t extent, std::int64_t& lo,
                 std::int64_t& hi) {
  if (sa > 0) {
    lo = -a0;
    hi = extent - 1 - a0;
  } else {
    lo = a0 - (extent - 1);
    hi = a0;
  }
}

}  // namespace

std::optional<LineWalk> walk_line(double x1, double y1, double x2, double y2, int width,
                                  int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
    return std::nullopt;
  }
  const bool far = std::max({std::fabs(x1), std::fabs(y1), std::fabs(x2), std::fabs(y2)}) > kReach;
  if (far && !cut_to_reach(x1, y1, x2, y2)) return std::nullopt;

  // Nearest, halves to even (the default rounding mode).
  const auto px1 = static_cast<std::int64_t>(round_half_even(x1));
  const auto py1 = static_cast<std::int64_t>(round_half_even(y1));
  const auto px2 = static_cast<std::int64_t>(round_half_even(x2));
  const auto py2 = static_cast<std::int64_t>(round_half_even(y2));

  const std::int64_t w = width;
  const std::int64_t h = height;
  const std::int64_t adx = px2 >= px1 ? px2 - px1 : px1 - px2;
  const std::int64_t ady = py2 >= py1 ? py2 - py1 : py1 - py2;
  const std::int64_t sx = px2 >= px1 ? 1 : -1;
  const std::int64_t sy = py2 >= py1 ? 1 : -1;

  // The walk runs along the major axis a; the minor axis b follows it.
  const bool x_major = adx >= ady;
  const std::int64_t a0 = x_major ? px1 : py1;
  const std::int64_t b0 = x_major ? py1 : px1;
  const std::int64_t sa = x_major ? sx : sy;
  const std::int64_t sb = x_major ? sy : sx;
  const std::int64_t n = x_major ? adx : ady;
  const std::int64_t k = x_major ? ady : adx;
  const std::int64_t a_extent = x_major ? w : h;
  const std::int64_t b_extent = x_major ? h : w;

  if (n == 0) {
    if (px1 >= 0 && px1 < w && py1 >= 0 && py1 < h) {
      return LineWalk{static_cast<int>(px1), static_cast<int>(py1), 1, 0, 0, 0, 0, 0, 0, 1};
    }
    return std::nullopt;
  }

  // At step i the minor offset is m(i) = floor((2ik + n) / 2n). Keep the steps
  // whose major coordinate is inside and whose m(i) puts the minor one inside;
  // a line with both ends inside (the usual case) keeps them all.
  std::int64_t lo = 0;
  std::int64_t hi = n;
  const bool inside =
      px1 >= 0 && px1 < w && py1 >= 0 && py1 < h && px2 >= 0 && px2 < w && py2 >= 0 && py2 < h;
  if (!inside) {
    major_range(a0, sa, a_extent, lo, hi);
    std::int64_t m_lo = 0;
    std::int64_t m_hi = 0;
    major_range(b0, sb, b_extent, m_lo, m_hi);
    lo = std::max<std::int64_t>(lo, 0);
    hi = std::min(hi, n);
    if (k == 0) {
      if (m_lo > 0 || m_hi < 0) return std::nullopt;
    } else {
      lo = std::max(lo, ceil_div(2 * n * m_lo - n, 2 * k));
      hi = std::min(hi, floor_div(2 * n * (m_hi + 1) - n - 1, 2 * k));
    }
    if (lo > hi) return std::nullopt;
  }

  const std::int64_t num = 2 * lo * k + n;
  const std::int64_t m = num / (2 * n);
  const std::int64_t err = num % (2 * n);
  const std::int64_t a = a0 + sa * lo;
  const std::int64_t b = b0 + sb * m;
  // Every quantity of the walk fits 32 bits: n and k are at most 2^25 within
  // the reach, and the first pixel lies inside the area.
  return LineWalk{static_cast<int>(x_major ? a : b),      static_cast<int>(x_major ? b : a),
                  static_cast<std::int32_t>(hi - lo + 1), x_major ? static_cast<int>(sx) : 0,
                  x_major ? 0 : static_cast<int>(sy),     x_major ? 0 : static_cast<int>(sx),
                  x_major ? static_cast<int>(sy) : 0,     static_cast<std::int32_t>(err),
                  static_cast<std::int32_t>(2 * k),       static_cast<std::int32_t>(2 * n)};
}

}  // namespace vemu
