#pragma once

#include <cstdint>
#include <string>

namespace vemu {

// Appends the character of a 16-bit code unit, as an escape in an INI file or
// a text in one of Qt's value forms names it, in UTF-8. Only the low 16 bits
// count.
inline void append_utf8(std::string& out, std::uint32_t code) {
  code &= 0xffff;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

}  // namespace vemu
