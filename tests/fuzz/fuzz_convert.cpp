// The dialog reader's whole-text conversion. Whatever the writer stored (the
// plain decimal text of a 16-bit number) must read back as that number in
// both readers and under every decimal separator; any other text may be
// rejected but must not crash, and a decimal fraction rounds halves to even.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "settings/settings.h"

namespace {

using vemu::fuzz::escaped;
using vemu::fuzz::property_failed;

constexpr std::string_view kDecimalPoints[] = {".", ",", "\xd9\xab"};  // last: Arabic U+066B

std::string shown(std::optional<std::int16_t> v) {
  return v ? std::to_string(*v) : std::string("nothing");
}

void expect_written_text_reads_back(std::int16_t n) {
  const std::string text = std::to_string(n);
  for (std::string_view point : kDecimalPoints) {
    const auto got = vemu::convert_int16(text, point);
    if (got != n) {
      property_failed("convert_int16(\"" + text + "\", \"" + escaped(point) + "\") gave " +
                      shown(got));
    }
  }
  const double read = vemu::recognize_number(text);
  if (read != n) property_failed("recognize_number(\"" + text + "\") gave " + std::to_string(read));
}

// n, the separator and one decimal digit: the value n + digit / 10 (with n's
// sign), rounded to the nearest whole number, halves to even.
void expect_fraction_rounds(std::int16_t n, int digit, std::string_view point) {
  const double value = n < 0 ? n - digit / 10.0 : n + digit / 10.0;
  const double rounded = std::nearbyint(value);
  std::string text = std::to_string(n);
  text += point;
  text += static_cast<char>('0' + digit);
  const auto got = vemu::convert_int16(text, point);
  const bool in_range = rounded >= -32768 && rounded <= 32767;
  if (in_range ? got != static_cast<std::int16_t>(rounded) : got.has_value()) {
    property_failed("convert_int16(\"" + escaped(text) + "\", \"" + escaped(point) + "\") gave " +
                    shown(got) + ", expected " + (in_range ? std::to_string(rounded) : "nothing"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto n = input.ConsumeIntegral<std::int16_t>();
  expect_written_text_reads_back(n);

  const int digit = input.ConsumeIntegralInRange(0, 9);
  const std::string_view fraction_point = input.PickValueInArray({".", ","});
  expect_fraction_rounds(n, digit, fraction_point);

  // Arbitrary text under an arbitrary real separator: any answer, no crash.
  const std::string_view point = input.PickValueInArray(kDecimalPoints);
  const std::string text = input.ConsumeRemainingBytesAsString();
  (void)vemu::convert_int16(text, point);
  (void)vemu::recognize_number(text);
  return 0;
}
