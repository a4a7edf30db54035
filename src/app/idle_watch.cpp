#include "app/idle_watch.h"

#include <algorithm>
#include <cmath>

namespace vemu {

IdleTime idle_time_of_minutes(double minutes) {
  return IdleTime(std::llround(minutes * 60'000.0));
}

std::optional<IdleSourceKind> idle_source_of(const IdleOffers& offers) {
  // GNOME's monitor first: Mutter offers no Wayland idle protocol, and on
  // GNOME's X11 session it knows more than the X server does. On Wayland the
  // compositor is asked before X11, whose server (Xwayland there) sees only
  // the input of X clients.
  if (offers.mutter_idle_monitor) return IdleSourceKind::mutter_idle_monitor;
  if (offers.ext_idle_notify) return IdleSourceKind::ext_idle_notify;
  if (offers.kde_idle) return IdleSourceKind::kde_idle;
  if (offers.x11_screensaver) return IdleSourceKind::x11_screensaver;
  return std::nullopt;
}

std::string_view idle_source_name(IdleSourceKind kind) {
  switch (kind) {
    case IdleSourceKind::mutter_idle_monitor:
      return "GNOME's org.gnome.Mutter.IdleMonitor";
    case IdleSourceKind::ext_idle_notify:
      return "the compositor's ext-idle-notify-v1";
    case IdleSourceKind::kde_idle:
      return "the compositor's org_kde_kwin_idle";
    case IdleSourceKind::x11_screensaver:
      return "the X server's MIT-SCREEN-SAVER";
  }
  return {};
}

IdleWatcher::IdleWatcher(IdleTime idle_time, InhibitCheck& inhibit, SaverLauncher& launcher,
                         WatchTimer& timer)
    : m_idle_time(idle_time), m_inhibit(inhibit), m_launcher(launcher), m_timer(timer) {}

void IdleWatcher::session_idle() {
  m_idle = true;
  if (m_state == State::waiting_idle) try_start();
}

void IdleWatcher::session_active() {
  m_idle = false;
  switch (m_state) {
    case State::held_back:
    case State::released:
      m_timer.stop();
      m_state = State::waiting_idle;
      break;
    case State::waiting_active:
      m_state = State::waiting_idle;
      break;
    case State::waiting_idle:
    case State::saver_running:
      break;
  }
}

void IdleWatcher::saver_ended() {
  if (m_state != State::saver_running) return;
  m_state = m_idle ? State::waiting_active : State::waiting_idle;
}

void IdleWatcher::timer_fired() {
  switch (m_state) {
    case State::held_back:
      if (m_inhibit.inhibited()) {
        m_timer.start(kRecheck);
      } else {
        m_state = State::released;
        m_timer.start(m_idle_time);
      }
      break;
    case State::released:
      try_start();
      break;
    case State::waiting_idle:
    case State::saver_running:
    case State::waiting_active:
      break;
  }
}

void IdleWatcher::display_asleep(bool asleep) {
  if (asleep == m_asleep) return;
  m_asleep = asleep;
  if (m_state == State::saver_running) m_launcher.hold_saver(asleep);
}

void IdleWatcher::try_start() {
  if (m_asleep) {
    m_state = State::waiting_active;
    return;
  }
  if (m_inhibit.inhibited()) {
    m_state = State::held_back;
    m_timer.start(kRecheck);
    return;
  }
  m_state = m_launcher.start_saver() ? State::saver_running : State::waiting_active;
}

IdleTimePoll::IdleTimePoll(IdleTime idle_time, IdleListener& listener)
    : m_idle_time(idle_time), m_listener(listener) {}

IdleTime IdleTimePoll::read(IdleClock::time_point now, IdleTime since_input) {
  const IdleClock::time_point last_input = now - since_input;
  const bool input_since =
      m_last_input &&
      last_input > *m_last_input + std::chrono::duration_cast<IdleClock::duration>(kJitter);
  m_last_input = last_input;
  if (m_idle && input_since) {
    m_idle = false;
    m_listener.session_active();
  }
  if (!m_idle && since_input >= m_idle_time) {
    m_idle = true;
    m_listener.session_idle();
  }
  if (m_idle) return kIdleReading;
  // The earliest moment the session can be idle for the time watched; a
  // reading a moment early (the server's clock and this one round apart)
  // is followed by another soon after, not by a busy loop.
  return std::max(m_idle_time - since_input, IdleTime(10));
}

}  // namespace vemu
