#pragma once

#include <span>
#include <string>
#include <string_view>

#include "settings/overrides.h"

namespace vemu {

// Exit status for an option the program cannot use.
inline constexpr int kBadOptionStatus = 2;

// What the command line asks for, read in this order:
// 1. "-h", "--help" or "--version" anywhere asks for that text and nothing
//    else; the first of them wins.
// 2. Otherwise the first two characters of the argument text choose the
//    mode as they always have: "/c" or "/C" the dialog and "/p" or "/P" the
//    preview request, whatever follows them.
// 3. Anything else runs the saver. Its arguments that start with "--" are
//    options: "--drops N", "--fineness N", "--brightness N" (also written
//    "--drops=N") give a setting for this run only, and the host switches
//    "--root" and "--window-id ID" (read by host_of) are left as they are.
//    "--background" draws on the compositor's background layer instead of
//    over everything (a Wayland lock screen's or desktop's live picture). An
//    unknown "--" option, a missing or unusable value, or an option given
//    twice is refused. Every other argument ("/s", "-root", a window handle
//    from a host) is passed over as before.
struct StartRequest {
  enum class Kind { help, version, configure, preview, saver, refused };
  Kind kind = Kind::saver;
  SettingOverrides overrides;  // Kind::saver only
  bool background = false;     // Kind::saver only
  std::string message;         // Kind::refused only: one line, no newline
};

StartRequest read_start(std::span<const char* const> args_after_name);

// The text "--help" prints: usage, modes, options, files, environment and
// exit statuses, ending in a line feed.
std::string help_text(std::string_view version);

}  // namespace vemu
