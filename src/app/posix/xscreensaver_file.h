#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vemu {

// The folders where Debian's XScreenSaver keeps its defaults, the first that
// holds the file winning, as X's resource reading finds them.
inline const std::vector<std::string> kXssAppDefaults = {
    "/etc/X11/app-defaults/XScreenSaver",
    "/usr/share/X11/app-defaults/XScreenSaver",
};

enum class XssChange { add, remove };

// Adds Vemu to the savers in `home`/.xscreensaver or takes it out again, and
// says what it did in one line on `out`, or why it did nothing on `err`.
// Returns the exit status: 0 when the list is as asked (changed or already
// so), 1 when the file could not be read or written safely and was left
// alone. A running XScreenSaver notices the new file by itself.
int change_xscreensaver_list(XssChange change, const std::string& home,
                             const std::vector<std::string>& app_defaults, std::FILE* out,
                             std::FILE* err);

}  // namespace vemu
