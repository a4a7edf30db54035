// The settings file's INI text. Whatever bytes a file holds, setting one of
// the three values makes exactly that value read back, leaving every other
// value as it read before; and setting the same value again changes nothing
// more. It is never refused: Set must be able to save into any file.
#include <fuzzer/FuzzedDataProvider.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "check.h"
#include "settings/ini_text.h"

namespace {

using vemu::fuzz::escaped;
using vemu::fuzz::property_failed;

struct Key {
  const char* section;
  const char* key;
};
constexpr Key kKeys[] = {{"Object", "Object"}, {"Object", "Per"}, {"Color", "Co"},
                         {"Mine", "Object"},   {"Mine", "k"},     {"", "Per"}};

std::string shown(const std::optional<std::string>& v) {
  return v ? "\"" + escaped(*v) + "\"" : std::string("nothing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t which = in.ConsumeIntegralInRange<std::size_t>(0, 2);
  const std::string text = in.ConsumeRandomLengthString(16);
  const std::string file = in.ConsumeRemainingBytesAsString();

  vemu::IniText ini(file);
  std::optional<std::string> before[std::size(kKeys)];
  for (std::size_t k = 0; k < std::size(kKeys); ++k) {
    before[k] = ini.value(kKeys[k].section, kKeys[k].key);
  }
  const Key& set = kKeys[which];
  const std::string what = std::string(set.section) + "/" + set.key + " = \"" + escaped(text) +
                           "\" in \"" + escaped(file) + "\": ";
  if (!ini.set(set.section, set.key, text)) {
    if (ini.bytes() != file) property_failed("a refused change changed the bytes");
    property_failed(what + "refused");
  }
  if (ini.value(set.section, set.key) != text) property_failed(what + "does not read back");
  for (std::size_t k = 0; k < std::size(kKeys); ++k) {
    if (k == which) continue;
    const auto now = ini.value(kKeys[k].section, kKeys[k].key);
    if (now != before[k]) {
      property_failed(what + kKeys[k].section + "/" + kKeys[k].key + " went from " +
                      shown(before[k]) + " to " + shown(now));
    }
  }
  const std::string once = ini.bytes();
  if (!ini.set(set.section, set.key, text) || ini.bytes() != once) {
    property_failed(what + "setting it again changed the file");
  }
  return 0;
}
