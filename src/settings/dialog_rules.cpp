#include "settings/dialog_rules.h"

#include <cmath>

namespace vemu {

int twips_to_pixels(int twips, double dots_per_inch) {
  return static_cast<int>(std::lround(twips * dots_per_inch / kTwipsPerInch));
}

std::optional<int> scroll_value_for_text(const SettingRule& rule, std::string_view text) {
  const double v = recognize_number(text);
  // Written so that NaN, which compares false both ways, counts as outside;
  // an infinite value from a number too large to represent is outside too.
  if (!(v >= rule.lower && v <= rule.upper)) return std::nullopt;
  // The default floating-point environment rounds to nearest, halves to even.
  return static_cast<int>(std::nearbyint(v));
}

}  // namespace vemu
