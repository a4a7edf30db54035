/*
 * Tests reading a window id handed over as text. One table holds accepted and refused spellings,
 * and each row runs as a test of its own.
 */
#include "app/window_id.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vemu {
namespace {

struct IdCase {
  const char* name;
  std::string text;
  // nullopt stands for a refusal. Zero is refused too, so it never appears here as a value.
  std::optional<std::uint32_t> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of IdCase.
// Without it a failure would show the struct as raw bytes.
void PrintTo(const IdCase& c, std::ostream* os) {
  *os << c.name;
}

class WindowIdTest : public testing::TestWithParam<IdCase> {};

TEST_P(WindowIdTest, ReadsOnlyAWholeNonZero32BitNumber) {
  EXPECT_EQ(parse_window_id(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// The numbers just past a limit catch silent wrapping: 18446744073709551617 is 2^64 + 1 and would
// turn into the valid id 1 in 64-bit arithmetic. The literal with the NUL is split so that "\0"
// and "3" are not read as one octal escape.
const IdCase kCases[] = {
    // What the hosts hand over.
    {"xscreensaver_hex", "0x2c00001", 0x2c00001},
    {"upper_prefix_and_digits", "0X2C00001", 0x2c00001},
    {"mixed_case_digits", "0xAbCdEf", 0xabcdef},
    {"xsecurelock_decimal", "46137345", 46137345},
    {"one", "1", 1},
    {"leading_zeros_are_still_decimal", "010", 10},
    {"hex_leading_zeros", "0x0000001", 1},
    {"largest_decimal", "4294967295", 0xffffffffu},
    {"largest_hex", "0xffffffff", 0xffffffffu},
    {"long_zero_padded_hex", "0x" + std::string(100, '0') + "1", 1},
    // Refused.
    {"empty", "", std::nullopt},
    {"prefix_only", "0x", std::nullopt},
    {"upper_prefix_only", "0X", std::nullopt},
    {"zero", "0", std::nullopt},
    {"hex_zero", "0x0", std::nullopt},
    {"negative", "-1", std::nullopt},
    {"plus_sign", "+5", std::nullopt},
    {"leading_blank", " 12", std::nullopt},
    {"trailing_blank", "12 ", std::nullopt},
    {"trailing_newline", "12\n", std::nullopt},
    {"bad_hex_digit", "0x1g", std::nullopt},
    {"hex_digits_without_prefix", "2c00001", std::nullopt},
    {"hex_prefix_twice", "0x0x1", std::nullopt},
    {"decimal_just_past_32_bits", "4294967296", std::nullopt},
    {"hex_just_past_32_bits", "0x100000000", std::nullopt},
    {"past_64_bits", "18446744073709551617", std::nullopt},
    {"very_long_decimal", std::string(400, '9'), std::nullopt},
    {"very_long_hex", "0x" + std::string(400, 'f'), std::nullopt},
    {"embedded_nul",
     std::string("12\0"
                 "3",
                 4),
     std::nullopt},
    {"octal_looking_prefix", "0o17", std::nullopt},
};

// The row names become part of the test names, so they have to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, WindowIdTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vemu
