#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vemu {

// Exit status when a host hands over a window id that does not read as one.
inline constexpr int kBadWindowIdStatus = 2;

// Where the saver draws, from the arguments and the environment.
// Linux screen-saver hosts start a saver in one of two ways:
// - "--root" or "-root", with the window to draw into in the variable
//   XSCREENSAVER_WINDOW (hexadecimal from XScreenSaver, decimal from
//   xsecurelock, which starts one saver per monitor);
// - "--window-id ID" or "-window-id ID" (also "--window-id=ID"), as the
//   settings program's preview does.
// A window id given on the command line wins over the variable. "--root"
// without the variable means no host: the saver covers the screens itself,
// as when started by hand.
struct HostChoice {
  enum class Kind { none, window, refused };
  Kind kind = Kind::none;
  std::uint32_t window_id = 0;  // Kind::window only
  std::string message;          // Kind::refused only: one line, no newline
};

// `xscreensaver_window` is the variable's value, or nullptr when it is unset.
HostChoice host_of(std::span<const char* const> args_after_name, const char* xscreensaver_window);

// The X display name `display` ("host:display.screen") with its screen
// number set to `screen`, replaced or added: a host's window may lie on
// another screen of the display than the one the name gives. Empty when the
// name has no display number to go by.
std::string display_on_screen(std::string_view display, int screen);

}  // namespace vemu
