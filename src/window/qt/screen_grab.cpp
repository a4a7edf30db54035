#include "window/qt/screen_grab.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

namespace vemu {

namespace {

constexpr int kRetryMs = 50;
// Past the first two seconds another client's grab is a long one (a locked
// menu, a stuck program): tried less often, but never given up.
constexpr int kQuickAttempts = 40;
constexpr int kSlowRetryMs = 250;
// At most so many raises a second, should another client fight for the top.
constexpr int kRestackDelayMs = 50;

}  // namespace

ScreenGrab::ScreenGrab(QWidget& form1) : m_form1(form1) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return;
  m_c = x11->connection();
  m_window = static_cast<std::uint32_t>(form1.winId());

  qApp->installNativeEventFilter(this);
  for (QWindow* w : QGuiApplication::topLevelWindows()) {
    if (w->isVisible()) watch_visibility(static_cast<std::uint32_t>(w->winId()));
  }

  m_restack.setSingleShot(true);
  m_restack.setInterval(kRestackDelayMs);
  connect(&m_restack, &QTimer::timeout, this, [this] { restack(); });
  connect(&m_retry, &QTimer::timeout, this, [this] { try_grab(); });
  grab_again();
}

ScreenGrab::~ScreenGrab() {
  if (m_c == nullptr) return;
  qApp->removeNativeEventFilter(this);
  if (m_keyboard) xcb_ungrab_keyboard(m_c, XCB_CURRENT_TIME);
  if (m_pointer) xcb_ungrab_pointer(m_c, XCB_CURRENT_TIME);
  xcb_flush(m_c);
}

void ScreenGrab::try_grab() {
  ++m_attempts;
  // Both requests go out before either reply is awaited: one round trip.
  xcb_grab_keyboard_cookie_t keyboard{};
  xcb_grab_pointer_cookie_t pointer{};
  if (!m_keyboard) {
    // Every key to Form1, wherever the focus is.
    keyboard = xcb_grab_keyboard(m_c, /*owner_events=*/0, m_window, XCB_CURRENT_TIME,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  }
  if (!m_pointer) {
    // The saver's own windows (the covers) still get their buttons; a button
    // over anyone else's goes to Form1. Movement is not asked for: it never
    // ends the saver.
    const std::uint16_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;
    pointer = xcb_grab_pointer(m_c, /*owner_events=*/1, m_window, mask, XCB_GRAB_MODE_ASYNC,
                               XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
  }
  if (!m_keyboard) {
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(m_c, keyboard, nullptr);
    m_keyboard = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
  }
  if (!m_pointer) {
    xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(m_c, pointer, nullptr);
    m_pointer = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
  }
  // Until both are held the saver runs without, its own windows still ending
  // it on input; the attempts go on until they are.
  if (m_keyboard && m_pointer) {
    m_retry.stop();
  } else if (m_attempts == kQuickAttempts) {
    m_retry.setInterval(kSlowRetryMs);
  }
}

void ScreenGrab::grab_again() {
  m_attempts = 0;
  m_retry.setInterval(kRetryMs);
  try_grab();
  if (!m_keyboard || !m_pointer) m_retry.start();
}

void ScreenGrab::watch_visibility(std::uint32_t window) {
  // The event mask is per client, and Qt's own selection on the window must
  // stay: the flag is added to it.
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr);
  if (attributes == nullptr) return;
  const std::uint32_t mask[] = {attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE};
  std::free(attributes);
  xcb_change_window_attributes(m_c, window, XCB_CW_EVENT_MASK, mask);
  xcb_flush(m_c);
}

bool ScreenGrab::is_ours(std::uint32_t window) const {
  for (const QWindow* w : QGuiApplication::topLevelWindows()) {
    if (static_cast<std::uint32_t>(w->winId()) == window) return true;
  }
  return false;
}

void ScreenGrab::restack() {
  const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
  xcb_configure_window(m_c, m_window, XCB_CONFIG_WINDOW_STACK_MODE, above);

  // Without a window manager the windows are the root's own children and can
  // be put side by side; with one they lie in its frames, which it stacks.
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_window), nullptr);
  const bool managed = tree == nullptr || tree->parent != tree->root;
  std::free(tree);
  if (!managed) {
    for (const QWindow* w : QGuiApplication::topLevelWindows()) {
      const auto id = static_cast<std::uint32_t>(w->winId());
      if (id == m_window || !w->isVisible()) continue;
      const std::uint32_t below_form1[] = {m_window, XCB_STACK_MODE_BELOW};
      xcb_configure_window(m_c, id, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                           below_form1);
    }
  }
  xcb_flush(m_c);
}

bool ScreenGrab::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY: {
      const auto* map = static_cast<const xcb_map_notify_event_t*>(message);
      if (map->event != map->window) break;
      if (map->window == m_window) {
        // Mapped again (moved to another screen, say): the grabs went with
        // the unmap and are taken anew.
        grab_again();
      } else if (is_ours(map->window)) {
        // A cover that comes with a new screen is watched as well.
        watch_visibility(map->window);
      }
      break;
    }
    case XCB_UNMAP_NOTIFY: {
      // The server lets go of a grab whose window is no longer viewable.
      const auto* unmap = static_cast<const xcb_unmap_notify_event_t*>(message);
      if (unmap->event == unmap->window && unmap->window == m_window) {
        m_keyboard = false;
        m_pointer = false;
        m_retry.stop();
      }
      break;
    }
    case XCB_FOCUS_OUT: {
      // The focus went elsewhere: a window that took it would get the keys
      // were the keyboard not grabbed. The grab is taken again (a grab the
      // saver holds already is merely renewed), and the retries go on until
      // it is. Focus moves that grabs themselves cause are left alone.
      const auto* focus = static_cast<const xcb_focus_out_event_t*>(message);
      if (focus->event == m_window && focus->mode != XCB_NOTIFY_MODE_GRAB &&
          focus->mode != XCB_NOTIFY_MODE_UNGRAB && focus->detail != XCB_NOTIFY_DETAIL_INFERIOR) {
        m_keyboard = false;
        m_pointer = false;
        grab_again();
      }
      break;
    }
    case XCB_VISIBILITY_NOTIFY: {
      const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
      if (visibility->state != XCB_VISIBILITY_UNOBSCURED && is_ours(visibility->window)) {
        if (!m_restack.isActive()) m_restack.start();
        // Something lies over the saver: whatever took the grabs from it (or
        // never let it have them) is asked again.
        if ((!m_keyboard || !m_pointer) && !m_retry.isActive()) grab_again();
      }
      break;
    }
    default:
      break;
  }
  // Qt still sees every event.
  return false;
}

}  // namespace vemu
