// Reading numbers out of stored and typed texts.
//
// Both functions are total: every byte sequence gives a result, nothing
// throws, and no input can overflow an integer or index out of bounds. The
// digits themselves are never folded into a machine integer; they are
// gathered as text and handed to read_real (std::from_chars where the
// standard library has it), which rounds correctly
// however many digits there are.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "settings/number.h"
#include "settings/real_text.h"

namespace vemu {

namespace {

// Exponents are added up with saturation: anything past this bound is over-
// or underflow for a double whatever the digits, and staying far below the
// range of std::int64_t keeps the sums below free of overflow.
constexpr std::int64_t kExponentBound = std::int64_t{1} << 50;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void add_exponent_digit(std::int64_t& exponent, char c) {
  if (exponent < kExponentBound) exponent = exponent * 10 + (c - '0');
}

// Hands out the characters of a text with blanks, tabs and line feeds left
// out, so "1 20" is read exactly like "120". The end reads as '\0', which
// continues nothing, just like a real NUL byte in the text.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : m_text(text) { skip_dropped(); }

  char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
  void advance() {
    ++m_pos;
    skip_dropped();
  }

 private:
  void skip_dropped() {
    while (m_pos < m_text.size() &&
           (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\n')) {
      ++m_pos;
    }
  }

  std::string_view m_text;
  std::size_t m_pos = 0;
};

// A decimal number taken apart: its value is 0.<digits> * 10^point, the
// digits without leading zeros (empty for zero).
struct Decimal {
  bool negative = false;
  std::string digits;
  std::int64_t point = 0;
};

// Gathers mantissa digits: int_digits counts those before the period.
// Leading zeros are not kept, so a text of a million zeros costs nothing.
struct MantissaBuilder {
  std::string digits;
  std::int64_t int_digits = 0;

  void add(char c, bool after_period) {
    if (digits.empty() && c == '0') {
      if (after_period) --int_digits;  // 0.05: the 5 sits one place lower
      return;
    }
    digits.push_back(c);
    if (!after_period) ++int_digits;
  }

