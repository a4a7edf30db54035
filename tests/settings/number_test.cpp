// Number recognition (lenient, from the start of a text) and the dialog
// reader's whole-text conversion to a 16-bit number.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "settings/settings.h"

namespace vemu {
namespace {

// Expected where a number is too large for a double, negated for negative ones.
constexpr double kInf = std::numeric_limits<double>::infinity();

// A text and the double it must give. There is no separate result for failure: a text without a
// number at its start gives 0, just like the text "0".
struct NumberCase {
  // Carries its own length, so a case can hold a NUL byte when it is built with an explicit count.
  std::string text;
  double expected;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class RecognizeNumber : public testing::TestWithParam<NumberCase> {};

// Zeros of either sign compare equal here, so a case like "-." doesn't settle which zero comes
// back.
TEST_P(RecognizeNumber, ReadsTheNumberAtTheStart) {
  const NumberCase& c = GetParam();
  // EQ, not near: the result must be the double nearest to the decimal text.
  EXPECT_EQ(recognize_number(c.text), c.expected) << '"' << c.text << '"';
}

// These cases have no name generator and are numbered by position, so inserting one renames those
// after it. "&H64" is 6 * 16 + 4 = 100 and "&O17" is 1 * 8 + 7 = 15; in "1 20" the blank drops out
// and the digits join to 120.
INSTANTIATE_TEST_SUITE_P(Examples, RecognizeNumber,
                         testing::Values(NumberCase{"1 20", 120}, NumberCase{"120.5", 120.5},
                                         NumberCase{"12abc", 12}, NumberCase{"&H64", 100},
                                         NumberCase{"&O17", 15}, NumberCase{"1e2", 100},
                                         NumberCase{".5", 0.5}, NumberCase{"-3", -3},
                                         NumberCase{"abc", 0}, NumberCase{"", 0}));

// Reading stops at the first character that can't continue the number and keeps what came before:
// "&O78" gives 7 because 8 is no octal digit, and "1d2" gives 1 because d marks no exponent.
// "-&H10" gives 0, since after a sign the prefix is no longer at the start. For rounding, 2^53 + 3
// lies halfway between 9007199254740994 and 9007199254740996 and goes to the latter, whose last
// bit is even. The decimal 9007199254740993 followed by a tiny fraction is just above its tie and
// goes up to ...994.
INSTANTIATE_TEST_SUITE_P(
    Forms, RecognizeNumber,
    testing::Values(
        // Blanks, tabs and line feeds vanish anywhere, even inside a prefix or
        // an exponent; other white space ends the number.
        NumberCase{"\t1\n2 0", 120}, NumberCase{" - 5", -5}, NumberCase{"1 e 2", 100},
        NumberCase{"& h f f", 255}, NumberCase{"\r5", 0}, NumberCase{"12\r3", 12},
        NumberCase{"12\xe3\x80\x80"
                   "3",
                   12},  // an ideographic space is no blank
        // Signs and periods.
        NumberCase{"+7", 7}, NumberCase{"--5", 0}, NumberCase{"+-5", 0}, NumberCase{"5-", 5},
        NumberCase{"1.2.3", 1.2}, NumberCase{"5.", 5}, NumberCase{".", 0}, NumberCase{"-.", 0},
        NumberCase{"-.25", -0.25}, NumberCase{"0.05", 0.05}, NumberCase{"007", 7},
        NumberCase{"1,5", 1},  // the period is the decimal point whatever the locale
        // Exponents; a marker without digits ends the number read so far.
        NumberCase{"2E-1", 0.2}, NumberCase{"1e+3", 1000}, NumberCase{"1e", 1},
        NumberCase{"1e+", 1}, NumberCase{"1e-x", 1}, NumberCase{"1.5e1x", 15}, NumberCase{"e5", 0},
        NumberCase{"1d2", 1},
        // Prefixes: unsigned, at the very start only, their own digits only.
        NumberCase{"&hFF", 255}, NumberCase{"&o7", 7}, NumberCase{"&O8", 0}, NumberCase{"&O78", 7},
        NumberCase{"&H", 0}, NumberCase{"&", 0}, NumberCase{"&X1", 0}, NumberCase{"&HFFFF", 65535},
        NumberCase{"&HFFFFFFFFFFFFFFFF", 18446744073709551615.0}, NumberCase{"-&H10", 0},
        NumberCase{"&H1.5", 1}, NumberCase{"0x10", 0},
        // Precision: correctly rounded, not accumulated digit by digit.
        NumberCase{"0.1", 0.1}, NumberCase{"9007199254740993", 9007199254740992.0},
        NumberCase{"9007199254740993.0000000000000000001", 9007199254740994.0},
        NumberCase{"1.7976931348623157e308", std::numeric_limits<double>::max()},
        NumberCase{"4.9e-324", std::numeric_limits<double>::denorm_min()},
        NumberCase{"&H20000000000001", 9007199254740992.0},  // 2^53 + 1: tie to even
        NumberCase{"&H20000000000003", 9007199254740996.0},
        NumberCase{"&O400000000000000001", 9007199254740992.0},
        NumberCase{"&O400000000000000003", 9007199254740996.0}));

// Length and exponent must be weighed together before anything overflows: 5000 zeros after the
// period, a 1 and e5001 make exactly 1, as does a 1 with 5000 zeros and e-5000. An exponent of 100
// nines fits no integer type, yet must still end in infinity, or in 0 when it is negative or the
// digits are zero. 300 hex digits F and 400 octal digits 7 are both 1200 bits, beyond the 1024 of
// the largest double. Literals are split where a following digit would otherwise join the hex
// escape.
INSTANTIATE_TEST_SUITE_P(
    Hostile, RecognizeNumber,
    testing::Values(NumberCase{"1e999", kInf}, NumberCase{"-1e999", -kInf}, NumberCase{"1e-999", 0},
                    NumberCase{"1.8e308", kInf}, NumberCase{std::string(10000, '9'), kInf},
                    NumberCase{"0." + std::string(5000, '0') + "1e5001", 1},
                    NumberCase{"1" + std::string(5000, '0') + "e-5000", 1},
                    NumberCase{"1e" + std::string(100, '9'), kInf},
                    NumberCase{"1e-" + std::string(100, '9'), 0},
                    NumberCase{"0e" + std::string(100, '9'), 0},
                    NumberCase{"&H" + std::string(300, 'F'), kInf},
                    NumberCase{"&O" + std::string(400, '7'), kInf},
                    NumberCase{"&H1" + std::string(20, '0'), std::ldexp(1.0, 80)},
                    NumberCase{"&O1" + std::string(30, '0'), std::ldexp(1.0, 90)},
                    NumberCase{std::string("1\0"
                                           "5",
                                           3),
                               1},  // a NUL byte ends it
                    NumberCase{"\x01\x02"
                               "5",
                               0},
                    NumberCase{"\xff\xfe"
                               "5",
                               0},
                    NumberCase{"\xd9\xa3", 0},  // an Arabic-Indic digit is no digit
                    NumberCase{"５", 0},
                    NumberCase{"7\xe2\x80\xa8"
                               "1",
                               7}));

// Every byte string must give a value; the only non-finite results are the
// infinities of numbers too large for a double.
TEST(RecognizeNumberTotal, RandomTextNeverGivesNaN) {
  // The fixed seed yields the same texts on each run, so a failure can be repeated.
  std::mt19937 rng(20240611);
  // Characters that mean something to the reader, plus a stray x. Purely random bytes would mostly
  // end the number at once and seldom reach prefixes, periods or exponents.
  const std::string alphabet = "0123456789.eE+-&HhOoFf \t\n\rx";
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 0 to 39, so the empty text is covered too. The NUL filling is overwritten
    // below.
    std::string text(rng() % 40, '\0');
    for (char& c : text) {
      // About one character in four is any byte at all, NUL and bytes above 127 included; the
      // others come from the alphabet.
      c = (rng() % 4 == 0) ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
    }
    const double v = recognize_number(text);
    // Checks for NaN alone, since infinity is a proper result for a huge exponent. The first bad
    // text ends the test and is printed.
    ASSERT_FALSE(std::isnan(v)) << text;
  }
}

// A text, the decimal separator in force and the 16-bit result. A text that is no number and a
// number out of range both give nullopt, so the result doesn't tell them apart.
struct ConvertCase {
  std::string text;
  // A string rather than a char, because a separator can take several bytes: U+066B is d9 ab in
  // UTF-8, and d9 alone must not match. Empty means the period.
  std::string decimal_point;
  std::optional<std::int16_t> expected;
};

// Shows the separator as well, since "49.6" is 50 with a period and nothing with a comma.
void PrintTo(const ConvertCase& c, std::ostream* os) {
  *os << '"' << c.text << "\" with \"" << c.decimal_point << '"';
}

class ConvertInt16 : public testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertInt16, ConvertsTheWholeText) {
  const ConvertCase& c = GetParam();
  // Text first, then separator. Both are strings, so swapping them would still compile.
  EXPECT_EQ(convert_int16(c.text, c.decimal_point), c.expected)
      << '"' << c.text << "\" with \"" << c.decimal_point << '"';
}

// Stands for "no result" in the tables below.
const std::optional<std::int16_t> kNothing;

// A half goes to the even neighbour: 2.5 to 2, 3.5 to 4, -1.5 to -2. The long cases show why the
// digits must decide: as a double, 0.5000000000000000000001 is exactly 0.5 and would give 0
// instead of 1, and 1.4999999999999999999999 becomes 1.5 and would give 2 instead of 1. The
// exponent moves the period before the rounding, so 25e-1 is a true half and gives 2.
INSTANTIATE_TEST_SUITE_P(
    HalvesToEven, ConvertInt16,
    testing::Values(
        ConvertCase{"49.6", ".", 50}, ConvertCase{"0.5", ".", 0}, ConvertCase{"1.5", ".", 2},
        ConvertCase{"2.5", ".", 2}, ConvertCase{"3.5", ".", 4}, ConvertCase{"2.4999", ".", 2},
        ConvertCase{"2.5001", ".", 3}, ConvertCase{"-0.5", ".", 0}, ConvertCase{"-1.5", ".", -2},
        ConvertCase{"-2.5", ".", -2}, ConvertCase{"-0.4", ".", 0},
        // Decided on the digits, not on a double that would round them first.
        ConvertCase{"0.5000000000000000000001", ".", 1},
        ConvertCase{"2.5000000000000000000001", ".", 3},
        ConvertCase{"1.4999999999999999999999", ".", 1}, ConvertCase{"0.05", ".", 0},
        ConvertCase{"15e-1", ".", 2}, ConvertCase{"25e-1", ".", 2}, ConvertCase{"0.5e1", ".", 5},
        ConvertCase{"0." + std::string(5000, '0') + "1", ".", 0},
        ConvertCase{std::string(5000, '0') + "49.6", ".", 50}));

// The range is checked after rounding. 32767.5 ties to the even 32768, which doesn't fit, while
// -32768.5 ties to the even -32768, which does; -32768.6 rounds to -32769 and is refused. Values
// out of range give nothing and are not clamped to the nearest limit.
INSTANTIATE_TEST_SUITE_P(
    Range, ConvertInt16,
    testing::Values(ConvertCase{"32767", ".", 32767}, ConvertCase{"32767.4", ".", 32767},
                    ConvertCase{"32767.5", ".", kNothing}, ConvertCase{"32768", ".", kNothing},
                    ConvertCase{"-32768", ".", -32768}, ConvertCase{"-32768.5", ".", -32768},
                    ConvertCase{"-32768.6", ".", kNothing}, ConvertCase{"-32769", ".", kNothing},
                    ConvertCase{"99999", ".", kNothing}, ConvertCase{"1e5", ".", kNothing},
                    ConvertCase{"1e" + std::string(100, '9'), ".", kNothing},
                    ConvertCase{"0e" + std::string(100, '9'), ".", 0},
                    ConvertCase{"1" + std::string(5000, '0'), ".", kNothing}));

// Stricter than recognize_number, which makes 120 of "1 20", 12 of "12abc" and 1 of "1e"; here
// each of them gives nothing. White space may stand around the number but not inside it or after
// the sign, and the ideographic space doesn't count as such. The NUL case passes a length of 2 so
// that the byte stays in the text and is rejected.
INSTANTIATE_TEST_SUITE_P(
    WholeTextOnly, ConvertInt16,
    testing::Values(
        ConvertCase{"120", ".", 120}, ConvertCase{"  120  ", ".", 120},
        ConvertCase{"\t7\r\n", ".", 7}, ConvertCase{"+5", ".", 5}, ConvertCase{"5.", ".", 5},
        ConvertCase{".5", ".", 0}, ConvertCase{"1e2", ".", 100}, ConvertCase{"1E+2", ".", 100},
        ConvertCase{"", ".", kNothing}, ConvertCase{"   ", ".", kNothing},
        ConvertCase{".", ".", kNothing}, ConvertCase{"-", ".", kNothing},
        ConvertCase{"abc", ".", kNothing}, ConvertCase{"12abc", ".", kNothing},
        ConvertCase{"1 20", ".", kNothing}, ConvertCase{"- 5", ".", kNothing},
        ConvertCase{"--5", ".", kNothing}, ConvertCase{"1.2.3", ".", kNothing},
        ConvertCase{"1e", ".", kNothing}, ConvertCase{"1e+", ".", kNothing},
        ConvertCase{"1,000", ".", kNothing}, ConvertCase{"&H10", ".", kNothing},
        ConvertCase{"0x10", ".", kNothing}, ConvertCase{"inf", ".", kNothing},
        ConvertCase{"nan", ".", kNothing}, ConvertCase{std::string("1\0", 2), ".", kNothing},
        ConvertCase{"\xd9\xa3", ".", kNothing}, ConvertCase{"5\xe3\x80\x80", ".", kNothing}));

// Only the given separator splits off the fraction, and at most once, so "1,2,3" fails. The
// rounding is unchanged: "2,5" is a half and gives 2.
INSTANTIATE_TEST_SUITE_P(
    LocaleSeparator, ConvertInt16,
    testing::Values(ConvertCase{"49,6", ",", 50}, ConvertCase{"2,5", ",", 2},
                    ConvertCase{",5", ",", 0}, ConvertCase{"120", ",", 120},
                    // The period is no decimal point here, nor a thousands
                    // separator: the text is not a number.
                    ConvertCase{"49.6", ",", kNothing}, ConvertCase{"1.000", ",", kNothing},
                    ConvertCase{"1,2,3", ",", kNothing},
                    ConvertCase{"49\xd9\xab"
                                "6",
                                "\xd9\xab", 50},  // Arabic U+066B
                    ConvertCase{"49\xd9"
                                "6",
                                "\xd9\xab", kNothing},
                    ConvertCase{"49.6", "", 50}));  // no separator given: the period

// A value outside 50 to 200 becomes 100, not the nearer limit, and one inside is kept with its
// fraction, as 120.5 shows. NaN has a case of its own because it compares false with both limits,
// so a check that only asks whether a value is too small or too large would let it through.
TEST(Validate, KeepsValuesWithinTheLimitsAndReplacesTheRest) {
  const SettingRule& drops = rule_of(Setting::drop_count);
  struct Case {
    double v, expected;
  };
  const Case cases[] = {
      {50, 50},      {200, 200},     {120.5, 120.5},
      {49.999, 100}, {200.001, 100}, {-kInf, 100},
      {kInf, 100},   {0, 100},       {std::numeric_limits<double>::quiet_NaN(), 100}};
  for (const Case& c : cases) EXPECT_EQ(validate(drops, c.v), c.expected) << c.v;
}

}  // namespace
}  // namespace vemu
