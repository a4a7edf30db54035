#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "scene/tick.h"
#include "window/shell.h"

namespace vemu::fakes {

class FakeClock final : public TickSource {
 public:
  explicit FakeClock(std::int32_t start) : m_now(start) {}
  std::int32_t tick() override { return m_now; }
  // Milliseconds go by; past INT32_MAX the tick turns negative, as a 32-bit
  // counter read as signed does.
  void advance(std::int64_t ms) {
    m_now = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_now) +
                                      static_cast<std::uint32_t>(ms));
  }
  std::int32_t now() const { return m_now; }

 private:
  std::int32_t m_now;
};

// Events arrive at given ticks (counted in elapsed milliseconds from the
// start, so they survive the 32-bit turn). A key press ends the program; any
// other event only wakes the wait. Every frame is drawn in `canvas`.
class FakePump final : public EventPump {
 public:
  struct Event {
    std::int64_t at;  // elapsed ms
    bool key;
  };

  FakePump(FakeClock& clock, std::vector<Event> events)
      : m_clock(clock), m_events(std::move(events)) {}

  Canvas* frame_start() override { return canvas; }

  EventPump::Status process_pending() override {
    ++pending_calls;
    ++calls_this_frame;
    return deliver();
  }

  EventPump::Status wait_and_process(int timeout_ms) override {
    ++calls_this_frame;
    timeouts.push_back(timeout_ms);
    EXPECT_GT(timeout_ms, 0) << "a wait of 0 ms would spin";
    // Wake at the first event due before the timeout, otherwise at the timeout.
    std::int64_t wake = m_elapsed + timeout_ms;
    for (const Event& e : m_events) {
      if (e.at < wake) wake = e.at;
    }
    move_to(wake);
    return deliver();
  }

  void move_to(std::int64_t elapsed) {
    if (elapsed > m_elapsed) {
      m_clock.advance(elapsed - m_elapsed);
      m_elapsed = elapsed;
    }
  }
  std::int64_t elapsed() const { return m_elapsed; }

  Canvas* canvas = nullptr;
  int pending_calls = 0;
  int calls_this_frame = 0;
  std::vector<int> timeouts;

 private:
  EventPump::Status deliver() {
    EventPump::Status status = EventPump::Status::running;
    std::vector<Event> left;
    for (const Event& e : m_events) {
      if (e.at <= m_elapsed) {
        if (e.key) status = EventPump::Status::ended;
      } else {
        left.push_back(e);
      }
    }
    m_events = left;
    return status;
  }

  FakeClock& m_clock;
  std::vector<Event> m_events;
  std::int64_t m_elapsed = 0;
};

}  // namespace vemu::fakes
