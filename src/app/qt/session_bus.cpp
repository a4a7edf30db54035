// The session bus a dbus-launch of earlier has left for this X display, read
// from the X server as dbus-launch itself looks for it.

#include "app/qt/session_bus.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/posix/session_bus.h"

namespace vemu {
namespace {

// Replies of xcb requests are the caller's to free.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};

// An atom that exists already: asking never makes one on the server.
xcb_atom_t existing_atom(xcb_connection_t* c, const std::string& name) {
  const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.data()), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The address in the property of the window that owns the selection.
std::optional<std::string> bus_on_display(const std::string& selection) {
  if (selection.empty() || selection.size() > 0xffff) return std::nullopt;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(c, &xcb_disconnect);
  if (xcb_connection_has_error(c) != 0) return std::nullopt;
  const xcb_atom_t atom = existing_atom(c, selection);
  if (atom == XCB_ATOM_NONE) return std::nullopt;
  const std::unique_ptr<xcb_get_selection_owner_reply_t, FreeReply> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), nullptr));
  if (!owner || owner->owner == XCB_WINDOW_NONE) return std::nullopt;
  const xcb_atom_t address_atom = existing_atom(c, "_DBUS_SESSION_BUS_ADDRESS");
  if (address_atom == XCB_ATOM_NONE) return std::nullopt;
  // An address is short; 4 kB is far beyond any.
  const std::unique_ptr<xcb_get_property_reply_t, FreeReply> property(xcb_get_property_reply(
      c, xcb_get_property(c, 0, owner->owner, address_atom, XCB_ATOM_STRING, 0, 1024), nullptr));
  if (!property || property->format != 8 || property->bytes_after != 0) return std::nullopt;
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(property.get()));
  const auto size = static_cast<std::size_t>(xcb_get_property_value_length(property.get()));
  std::string address(bytes, size);
  if (address.empty() || address.find('\0') != std::string::npos) return std::nullopt;
  return address;
}

}  // namespace

void use_no_new_session_bus() {
  const uid_t uid = ::getuid();
  const std::optional<std::string> address = session_bus_without_launch(
      std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"), uid,
      [uid] { return bus_on_display(autolaunch_selection(uid)); });
  if (address) ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
}

}  // namespace vemu
