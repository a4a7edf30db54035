// Number recognition drops blanks, tabs and line feeds wherever they stand, so
// inserting them anywhere must not change the result, and neither may taking
// every one of them out.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "check.h"
#include "settings/settings.h"

namespace {

bool same_number(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

std::string without_blanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') out += c;
  }
  return out;
}

void expect_same(const std::string& original, const std::string& changed) {
  const double a = vemu::recognize_number(original);
  const double b = vemu::recognize_number(changed);
  if (!same_number(a, b)) {
    vemu::fuzz::property_failed("\"" + vemu::fuzz::escaped(original) + "\" reads as " +
                                std::to_string(a) + " but \"" + vemu::fuzz::escaped(changed) +
                                "\" reads as " + std::to_string(b));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string text = input.ConsumeRandomLengthString(256);

  // The rest of the input says where to insert which blanks.
  std::string spaced = text;
  for (int n = 0; n < 64 && input.remaining_bytes() > 0; ++n) {
    const auto at = input.ConsumeIntegralInRange<std::size_t>(0, spaced.size());
    const char blank = input.PickValueInArray({' ', '\t', '\n'});
    const auto count = input.ConsumeIntegralInRange<std::size_t>(1, 3);
    spaced.insert(at, count, blank);
  }

  expect_same(text, spaced);
  expect_same(text, without_blanks(text));
  return 0;
}
