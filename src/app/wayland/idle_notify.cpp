#include "app/wayland/idle_notify.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "ext-idle-notify-v1.h"
#include "idle.h"

namespace vemu {
namespace {

WaylandIdle* idle_of(void* data) {
  return static_cast<WaylandIdle*>(data);
}

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t version) {
  idle_of(data)->add_global(registry, name, interface, version);
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {.global = on_global,
                                                .global_remove = on_global_remove};

void on_idled(void* data, ext_idle_notification_v1*) {
  idle_of(data)->idled();
}
void on_resumed(void* data, ext_idle_notification_v1*) {
  idle_of(data)->resumed();
}
const ext_idle_notification_v1_listener kNotificationListener = {.idled = on_idled,
                                                                 .resumed = on_resumed};

void on_kde_idle(void* data, org_kde_kwin_idle_timeout*) {
  idle_of(data)->idled();
}
void on_kde_resumed(void* data, org_kde_kwin_idle_timeout*) {
  idle_of(data)->resumed();
}
const org_kde_kwin_idle_timeout_listener kKdeTimeoutListener = {.idle = on_kde_idle,
                                                                .resumed = on_kde_resumed};

}  // namespace

std::unique_ptr<WaylandIdle> WaylandIdle::connect() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return nullptr;
  std::unique_ptr<WaylandIdle> idle(new WaylandIdle(display));
  idle->m_registry = wl_display_get_registry(display);
  wl_registry_add_listener(idle->m_registry, &kRegistryListener, idle.get());
  if (wl_display_roundtrip(display) < 0) return nullptr;
  return idle;
}

WaylandIdle::~WaylandIdle() {
  if (m_notification) ext_idle_notification_v1_destroy(m_notification);
  if (m_kde_timeout) org_kde_kwin_idle_timeout_release(m_kde_timeout);
  if (m_notifier) ext_idle_notifier_v1_destroy(m_notifier);
  if (m_kde_idle) org_kde_kwin_idle_destroy(m_kde_idle);
  if (m_seat) {
    if (wl_seat_get_version(m_seat) >= WL_SEAT_RELEASE_SINCE_VERSION) {
      wl_seat_release(m_seat);
    } else {
      wl_seat_destroy(m_seat);
    }
  }
  if (m_registry) wl_registry_destroy(m_registry);
  wl_display_flush(m_display);
  wl_display_disconnect(m_display);
}

void WaylandIdle::add_global(wl_registry* registry, std::uint32_t name, const char* interface,
                             std::uint32_t version) {
  const std::string_view is(interface);
  if (is == wl_seat_interface.name && !m_seat) {
    m_seat = static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
  } else if (is == ext_idle_notifier_v1_interface.name) {
    m_notifier = static_cast<ext_idle_notifier_v1*>(
        wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
  } else if (is == org_kde_kwin_idle_interface.name) {
    m_kde_idle = static_cast<org_kde_kwin_idle*>(
        wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
  }
}

IdleOffers WaylandIdle::offers() const {
  return {.ext_idle_notify = m_seat && m_notifier, .kde_idle = m_seat && m_kde_idle};
}

void WaylandIdle::watch(IdleSourceKind kind, IdleTime after, IdleListener& listener) {
  m_listener = &listener;
  const auto ms = static_cast<std::uint32_t>(after.count());
  if (kind == IdleSourceKind::ext_idle_notify) {
    m_notification = ext_idle_notifier_v1_get_idle_notification(m_notifier, ms, m_seat);
    ext_idle_notification_v1_add_listener(m_notification, &kNotificationListener, this);
  } else {
    m_kde_timeout = org_kde_kwin_idle_get_idle_timeout(m_kde_idle, m_seat, ms);
    org_kde_kwin_idle_timeout_add_listener(m_kde_timeout, &kKdeTimeoutListener, this);
  }
  wl_display_flush(m_display);
}

int WaylandIdle::fd() const {
  return wl_display_get_fd(m_display);
}

bool WaylandIdle::dispatch() {
  if (wl_display_get_error(m_display) != 0) return false;
  while (wl_display_prepare_read(m_display) != 0) {
    if (wl_display_dispatch_pending(m_display) < 0) return false;
  }
  // Called when the connection is readable: this read does not wait.
  if (wl_display_read_events(m_display) < 0) return false;
  if (wl_display_dispatch_pending(m_display) < 0) return false;
  return wl_display_flush(m_display) >= 0 || errno == EAGAIN;
}

void WaylandIdle::idled() {
  if (m_listener) m_listener->session_idle();
}

void WaylandIdle::resumed() {
  if (m_listener) m_listener->session_active();
}

}  // namespace vemu
