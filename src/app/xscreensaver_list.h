#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemu {

// Vemu's entry in XScreenSaver's list of savers, as its settings program
// writes one: the command at the fourth tab stop, padded out to the column
// where the entry's "\n" ends it. XScreenSaver finds "vemu" through its PATH,
// to which it adds its own folder of savers.
inline constexpr std::string_view kXssVemuLine = "\t\t\t\tvemu --root\t\t\t\t    \\n";

// The outcome of changing the "programs:" list of a ~/.xscreensaver text.
struct XssEdit {
  enum class Kind {
    added,       // text is the new file: the old one with Vemu's entry at the end
    created,     // text is a new file: XScreenSaver's default list, then Vemu
    already_in,  // Vemu has an entry; nothing to write (off: it is marked "-")
    removed,     // text is the old file without Vemu's entries
    not_in,      // no entry of Vemu's; nothing to write
    refused,     // nothing to write; why says why in one line
  };
  Kind kind = Kind::refused;
  std::string text;
  bool off = false;
  // "selected:" named a saver that was taken out, and now names none.
  bool unselected = false;
  std::string why;
};

// The savers of a programs list, as XScreenSaver reads them: the value's
// lines joined at their trailing backslashes and cut at each "\n", blank
// entries left out, each one trimmed. `key` is "programs" in a user's file
// and "*programs" in XScreenSaver's defaults, in any case ("Programs:").
// Empty when the key is absent.
std::vector<std::string> xss_programs(std::string_view file, std::string_view key = "programs");

// Whether an entry (as xss_programs gives it) runs Vemu: its command is
// "vemu" or a path ending in "/vemu", after the "-" of an entry turned off,
// a visual such as "GL:" and a quoted name.
bool is_vemu_entry(std::string_view entry);

// Adds Vemu's entry at the end of the list and keeps every other byte, but
// for a "selected:" that named no saver and would now name Vemu: it becomes
// -1, XScreenSaver's own value for none, so that it still names none. With
// no file (nullopt), or a file without a programs list, the list written is
// the one in XScreenSaver's defaults (the text of its app-defaults file) plus
// Vemu, so that no saver the user had disappears.
XssEdit add_vemu_to(const std::optional<std::string_view>& file, std::string_view app_defaults);

// Takes out every entry of Vemu's, with the lines it stands on: what
// add_vemu_to added goes byte for byte. An entry that shares a line with
// another saver is refused rather than split. "selected:", an index into the
// list that counts the savers turned off, goes down with the savers after
// Vemu's entry, so that it names the same saver; where it named Vemu it
// becomes -1, which XScreenSaver takes as none chosen (it then picks one at
// random, as for any index that names no saver).
XssEdit remove_vemu_from(std::string_view file);

}  // namespace vemu
