#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace vemu {

// `vemu --when-idle MINUTES`: a watcher that stays in the background and
// starts the full-screen saver each time the session has been idle for that
// long. Its rules are here, in plain C++; the shells provide the session's
// idle source, the checks of what holds the screen awake, the saver's
// process and a timer.

using IdleTime = std::chrono::milliseconds;
using IdleClock = std::chrono::steady_clock;

// The limits of MINUTES: from a fraction of a second, for tests, to a day.
inline constexpr double kIdleMinutesLower = 0.01;
inline constexpr double kIdleMinutesUpper = 1440;
// MINUTES (within the limits) as a time, to the nearest millisecond.
IdleTime idle_time_of_minutes(double minutes);

// Where the session tells how long it has been idle, in the order they are
// tried: the first the session offers is used.
enum class IdleSourceKind {
  mutter_idle_monitor,  // GNOME: org.gnome.Mutter.IdleMonitor on the session bus
  ext_idle_notify,      // Wayland: ext-idle-notify-v1 (wlroots, KWin)
  kde_idle,             // Wayland: org_kde_kwin_idle (KWin, older wlroots)
  x11_screensaver,      // X11: the MIT-SCREEN-SAVER extension's idle time
};
struct IdleOffers {
  bool mutter_idle_monitor = false;
  bool ext_idle_notify = false;
  bool kde_idle = false;
  bool x11_screensaver = false;
};
std::optional<IdleSourceKind> idle_source_of(const IdleOffers& offers);
// What the source is called where the watcher says which one it uses.
std::string_view idle_source_name(IdleSourceKind kind);

// What an idle source tells: the session has now been idle for the time
// watched, and, after that, input again. A source may say the same twice.
class IdleListener {
 public:
  virtual ~IdleListener() = default;
  virtual void session_idle() = 0;
  virtual void session_active() = 0;
};

// Whether something holds the screen awake now (a video player, a
// presentation): the session's inhibitors of idleness.
class InhibitCheck {
 public:
  virtual ~InhibitCheck() = default;
  virtual bool inhibited() = 0;
};

// Starts the full-screen saver as a process of its own; false when it could
// not be started. Its end is reported to IdleWatcher::saver_ended().
class SaverLauncher {
 public:
  virtual ~SaverLauncher() = default;
  virtual bool start_saver() = 0;
  // Holds the running saver still, drawing nothing, or lets it go on from
  // where it was.
  virtual void hold_saver(bool held) = 0;
};

// One timer, single shot: its firing is reported to
// IdleWatcher::timer_fired(). Starting it again replaces the time.
class WatchTimer {
 public:
  virtual ~WatchTimer() = default;
  virtual void start(IdleTime after) = 0;
  virtual void stop() = 0;
};

// The watcher's states, and what moves it on:
// - waiting_idle: until the source says the session is idle. Then, unless
//   something holds the screen awake, the saver starts: saver_running. The
//   saver itself keeps to the instance rule (it ends at once while another
//   saver or a settings dialog runs), so the watcher needs no check of its
//   own for that.
// - saver_running: until the saver ends. If the source has reported input
//   since it said idle, waiting_idle; otherwise waiting_active.
// - waiting_active: the session is idle but this idle period has had its
//   saver (or could not start one): until the source reports input.
// - held_back: idle while something holds the screen awake; looked at again
//   every kRecheck. Once nothing does, the idle time counts again from that
//   moment, as if the user had just been there (released), so the saver
//   does not jump up the instant a film ends.
// - released: waiting the idle time from the release; then as at idle.
// Input in held_back, released or waiting_active: waiting_idle.
//
// While the session says its display sleeps (where only the session bus
// tells: GNOME's power saving on Wayland), a running saver is held still,
// and an idle period that begins then starts none: no one would see it, and
// the user who wakes the display should find the desktop, not a saver.
class IdleWatcher final : public IdleListener {
 public:
  enum class State { waiting_idle, saver_running, waiting_active, held_back, released };
  static constexpr IdleTime kRecheck{1000};

  IdleWatcher(IdleTime idle_time, InhibitCheck& inhibit, SaverLauncher& launcher,
              WatchTimer& timer);

  void session_idle() override;
  void session_active() override;
  void saver_ended();
  void timer_fired();
  void display_asleep(bool asleep);

  State state() const { return m_state; }

 private:
  void try_start();

  IdleTime m_idle_time;
  InhibitCheck& m_inhibit;
  SaverLauncher& m_launcher;
  WatchTimer& m_timer;
  State m_state = State::waiting_idle;
  // What the source said last: idle (true) or input since (false).
  bool m_idle = false;
  bool m_asleep = false;
};

// For a source that can only be asked how long ago the last input was (X11's
// MIT-SCREEN-SAVER): turns readings of that time into the listener's events,
// and says when to read again. Input is seen as the last input's moment
// moving on, so even a short touch between two readings counts.
class IdleTimePoll {
 public:
  // How often it reads while the session is idle, to see the user return.
  static constexpr IdleTime kIdleReading{500};
  // How far the last input's moment may seem to move between two readings
  // without input: the readings' own delays.
  static constexpr IdleTime kJitter{50};

  IdleTimePoll(IdleTime idle_time, IdleListener& listener);

  // One reading at `now`: the time since the last input. Returns how long to
  // wait before the next reading.
  IdleTime read(IdleClock::time_point now, IdleTime since_input);

 private:
  IdleTime m_idle_time;
  IdleListener& m_listener;
  bool m_idle = false;
  std::optional<IdleClock::time_point> m_last_input;
};

}  // namespace vemu