  Decimal finish(bool negative, std::int64_t exponent) && {
    Decimal d;
    d.negative = negative;
    d.point = digits.empty() ? 0 : int_digits + exponent;
    d.digits = std::move(digits);
    return d;
  }
};

// The double nearest to a decimal, or an infinity/zero when it lies beyond
// the range of doubles.
double to_double(const Decimal& d) {
  const double zero = d.negative ? -0.0 : 0.0;
  if (d.digits.empty()) return zero;
  const double inf = d.negative ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity();
  // Far outside the range of doubles there is nothing to round: 1e309 and
  // 1e-325 are the first powers of ten beyond it.
  if (d.point > 310) return inf;
  if (d.point < -330) return zero;

  // "0.<digits>e<point>": no sign, no locale, a form read_real always takes.
  std::string text = "0.";
  text += d.digits;
  text += 'e';
  text += std::to_string(d.point);
  double value = 0;
  const auto [end, ec] = read_real(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) return d.point > 0 ? inf : zero;
  if (ec != std::errc{} || end != text.data() + text.size()) return zero;
  return d.negative ? -value : value;
}

// The value of a run of hexadecimal digits, correctly rounded; infinite when
// the number is beyond every double.
double hex_to_double(std::string_view hex_digits) {
  std::size_t first = hex_digits.find_first_not_of('0');
  if (first == std::string_view::npos) return 0.0;
  hex_digits.remove_prefix(first);
  double value = 0;
  const auto [end, ec] = read_real(hex_digits.data(), hex_digits.data() + hex_digits.size(), value,
                                   std::chars_format::hex);
  if (ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
  if (ec != std::errc{}) return 0.0;
  return value;
}

// Octal digits regrouped as hexadecimal ones, three bits each into four, so
// that the same correctly rounding conversion serves both prefixes.
double octal_to_double(std::string_view octal_digits) {
  std::string bits;
  bits.reserve(octal_digits.size() * 3 + 3);
  for (char c : octal_digits) {
    const int v = c - '0';
    bits.push_back((v & 4) ? '1' : '0');
    bits.push_back((v & 2) ? '1' : '0');
    bits.push_back((v & 1) ? '1' : '0');
  }
  bits.insert(0, (4 - bits.size() % 4) % 4, '0');
  std::string hex;
  hex.reserve(bits.size() / 4);
  for (std::size_t i = 0; i < bits.size(); i += 4) {
    const int v = (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 +
                  (bits[i + 3] - '0');
    hex.push_back("0123456789abcdef"[v]);
  }
  return hex_to_double(hex);
}

// "&H..." and "&O...": the cursor stands just after the '&'.
double read_prefixed(Cursor& in) {
  const char kind = in.peek();
  const bool hex = kind == 'H' || kind == 'h';
  if (!hex && kind != 'O' && kind != 'o') return 0.0;
  in.advance();
  std::string digits;
  for (char c = in.peek(); hex ? hex_value(c) >= 0 : (c >= '0' && c <= '7'); c = in.peek()) {
    digits.push_back(c);
    in.advance();
  }
  return hex ? hex_to_double(digits) : octal_to_double(digits);
}

}  // namespace

// The prefixed forms are unsigned and stand at the very start: "&HFFFF" is
// 65535, and "-&H10" reads as 0 because a sign must be followed by digits or a
// period. An exponent marker with no digits after it ("1e", "1e+") ends the
// number, which is then the number read so far: "1e" is 1.
double recognize_number(std::string_view text) {
  Cursor in(text);
  if (in.peek() == '&') {
    in.advance();
    return read_prefixed(in);
  }

  bool negative = false;
  if (in.peek() == '+' || in.peek() == '-') {
    negative = in.peek() == '-';
    in.advance();
  }

  MantissaBuilder mantissa;
  bool seen_period = false;
  bool seen_digit = false;
  for (char c = in.peek(); is_digit(c) || (c == '.' && !seen_period); c = in.peek()) {
    if (c == '.') {
      seen_period = true;
    } else {
      mantissa.add(c, seen_period);
      seen_digit = true;
    }
    in.advance();
  }
  if (!seen_digit) return 0.0;

  std::int64_t exponent = 0;
  if (in.peek() == 'e' || in.peek() == 'E') {
    in.advance();
    bool exponent_negative = false;
    if (in.peek() == '+' || in.peek() == '-') {
      exponent_negative = in.peek() == '-';
      in.advance();
    }
    for (char c = in.peek(); is_digit(c); c = in.peek()) {
      add_exponent_digit(exponent, c);
      in.advance();
    }
    if (exponent_negative) exponent = -exponent;
  }
  return to_double(std::move(mantissa).finish(negative, exponent));
}

// The dialog reader's conversion is strict where recognition is lenient: the
// whole text must be one number. Accepted: blanks, tabs and line breaks
// around it; one optional sign directly before the digits; digits with at
// most one decimal separator (the locale's, and only that one, so in a comma
// locale "49.6" is not a number); an optional exponent ("1e2" is 100) whose
// digits must be present. Rejected: thousands separators (in "1,000" or
// "1.000" the meaning depends on the locale and a misreading would store a
// wrong value silently), blanks inside the number, the &H/&O prefixes, words
// such as "inf". An empty decimal_point stands for the period.
//
// Rounding is done on the decimal digits themselves, not on a double, so a
// value just above a half ("0.5000000000000000001") rounds up as it should.
std::optional<std::int16_t> convert_int16(std::string_view text, std::string_view decimal_point) {
  if (decimal_point.empty()) decimal_point = ".";
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);

  std::size_t pos = 0;
  bool negative = false;
  if (text[pos] == '+' || text[pos] == '-') {
    negative = text[pos] == '-';
    ++pos;
  }

  MantissaBuilder mantissa;
  bool seen_separator = false;
  bool seen_digit = false;
  while (pos < text.size()) {
    if (is_digit(text[pos])) {
      mantissa.add(text[pos], seen_separator);
      seen_digit = true;
      ++pos;
    } else if (!seen_separator && text.substr(pos).starts_with(decimal_point)) {
      seen_separator = true;
      pos += decimal_point.size();
    } else {
      break;
    }
  }
  if (!seen_digit) return std::nullopt;

  std::int64_t exponent = 0;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    bool exponent_negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
      exponent_negative = text[pos] == '-';
      ++pos;
    }
    if (pos == text.size() || !is_digit(text[pos])) return std::nullopt;
    while (pos < text.size() && is_digit(text[pos])) add_exponent_digit(exponent, text[pos++]);
    if (exponent_negative) exponent = -exponent;
  }
  if (pos != text.size()) return std::nullopt;

  const Decimal d = std::move(mantissa).finish(negative, exponent);
  if (d.point > 5) return std::nullopt;  // at least 100000

  // Whole part: the first `point` digits (zeros where the digits run out).
  std::int32_t whole = 0;
  for (std::int64_t i = 0; i < d.point; ++i) {
    const auto idx = static_cast<std::size_t>(i);
    whole = whole * 10 + (idx < d.digits.size() ? d.digits[idx] - '0' : 0);
  }
  // The first dropped digit decides, the rest only break a tie. A negative
  // point means the first dropped digit is one of the leading zeros.
  if (d.point >= 0 && static_cast<std::size_t>(d.point) < d.digits.size()) {
    const auto idx = static_cast<std::size_t>(d.point);
    const char next = d.digits[idx];
    const bool beyond_half = d.digits.find_first_not_of('0', idx + 1) != std::string::npos;
    if (next > '5' || (next == '5' && (beyond_half || whole % 2 != 0))) ++whole;
  }
  if (negative) whole = -whole;
  if (whole < std::numeric_limits<std::int16_t>::min() ||
      whole > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(whole);
}

}  // namespace vemu
