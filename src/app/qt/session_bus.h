#pragma once

namespace vemu {

// Sets DBUS_SESSION_BUS_ADDRESS, before the toolkit asks for a session bus,
// so that none is started: a bus already named, the user's bus in the
// runtime folder or one dbus-launch started earlier for this X display is
// used, and otherwise asking for one fails at once (see
// session_bus_without_launch).
void use_no_new_session_bus();

}  // namespace vemu
