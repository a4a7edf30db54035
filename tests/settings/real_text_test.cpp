/*
 * Runs one table of texts through std::from_chars and read_real_portably and demands the same
 * answer from both. The table holds no expected numbers: std::from_chars serves as the reference,
 * so a row only has to name a text and a format. One helper makes the comparison, once under the
 * process's current locale and once under a German one, where the decimal separator is a comma.
 */
#include "settings/real_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <string>
#include <string_view>

namespace vemu {
namespace {

struct RealCase {
  std::string_view name;
  std::string_view text;
  // The hex rows give their digits without a 0x prefix: 1.8p3 is 1.5 times 2^3, so 12.
  std::chars_format format = std::chars_format::general;
};

// Texts where a hand-made reader goes wrong: the extent of the number, the
// rounding of long and halfway digit strings, the edges of the doubles, and
// the spellings from_chars refuses.
constexpr RealCase kCases[] = {
    {"whole", "120"},
    {"period", "120.5"},
    {"exponent", "1.2e2"},
    {"capital exponent and sign", "5E-3"},
    {"exponent without digits ends before the marker", "1e"},
    {"signed exponent without digits", "1e+"},
    {"leading period", ".5"},
    {"trailing period", "5."},
    {"second period ends the number", "1..2"},
    {"negative zero", "-0"},
    {"letters after the number", "100abc"},
    {"hexadecimal prefix is not read", "0x64"},
    {"comma is not a decimal point", "100,5"},
    {"sign alone", "-"},
    {"empty", ""},
    {"plus sign refused", "+1"},
    {"leading blank refused", " 1"},
    {"period alone", "."},
    {"infinity short", "inf"},
    {"infinity long, any case", "-InFiNiTy"},
    {"not a number", "nan"},
    {"not a number with payload", "nan(abc_1)"},
    {"not a number with open payload", "nan(abc"},
    {"one tenth", "0.1"},
    {"just above a halfway point",
     "0.3000000000000000166533453693773481063544750213623046875000000001"},
    {"exactly halfway, to even", "9007199254740993"},
    {"largest double", "1.7976931348623157e308"},
    {"past the largest double", "1.7976931348623159e308"},
    {"far past", "1e999"},
    {"smallest normal", "2.2250738585072014e-308"},
    {"smallest subnormal", "4.9406564584124654e-324"},
    {"below every double", "1e-400"},
    {"zero with a huge exponent", "0e999"},
    {"many leading zeros", "000000000000000000000000000012.5"},
    {"hex digits", "ff", std::chars_format::hex},
    {"hex fraction and exponent", "1.8p3", std::chars_format::hex},
    {"hex capitals, negative exponent", "FFp-2", std::chars_format::hex},
    {"hex exponent without digits", "1p", std::chars_format::hex},
    {"hex not a digit", "g", std::chars_format::hex},
    {"hex long", "1fffffffffffff8", std::chars_format::hex},
    {"hex beyond the doubles", "1p99999", std::chars_format::hex},
};

// Same stop, same error, and bit for bit the same value (NaNs by kind only).
void expect_same_as_from_chars(const RealCase& c) {
  SCOPED_TRACE(std::string(c.name) + ": \"" + std::string(c.text) + "\"");
  const char* first = c.text.data();
  const char* last = first + c.text.size();
  // std::from_chars leaves its output alone when it refuses a text or the value is out of range.
  // Both start from the same number, which no row yields, so a reader that writes a 0 or an
  // infinity in those cases fails the bit comparison below.
  double want = 12345;
  double got = 12345;
  const auto w = std::from_chars(first, last, want, c.format);
  const auto g = read_real_portably(first, last, got, c.format);
  EXPECT_EQ(g.ptr - first, w.ptr - first);
  EXPECT_EQ(g.ec, w.ec);
  if (want != want) {
    EXPECT_NE(got, got);
  } else {
    // Comparing bits tells -0 from 0, which == would treat as equal.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
        << got << " against " << want;
  }
}

TEST(RealText, ThePortableRoadReadsEveryTextAsFromCharsDoes) {
  for (const RealCase& c : kCases) expect_same_as_from_chars(c);
}

TEST(RealText, ThePortableRoadIgnoresACommaLocale) {
  const char* const before = std::setlocale(LC_NUMERIC, nullptr);
  // The string setlocale returns may be overwritten by the next call, so it is copied before the
  // locale changes.
  const std::string saved = before ? before : "C";
  // A failed setlocale changes nothing, so the skip leaves no locale to restore.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale here";
  for (const RealCase& c : kCases) expect_same_as_from_chars(c);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace vemu
