// The window-id parser reads text a host hands over. Whatever it accepts must
// be exactly the number the text spells (decimal, or hexadecimal after 0x),
// never zero; and every id it could be given in either canonical spelling must
// be accepted as itself.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "app/window_id.h"
#include "check.h"

namespace {

using vemu::fuzz::escaped;
using vemu::fuzz::property_failed;

int digit_value(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
  return d;
}

// The value the text spells in the only two forms an id may take, or nothing
// when it is neither or does not fit 32 bits.
std::optional<std::uint32_t> spelled_value(std::string_view text) {
  int base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    const int d = digit_value(c, base);
    if (d < 0) return std::nullopt;
    v = v * base + d;
    if (v > 0xffffffffu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

void expect_accepted(const std::string& text, std::uint32_t id) {
  const auto got = vemu::parse_window_id(text);
  if (got != id) {
    property_failed("parse_window_id(\"" + text + "\") gave " +
                    (got ? std::to_string(*got) : std::string("nothing")) + ", expected " +
                    std::to_string(id));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto id = input.ConsumeIntegral<std::uint32_t>();
  if (id != 0) {
    char buf[16];
    expect_accepted(std::to_string(id), id);
    std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(id));
    expect_accepted(buf, id);
    std::snprintf(buf, sizeof buf, "0X%X", static_cast<unsigned>(id));
    expect_accepted(buf, id);
  }

  const std::string text = input.ConsumeRemainingBytesAsString();
  const auto got = vemu::parse_window_id(text);
  if (got) {
    const auto spelled = spelled_value(text);
    if (*got == 0 || spelled != got) {
      property_failed("parse_window_id(\"" + escaped(text) + "\") accepted " +
                      std::to_string(*got));
    }
  }
  return 0;
}
