// The mode depends on the first two characters of the argument text alone:
// cutting the text after them or replacing what follows must not change it.
// The joined argument text is the arguments with single blanks between them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/mode.h"
#include "check.h"

namespace {

using vemu::Mode;
using vemu::fuzz::escaped;
using vemu::fuzz::property_failed;

Mode expected_mode(std::string_view text) {
  const std::string_view head = text.substr(0, 2);
  if (head == "/c" || head == "/C") return Mode::configure;
  if (head == "/p" || head == "/P") return Mode::preview;
  return Mode::saver;
}

void expect_mode(std::string_view text, Mode m) {
  if (vemu::mode_of(text) != m) {
    property_failed("mode_of(\"" + escaped(text) +
                    "\") = " + std::to_string(static_cast<int>(vemu::mode_of(text))) +
                    ", expected " + std::to_string(static_cast<int>(m)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Mode m = expected_mode(text);
  expect_mode(text, m);
  expect_mode(std::string_view(text).substr(0, 2), m);
  if (text.size() >= 2) {
    std::string other_tail = text.substr(0, 2);
    other_tail.append(text.rbegin(), text.rend() - 2);
    expect_mode(other_tail, m);
  }

  // The same bytes as an argument vector, split at NUL as a C runtime would.
  std::vector<std::string> args;
  std::string::size_type start = 0;
  for (;;) {
    const auto end = text.find('\0', start);
    args.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<const char*> argv;
  std::string joined;
  for (const auto& a : args) {
    argv.push_back(a.c_str());
    if (argv.size() > 1) joined += ' ';
    joined += a;
  }
  const std::string got = vemu::argument_text(argv);
  if (got != joined) {
    property_failed("argument_text gave \"" + escaped(got) + "\", expected \"" + escaped(joined) +
                    "\"");
  }
  return 0;
}
