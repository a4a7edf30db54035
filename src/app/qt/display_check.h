#pragma once

#include <string>

namespace vemu {

// Which display servers a start may use.
enum class DisplayNeed { x_only, x_or_wayland };

// Whether Qt will find a display to open, asked before the application
// object exists: Qt's own answer to a display it cannot open is an abort with
// a core dump. Returns an empty string when a display can be opened (or Qt
// was told to use a platform that needs none), otherwise the one-line
// message "vemu: cannot open display ...".
std::string display_problem(DisplayNeed need);

}  // namespace vemu
