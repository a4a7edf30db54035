#pragma once

#include <cstdint>

namespace vemu {

// Milliseconds since the system started, cut to 32 bits and taken as a signed
// number, as GetTickCount gives them.
class TickSource {
 public:
  virtual ~TickSource() = default;
  virtual std::int32_t tick() = 0;
};

// The frame loop's only door to the window system.
class EventPump {
 public:
  enum class Status { running, ended };
  virtual ~EventPump() = default;

  // Repaints what needs it and delivers every pending event; does not block.
  virtual Status process_pending() = 0;
  // Blocks until an event arrives or timeout_ms have passed, then delivers
  // the pending events.
  virtual Status wait_and_process(int timeout_ms) = 0;
};

}  // namespace vemu
