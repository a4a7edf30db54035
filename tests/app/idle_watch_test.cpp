#include "app/idle_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_idle.h"

namespace vemu {
namespace {

using namespace std::chrono_literals;
using State = IdleWatcher::State;

TEST(IdleSourceTest, TheFirstSourceTheSessionOffersIsUsed) {
  struct Case {
    const char* name;
    IdleOffers offers;
    std::optional<IdleSourceKind> chosen;
  };
  const Case cases[] = {
      {"nothing", {}, std::nullopt},
      // GNOME on Wayland: Xwayland's MIT-SCREEN-SAVER sees only X clients.
      {"gnome wayland",
       {.mutter_idle_monitor = true, .x11_screensaver = true},
       IdleSourceKind::mutter_idle_monitor},
      {"kwin",
       {.ext_idle_notify = true, .kde_idle = true, .x11_screensaver = true},
       IdleSourceKind::ext_idle_notify},
      {"sway 1.7", {.kde_idle = true, .x11_screensaver = true}, IdleSourceKind::kde_idle},
      {"x11", {.x11_screensaver = true}, IdleSourceKind::x11_screensaver},
  };
  for (const Case& c : cases) EXPECT_EQ(idle_source_of(c.offers), c.chosen) << c.name;
}

TEST(IdleSourceTest, MinutesAreMillisecondsToTheNearest) {
  EXPECT_EQ(idle_time_of_minutes(5), 300'000ms);
  EXPECT_EQ(idle_time_of_minutes(0.05), 3'000ms);
  EXPECT_EQ(idle_time_of_minutes(kIdleMinutesLower), 600ms);
  EXPECT_EQ(idle_time_of_minutes(1.0 / 60'000 * 1.4), 1ms);
  EXPECT_EQ(idle_time_of_minutes(kIdleMinutesUpper), 86'400'000ms);
}

class IdleWatcherTest : public ::testing::Test {
 protected:
  static constexpr IdleTime kIdle = 3000ms;

  // The timer goes off: it must be running, and it ran for `expected`.
  void fire_timer(IdleTime expected) {
    ASSERT_EQ(timer.running, expected);
    timer.running.reset();
    watcher.timer_fired();
  }

  fakes::FakeInhibit inhibit;
  fakes::FakeLauncher launcher;
  fakes::FakeTimer timer;
  IdleWatcher watcher{kIdle, inhibit, launcher, timer};
};

TEST_F(IdleWatcherTest, EveryIdlePeriodStartsOneSaverWhicheverComesFirstTheKeyOrTheSaversEnd) {
  // The key that ends the saver is input too: the source may report it
  // before or after the saver's process has ended.
  for (const bool active_first : {true, false}) {
    SCOPED_TRACE(active_first ? "input reported first" : "the saver's end first");
    fakes::FakeLauncher fresh;
    IdleWatcher w{kIdle, inhibit, fresh, timer};
    for (int period = 1; period <= 3; ++period) {
      w.session_idle();
      EXPECT_EQ(fresh.started, period);
      EXPECT_EQ(w.state(), State::saver_running);
      // Idle reported again while it runs (the mouse moved, then rested).
      w.session_active();
      w.session_idle();
      EXPECT_EQ(fresh.started, period);
      if (active_first) {
        w.session_active();
        w.saver_ended();
      } else {
        w.saver_ended();
        EXPECT_EQ(w.state(), State::waiting_active);
        w.session_active();
      }
      EXPECT_EQ(w.state(), State::waiting_idle);
    }
  }
  EXPECT_FALSE(timer.running);
}

TEST_F(IdleWatcherTest, ASaverThatEndsWithoutInputWaitsForTheNextIdlePeriod) {
  // Another saver or a settings dialog was there: the saver ended at once,
  // and the session is still idle. Nothing more until the user comes back.
  watcher.session_idle();
  watcher.saver_ended();
  EXPECT_EQ(watcher.state(), State::waiting_active);
  watcher.session_idle();
  EXPECT_EQ(launcher.started, 1);
  watcher.session_active();
  watcher.session_idle();
  EXPECT_EQ(launcher.started, 2);

  // A saver that could not be started at all is tried again only after the
  // next input, not in a loop.
  watcher.saver_ended();
  watcher.session_active();
  launcher.fails = true;
  watcher.session_idle();
  EXPECT_EQ(watcher.state(), State::waiting_active);
  watcher.session_idle();
  launcher.fails = false;
  EXPECT_EQ(launcher.started, 2);
  watcher.session_active();
  watcher.session_idle();
  EXPECT_EQ(launcher.started, 3);
}

TEST_F(IdleWatcherTest, WhatHoldsTheScreenAwakeWinsAndTheIdleTimeCountsFromItsRelease) {
  inhibit.held = true;
  watcher.session_idle();
  EXPECT_EQ(launcher.started, 0);
  EXPECT_EQ(watcher.state(), State::held_back);
  for (int i = 0; i < 3; ++i) fire_timer(IdleWatcher::kRecheck);
  EXPECT_EQ(launcher.started, 0);
  // The film ends; the user is still away.
  inhibit.held = false;
  fire_timer(IdleWatcher::kRecheck);
  EXPECT_EQ(watcher.state(), State::released);
  EXPECT_EQ(launcher.started, 0);
  fire_timer(kIdle);
  EXPECT_EQ(launcher.started, 1);
  EXPECT_EQ(watcher.state(), State::saver_running);

  // Held again when the released time is up: looked at again, not started.
  watcher.session_active();
  watcher.saver_ended();
  inhibit.held = true;
  watcher.session_idle();
  inhibit.held = false;
  fire_timer(IdleWatcher::kRecheck);
  inhibit.held = true;
  fire_timer(kIdle);
  EXPECT_EQ(watcher.state(), State::held_back);
  EXPECT_EQ(launcher.started, 1);
}

TEST_F(IdleWatcherTest, InputWhileHeldBackOrReleasedStopsTheTimer) {
  for (const bool release_first : {false, true}) {
    SCOPED_TRACE(release_first ? "after the release" : "while held");
    inhibit.held = true;
    watcher.session_idle();
    if (release_first) {
      inhibit.held = false;
      fire_timer(IdleWatcher::kRecheck);
    }
    watcher.session_active();
    EXPECT_FALSE(timer.running);
    EXPECT_EQ(watcher.state(), State::waiting_idle);
    // A timer that was already due when the input came does nothing.
    watcher.timer_fired();
    EXPECT_EQ(launcher.started, 0);
  }
  // The next idle period is judged afresh.
  inhibit.held = false;
  watcher.session_idle();
  EXPECT_EQ(launcher.started, 1);
}

TEST_F(IdleWatcherTest, TheInhibitorsAreAskedOnlyWhenASaverWouldStart) {
  watcher.session_active();
  watcher.saver_ended();
  watcher.timer_fired();
  EXPECT_EQ(inhibit.asked, 0);
  watcher.session_idle();
  EXPECT_EQ(inhibit.asked, 1);
  watcher.session_idle();
  watcher.session_active();
  EXPECT_EQ(inhibit.asked, 1);
}

TEST_F(IdleWatcherTest, WhileTheDisplaySleepsTheSaverIsHeldStillAndNoneStarts) {
  watcher.session_idle();
  watcher.display_asleep(true);
  watcher.display_asleep(true);
  watcher.display_asleep(false);
  EXPECT_EQ(launcher.held, (std::vector<bool>{true, false}));
  // Asleep between two savers: nothing to hold, and the next idle period,
  // begun in the dark, starts no saver; the one after the wake does.
  watcher.session_active();
  watcher.saver_ended();
  watcher.display_asleep(true);
  watcher.session_idle();
  EXPECT_EQ(launcher.started, 1);
  EXPECT_EQ(watcher.state(), State::waiting_active);
  watcher.display_asleep(false);
  watcher.session_active();
  watcher.session_idle();
  EXPECT_EQ(launcher.started, 2);
  EXPECT_EQ(launcher.held, (std::vector<bool>{true, false}));
}

class IdleTimePollTest : public ::testing::Test {
 protected:
  static constexpr IdleTime kIdle = 3000ms;

  // A reading at `at` (from the poll's start) of the time since input.
  IdleTime read(IdleTime at, IdleTime since_input) {
    return poll.read(IdleClock::time_point(at), since_input);
  }

  fakes::RecordingListener listener;
  IdleTimePoll poll{kIdle, listener};
};

TEST_F(IdleTimePollTest, ReadsAgainWhenTheSessionCanFirstBeIdleThenOftenUntilInput) {
  // Activity, then the user leaves at 10 s.
  EXPECT_EQ(read(10'000ms, 0ms), kIdle);
  EXPECT_EQ(read(12'000ms, 2000ms), 1000ms);
  // The server's clock a little behind: read again shortly, no busy loop.
  EXPECT_EQ(read(13'000ms, 2999ms), 10ms);
  EXPECT_TRUE(listener.told.empty());
  EXPECT_EQ(read(13'010ms, 3010ms), IdleTimePoll::kIdleReading);
  EXPECT_EQ(listener.told, std::vector<std::string>{"idle"});
  // Idle goes on; the readings' own delays are no input.
  EXPECT_EQ(read(13'510ms, 3470ms), IdleTimePoll::kIdleReading);
  EXPECT_EQ(read(14'010ms, 4010ms), IdleTimePoll::kIdleReading);
  EXPECT_EQ(listener.told.size(), 1u);
  // A key at 14.2 s, then nothing again: the reading at 14.5 s finds the
  // time since input shorter than the time watched, and the next idle period
  // is counted from the key.
  EXPECT_EQ(read(14'510ms, 310ms), kIdle - 310ms);
  EXPECT_EQ(listener.told, (std::vector<std::string>{"idle", "active"}));
  EXPECT_EQ(read(17'200ms, 3000ms), IdleTimePoll::kIdleReading);
  EXPECT_EQ(listener.told, (std::vector<std::string>{"idle", "active", "idle"}));
}

TEST_F(IdleTimePollTest, ATouchBetweenTwoReadingsOfALongIdleIsInput) {
  // With a short idle time a key can come and go between two readings
  // without the time since input ever falling below the time watched.
  fakes::RecordingListener l;
  IdleTimePoll short_poll{600ms, l};
  short_poll.read(IdleClock::time_point(1000ms), 700ms);
  EXPECT_EQ(l.told, std::vector<std::string>{"idle"});
  // Input at 1.1 s: the reading at 1.8 s finds 700 ms since input again,
  // but the last input has moved on, so the user came back and has been
  // idle for the time watched once more.
  short_poll.read(IdleClock::time_point(1800ms), 700ms);
  EXPECT_EQ(l.told, (std::vector<std::string>{"idle", "active", "idle"}));
}

}  // namespace
}  // namespace vemu
