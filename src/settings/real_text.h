#pragma once

#include <charconv>

namespace vemu {

// Reads a real number at the start of [first, last) exactly as
// std::from_chars does for a double: C notation with no leading blanks and
// no '+', a period as the decimal point whatever the locale, "inf" and "nan"
// in any case, hexadecimal digits without "0x" for chars_format::hex; the
// nearest double, and result_out_of_range (value untouched) when a number
// that is not zero lies beyond the doubles or below the smallest one.
std::from_chars_result read_real(const char* first, const char* last, double& value,
                                 std::chars_format format = std::chars_format::general);

// The same answer without std::from_chars, for the standard libraries that do
// not read doubles with it (the one the WebAssembly build uses). read_real
// takes this road only where it must; the tests hold both roads side by side.
std::from_chars_result read_real_portably(const char* first, const char* last, double& value,
                                          std::chars_format format = std::chars_format::general);

}  // namespace vemu
