#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vemu {

// The checksum that tells a screen capture from a frame: 64-bit FNV-1a over
// the red, green and blue bytes of each pixel in turn, row by row. A capture
// read back from the display and a frame drawn by vemu-render give the same
// value exactly when their pixels are the same.
struct RgbChecksum {
  std::uint64_t value = 14695981039346656037u;

  void add(std::uint8_t byte) {
    value ^= byte;
    value *= 1099511628211u;
  }
  void add_pixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    add(red);
    add(green);
    add(blue);
  }

  // Sixteen lower-case hexadecimal digits.
  std::string text() const {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    return digits;
  }
};

}  // namespace vemu
