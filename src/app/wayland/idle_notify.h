#pragma once

#include <cstdint>
#include <memory>

#include "app/idle_watch.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;

namespace vemu {

// The idle notifications of a Wayland compositor: ext-idle-notify-v1, or
// where only that is offered org_kde_kwin_idle, on the first seat. The
// compositor already leaves out the time an idle inhibitor
// (zwp_idle_inhibitor_v1, a video player's) holds the screen awake. The
// protocol's callbacks only pass on what they were told; the caller's event
// loop reads the connection (fd(), then dispatch()).
class WaylandIdle {
 public:
  // Connected to the compositor WAYLAND_DISPLAY names, with its globals
  // known; nullptr when none answers there.
  static std::unique_ptr<WaylandIdle> connect();
  ~WaylandIdle();
  WaylandIdle(const WaylandIdle&) = delete;
  WaylandIdle& operator=(const WaylandIdle&) = delete;

  // What this compositor offers (with a seat to watch).
  IdleOffers offers() const;
  // Asks for the events of `kind` (one of those offered), after `after`
  // without input; told to `listener` from dispatch().
  void watch(IdleSourceKind kind, IdleTime after, IdleListener& listener);

  int fd() const;
  // Reads and handles what the compositor sent, without waiting, and sends
  // what is asked; false once the connection is gone.
  bool dispatch();

  // Called by the protocol listeners.
  void add_global(wl_registry* registry, std::uint32_t name, const char* interface,
                  std::uint32_t version);
  void idled();
  void resumed();

 private:
  explicit WaylandIdle(wl_display* display) : m_display(display) {}

  wl_display* m_display;
  wl_registry* m_registry = nullptr;
  wl_seat* m_seat = nullptr;
  ext_idle_notifier_v1* m_notifier = nullptr;
  org_kde_kwin_idle* m_kde_idle = nullptr;
  ext_idle_notification_v1* m_notification = nullptr;
  org_kde_kwin_idle_timeout* m_kde_timeout = nullptr;
  IdleListener* m_listener = nullptr;
};

}  // namespace vemu
