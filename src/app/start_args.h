#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/host.h"
#include "settings/overrides.h"

namespace vemu {

// Exit status for an option the program cannot use.
inline constexpr int kBadOptionStatus = 2;

// What the command line asks for, read in this order:
// 1. The first two characters of the argument text choose the mode as they
//    always have: "/c" or "/C" the dialog and "/p" or "/P" the preview
//    request, whatever follows them.
// 2. A first argument that is exactly "-h" or "--help" asks for the usage,
//    exactly "--version" for the version; nothing else is read then. The
//    list commands ("--add-to-xscreensaver", "--remove-from-xscreensaver",
//    "--add-to-autostart", "--remove-from-autostart") come first and alone.
// 3. Anything else runs the saver. Its options (scan_options' rules): the
//    settings' own ("--drops N", also "--drops=N") for this run only, and the
//    host switches "--root" and "--window-id ID" (their spellings with one
//    dash too), for host_of. A missing or unusable value, or an option given
//    twice, is refused. An unknown "--" argument ("--drop", or "--help" after
//    the first) is passed over with one line saying so; every other argument
//    ("/s", "-h" after the first, a window handle from a host) is passed over
//    silently, as before. "--background" draws on the compositor's
//    background layer instead of over everything (a Wayland lock screen's or
//    desktop's live picture). "--when-idle MINUTES" (a real number,
//    kIdleMinutesLower to kIdleMinutesUpper) is the idle watcher instead,
//    and is refused with any other argument.
struct StartRequest {
  enum class Kind {
    help,
    version,
    add_to_xscreensaver,
    remove_from_xscreensaver,
    add_to_autostart,
    remove_from_autostart,
    when_idle,
    configure,
    preview,
    saver,
    refused
  };
  Kind kind = Kind::saver;
  SettingOverrides overrides;  // Kind::saver only
  HostArgs host;               // Kind::saver only
  bool background = false;     // Kind::saver only
  double idle_minutes = 0;     // Kind::when_idle only, within its limits
  // Kind::saver: one line for each argument passed over with a word, to
  // print on stderr before the saver starts. No newlines.
  std::vector<std::string> notes;
  std::string message;  // Kind::refused only: one line, no newline
};

StartRequest read_start(std::span<const char* const> args_after_name);

// The text "--help" prints: usage, modes, options, files, environment and
// exit statuses, ending in a line feed.
std::string help_text(std::string_view version);

}  // namespace vemu
