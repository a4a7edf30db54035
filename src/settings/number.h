#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vemu {

// Reads a number from the start of a text: blanks, tabs and line feeds are
// dropped wherever they stand; an optional sign, digits with at most one
// period, an optional exponent; &H and &O prefixes for hexadecimal and octal.
// Reading stops at the first character that cannot continue the number; a
// text without a number reads as 0. Total: any input gives a value, which may
// be infinite for huge numbers.
double recognize_number(std::string_view text);

// The whole text as a 16-bit whole number, with decimal_point as the decimal
// separator, rounding halves to even. Nothing when the text is not a number as
// a whole or lies outside -32768..32767.
std::optional<std::int16_t> convert_int16(std::string_view text, std::string_view decimal_point);

}  // namespace vemu
