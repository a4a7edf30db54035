#include "settings/real_text.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace vemu {

namespace {

bool is_digit(char c, bool hex) {
  if (c >= '0' && c <= '9') return true;
  return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when [p, last) starts with `word`, in any case.
bool starts_with_word(const char* p, const char* last, std::string_view word) {
  if (last - p < static_cast<std::ptrdiff_t>(word.size())) return false;
  for (char w : word) {
    if (lower(*p++) != w) return false;
  }
  return true;
}

// "inf", "infinity", "nan" and "nan(chars)" after the sign: the end of the
// word, or nullptr when none stands there.
const char* special_end(const char* p, const char* last) {
  if (starts_with_word(p, last, "infinity")) return p + 8;
  if (starts_with_word(p, last, "inf")) return p + 3;
  if (!starts_with_word(p, last, "nan")) return nullptr;
  p += 3;
  const char* q = p;
  if (q != last && *q == '(') {
    for (++q; q != last && (is_digit(*q, true) || (*q >= 'g' && *q <= 'z') ||
                            (*q >= 'G' && *q <= 'Z') || *q == '_');
         ++q) {
    }
    if (q != last && *q == ')') return q + 1;
  }
  return p;
}

}  // namespace

std::from_chars_result read_real(const char* first, const char* last, double& value,
                                 std::chars_format format) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  return std::from_chars(first, last, value, format);
#else
  return read_real_portably(first, last, value, format);
#endif
}

// The number's extent is found by the grammar of from_chars, and only that
// text is handed to strtod (glibc's and musl's round correctly), with the
// period swapped for the locale's decimal point, which strtod expects.
std::from_chars_result read_real_portably(const char* first, const char* last, double& value,
                                          std::chars_format format) {
  const bool hex = format == std::chars_format::hex;
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;

  if (const char* end = special_end(p, last)) {
    const bool is_nan = lower(*p) == 'n';
    const double magnitude = is_nan ? std::nan("") : HUGE_VAL;
    value = negative ? -magnitude : magnitude;
    return {end, std::errc{}};
  }

  std::string text = negative ? "-" : "";
  if (hex) text += "0x";
  bool any_digit = false;
  bool nonzero = false;
  for (; p != last && is_digit(*p, hex); ++p) {
    text += *p;
    any_digit = true;
    nonzero = nonzero || *p != '0';
  }
  if (p != last && *p == '.') {
    text += std::localeconv()->decimal_point;
    for (++p; p != last && is_digit(*p, hex); ++p) {
      text += *p;
      any_digit = true;
      nonzero = nonzero || *p != '0';
    }
  }
  if (!any_digit) return {first, std::errc::invalid_argument};

  // An exponent counts only with its digits: "1e" is 1 followed by "e".
  const char marker = hex ? 'p' : 'e';
  if (p != last && lower(*p) == marker) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    if (q != last && is_digit(*q, false)) {
      text.append(p, q);
      for (; q != last && is_digit(*q, false); ++q) text += *q;
      p = q;
    }
  }

  const double got = std::strtod(text.c_str(), nullptr);
  if (std::isinf(got) || (got == 0 && nonzero)) return {p, std::errc::result_out_of_range};
  value = got;
  return {p, std::errc{}};
}

}  // namespace vemu
