#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/idle_watch.h"

namespace vemu::fakes {

// Something holds the screen awake while `held` is true; every question is
// counted.
class FakeInhibit final : public InhibitCheck {
 public:
  bool held = false;
  int asked = 0;
  bool inhibited() override {
    ++asked;
    return held;
  }
};

// Counts the savers started; `fails` makes the start fail. `held` is what
// it was last told: held still or let go on.
class FakeLauncher final : public SaverLauncher {
 public:
  int started = 0;
  bool fails = false;
  std::vector<bool> held;
  bool start_saver() override {
    if (fails) return false;
    ++started;
    return true;
  }
  void hold_saver(bool h) override { held.push_back(h); }
};

// The one timer: what it was last started with, while it runs.
class FakeTimer final : public WatchTimer {
 public:
  std::optional<IdleTime> running;
  void start(IdleTime after) override { running = after; }
  void stop() override { running.reset(); }
};

// What a source told, in order: "idle" and "active".
class RecordingListener final : public IdleListener {
 public:
  std::vector<std::string> told;
  void session_idle() override { told.emplace_back("idle"); }
  void session_active() override { told.emplace_back("active"); }
};

}  // namespace vemu::fakes
