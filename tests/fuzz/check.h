#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vemu::fuzz {

// The text with every byte outside printable ASCII written as \xNN, so a
// failing input can be copied straight into a unit test.
inline std::string escaped(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

// A property failure is reported like a crash: libFuzzer saves the input.
[[noreturn]] inline void property_failed(const std::string& what) {
  std::fprintf(stderr, "property failed: %s\n", what.c_str());
  std::abort();
}

}  // namespace vemu::fuzz
