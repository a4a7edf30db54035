#include "window/qt/display_power.h"

#include <xcb/dpms.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>

namespace vemu {

namespace {

constexpr std::chrono::seconds kAwakeCheck{1};

}  // namespace

DisplayPower::DisplayPower() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return;
  const xcb_query_extension_reply_t* dpms = xcb_get_extension_data(c, &xcb_dpms_id);
  if (dpms != nullptr && dpms->present) m_connection = c;
}

bool DisplayPower::asleep() {
  if (m_connection == nullptr) return false;
  const Clock::time_point now = Clock::now();
  if (now < m_next_check) return m_asleep;
  xcb_dpms_info_reply_t* info =
      xcb_dpms_info_reply(m_connection, xcb_dpms_info(m_connection), nullptr);
  // Standby and suspend show as little as off does.
  m_asleep = info != nullptr && info->state != 0 && info->power_level != XCB_DPMS_DPMS_MODE_ON;
  std::free(info);
  m_next_check = now + (m_asleep ? Clock::duration(kAsleepCheck) : Clock::duration(kAwakeCheck));
  return m_asleep;
}

}  // namespace vemu
