// The ~/.xscreensaver list editor. Whatever bytes a file holds, adding Vemu
// either refuses, finds it there, or gives a file whose list is the old one
// with Vemu at its end; taking it out again gives the old bytes back; and
// taking Vemu out of any file leaves every other saver in its place.
#include <cstdint>
#include <string>
#include <vector>

#include "app/xscreensaver_list.h"
#include "check.h"

namespace {

using vemu::fuzz::escaped;
using vemu::fuzz::property_failed;
using Kind = vemu::XssEdit::Kind;

constexpr char kDefaults[] =
    "*programs:\t\\\n\t\t\t\tmaze --root\t\t\t\t    \\n\\\n- GL: \t\t\t\tqix --root\t\t    \\n\n";

std::vector<std::string> without_vemu(std::vector<std::string> entries) {
  std::erase_if(entries, [](const std::string& e) { return vemu::is_vemu_entry(e); });
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> before = vemu::xss_programs(file);

  const vemu::XssEdit added = vemu::add_vemu_to(file, kDefaults);
  switch (added.kind) {
    case Kind::added: {
      if (without_vemu(before) != before) property_failed("added beside an entry of Vemu's");
      // Without defaults to fall back on, a file without a list is refused.
      const bool had_list = vemu::add_vemu_to(file, "").kind == Kind::added;
      std::vector<std::string> expected =
          had_list ? before : vemu::xss_programs(kDefaults, "*programs");
      expected.push_back("vemu --root");
      if (vemu::xss_programs(added.text) != expected) {
        property_failed("the list after adding is not the old one and Vemu: \"" + escaped(file) +
                        "\"");
      }
      const vemu::XssEdit removed = vemu::remove_vemu_from(added.text);
      if (removed.kind != Kind::removed) {
        property_failed("Vemu's own line could not be taken out again: \"" + escaped(file) + "\"");
      }
      if (had_list && removed.text != file) {
        property_failed("removing did not give the bytes back: \"" + escaped(file) + "\"");
      }
      if (!had_list && !added.text.starts_with(file)) {
        property_failed("the file's bytes changed where a list was appended: \"" + escaped(file) +
                        "\"");
      }
      break;
    }
    case Kind::already_in:
      if (without_vemu(before) == before) property_failed("found Vemu where it is not");
      break;
    case Kind::refused:
      if (added.why.empty() || added.why.find('\n') != std::string::npos) {
        property_failed("a refusal without its one line");
      }
      break;
    case Kind::created:
    case Kind::removed:
    case Kind::not_in:
      property_failed("adding gave a kind of its own");
  }

  const vemu::XssEdit removed = vemu::remove_vemu_from(file);
  if (removed.kind == Kind::removed) {
    if (vemu::xss_programs(removed.text) != without_vemu(before)) {
      property_failed("removing Vemu moved another saver: \"" + escaped(file) + "\"");
    }
  } else if (removed.kind == Kind::not_in && without_vemu(before) != before) {
    property_failed("Vemu's entry was not found: \"" + escaped(file) + "\"");
  }
  return 0;
}
