#pragma once

#include <string>
#include <string_view>

namespace vemu {

// The desktop entry that turns the idle watcher on for a user, as
// --add-to-autostart writes it into the user's autostart folder: the entry
// the package ships (dist/linux/vemu-when-idle.desktop.in), naming the
// program that writes it, so that an install anywhere starts itself.
inline constexpr std::string_view kAutostartEntryName = "vemu-when-idle.desktop";

// The entry's text for the program at `program` (an absolute path), which is
// quoted in Exec and escaped in TryExec by the desktop entry rules. Empty
// when the path cannot be written in a desktop entry: it is not UTF-8, or it
// holds control characters.
std::string autostart_entry(std::string_view program);

}  // namespace vemu
