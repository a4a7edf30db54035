#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vemu {

// A program that ends leaves no process behind. Asked for the session bus
// with none named, libdbus looks for the user's bus in the runtime folder
// and then, under X, starts one through dbus-launch, whose bus outlives the
// program and writes into ~/.dbus. A screen reader talks to a program over a
// bus that is already there, so such a bus is still found, as libdbus would
// find it, but none is ever started.
//
// The value for DBUS_SESSION_BUS_ADDRESS that keeps libdbus from starting a
// bus, or none to leave it as it is:
// - none when a bus is named (`named` neither null nor empty);
// - the user's bus in the runtime folder, `runtime_dir`/bus, when that is a
//   socket of `uid`'s and `runtime_dir` an absolute path;
// - the address on_display() gives: the bus dbus-launch started for this
//   display earlier, if any;
// - otherwise "disabled:", an address of no transport, at which asking for
//   the bus fails at once.
std::optional<std::string> session_bus_without_launch(
    const char* named, const char* runtime_dir, uid_t uid,
    const std::function<std::optional<std::string>()>& on_display);

// For a program that has no use for a session bus: unless one is named
// (neither unset nor empty), DBUS_SESSION_BUS_ADDRESS becomes "disabled:",
// so that the toolkit's asking for one fails at once and starts none.
void use_no_session_bus();

// The X selection whose owner's window holds, in its property
// _DBUS_SESSION_BUS_ADDRESS, the address of the bus dbus-launch started for
// `uid` on a display: "_DBUS_SESSION_BUS_SELECTION_<user>_<machine id>".
// Empty when the user's name or the machine's id is not known.
std::string autolaunch_selection(uid_t uid);

// A path as a D-Bus address writes it ("unix:path=" + this): bytes other
// than letters, digits and "-_/.\*" as %XX.
std::string dbus_address_escaped(std::string_view path);

}  // namespace vemu
