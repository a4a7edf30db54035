// The ~/.xscreensaver list editor. Whatever bytes a file holds, adding Vemu
// either refuses, finds it there, or gives a file whose list is the old one
// with Vemu at its end; taking it out again gives the old bytes back (but
// for a "selected:" that named no saver, which may now read -1); taking Vemu
// out of any file leaves every other saver in its place; and "selected:"
// names the same saver after either edit, or none where it named Vemu.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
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

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t feed = text.find('\n', at);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string_view trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Whether a line (not one continuing the line before) is a "selected:" of
// one line, its key in any case.
bool is_selected_line(std::string_view line) {
  if (line.ends_with('\\')) return false;
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view key = trimmed(line.substr(0, colon));
  if (key.size() != 8) return false;
  for (std::size_t i = 0; i < 8; ++i) {
    if ((key[i] | 0x20) != "selected"[i]) return false;
  }
  return true;
}

// What each "selected:" line names among the entries: a saver's entry,
// "(none)", or the value itself when it is no whole number.
std::vector<std::string> selection(std::string_view text, const std::vector<std::string>& entries) {
  std::vector<std::string> named;
  bool continued = false;
  for (const std::string_view line : lines_of(text)) {
    const bool key_line = !continued;
    continued = line.ends_with('\\');
    if (!key_line || !is_selected_line(line)) continue;
    const std::string_view value = trimmed(line.substr(line.find(':') + 1));
    long long index = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), index);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size()) {
      named.push_back("value " + std::string(value));
    } else if (index >= 0 && static_cast<unsigned long long>(index) < entries.size()) {
      named.push_back(entries[static_cast<std::size_t>(index)]);
    } else {
      named.push_back("(none)");
    }
  }
  return named;
}

// Whether two texts differ in their "selected:" lines at most.
bool same_but_selection(std::string_view a, std::string_view b) {
  const std::vector<std::string_view> x = lines_of(a);
  const std::vector<std::string_view> y = lines_of(b);
  if (x.size() != y.size() || a.ends_with('\n') != b.ends_with('\n')) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] != y[i] && !(is_selected_line(x[i]) && is_selected_line(y[i]))) return false;
  }
  return true;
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
      std::vector<std::string> old_list = expected;
      old_list.pop_back();
      if (selection(added.text, expected) != selection(file, old_list)) {
        property_failed("adding changed the selected saver: \"" + escaped(file) + "\"");
      }
      const vemu::XssEdit removed = vemu::remove_vemu_from(added.text);
      if (removed.kind != Kind::removed) {
        property_failed("Vemu's own line could not be taken out again: \"" + escaped(file) + "\"");
      }
      if (had_list && !same_but_selection(removed.text, file)) {
        property_failed("removing did not give the bytes back: \"" + escaped(file) + "\"");
      }
      // The defaults' list goes after a blank line at the file's end.
      const std::string head = file + (file.empty() || file.ends_with('\n') ? "\n" : "\n\n");
      if (!had_list &&
          !same_but_selection(added.text.substr(0, added.text.rfind("programs:")), head)) {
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
    std::vector<std::string> named = selection(file, before);
    for (std::string& saver : named) {
      if (vemu::is_vemu_entry(saver)) saver = "(none)";
    }
    if (selection(removed.text, without_vemu(before)) != named) {
      property_failed("removing Vemu changed the selected saver: \"" + escaped(file) + "\"");
    }
  } else if (removed.kind == Kind::not_in && without_vemu(before) != before) {
    property_failed("Vemu's entry was not found: \"" + escaped(file) + "\"");
  }
  return 0;
}
