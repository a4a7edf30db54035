#pragma once

#include <chrono>

struct xcb_connection_t;

namespace vemu {

// Whether the X server has put the display to sleep (DPMS standby, suspend
// or off): frames drawn then are seen by no one. Asked of the server at most
// once a second while the display is on, and four times a second while it
// sleeps, so that a saver wakes within a quarter second of the display (a
// moved mouse wakes both). A server without DPMS, or with DPMS turned off,
// always has its display on.
class DisplayPower {
 public:
  // How often a sleeping display is looked at.
  static constexpr std::chrono::milliseconds kAsleepCheck{250};

  // On Qt's own X connection; without one (another platform) the display is
  // always on.
  DisplayPower();

  bool asleep();

 private:
  using Clock = std::chrono::steady_clock;

  xcb_connection_t* m_connection = nullptr;
  bool m_asleep = false;
  Clock::time_point m_next_check{};
};

}  // namespace vemu
