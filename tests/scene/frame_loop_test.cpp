// The frame loop's pacing, with a clock and an event pump that the test
// drives: the clock only moves when the pump waits or a frame takes time.
#include "scene/frame_loop.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "scene/system_tick.h"
#include "scene_fakes.h"

namespace vemu {
namespace {

using Status = EventPump::Status;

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
// other event only wakes the wait.
class FakePump final : public EventPump {
 public:
  struct Event {
    std::int64_t at;  // elapsed ms
    bool key;
  };

  FakePump(FakeClock& clock, std::vector<Event> events)
      : m_clock(clock), m_events(std::move(events)) {}

  Status process_pending() override {
    ++pending_calls;
    ++calls_this_frame;
    return deliver();
  }

  Status wait_and_process(int timeout_ms) override {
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

  int pending_calls = 0;
  int calls_this_frame = 0;
  std::vector<int> timeouts;

 private:
  Status deliver() {
    Status status = Status::running;
    std::vector<Event> left;
    for (const Event& e : m_events) {
      if (e.at <= m_elapsed) {
        if (e.key) status = Status::ended;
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

// Records the tick at which each frame was drawn (its clear) and how many pump
// calls the wait before it made; a frame may also take time to draw.
class FrameRecorder final : public Canvas {
 public:
  FrameRecorder(FakeClock& clock, FakePump& pump, int frames, std::int64_t draw_ms = 0)
      : m_clock(clock), m_pump(pump), m_limit(frames), m_draw_ms(draw_ms) {}

  void clear() override {
    frame_ticks.push_back(m_clock.now());
    waits.push_back(m_pump.calls_this_frame);
    m_pump.calls_this_frame = 0;
    m_pump.move_to(m_pump.elapsed() + m_draw_ms);
  }
  void line(float, float, float, float, Rgb) override {}
  void line_by(float, float, float, float, Rgb) override {}
  void line_to(float, float, Rgb) override {}

  bool done() const { return static_cast<int>(frame_ticks.size()) >= m_limit; }

  std::vector<std::int32_t> frame_ticks;
  std::vector<int> waits;  // pump calls since the previous frame

 private:
  FakeClock& m_clock;
  FakePump& m_pump;
  int m_limit;
  std::int64_t m_draw_ms;
};

class FixedWindow final : public MeasureSource {
 public:
  WindowMeasures measures() override {
    ++reads;
    return {600.0f, 400.0f};
  }
  int reads = 0;
};

struct LoopRun {
  std::vector<std::int32_t> frame_ticks;
  std::vector<int> waits;
  std::vector<int> timeouts;
  int pending_calls = 0;
  int measure_reads = 0;
};

// Draws until `frames` frames have been drawn, then a key press arrives at
// the next event processing (unless the script ends the run sooner).
LoopRun run_loop(std::int32_t start, int frames, std::vector<FakePump::Event> events = {},
                 std::int64_t draw_ms = 0) {
  FakeClock clock(start);
  FakePump pump(clock, events);
  FrameRecorder canvas(clock, pump, frames, draw_ms);

  // Once the wanted frames are drawn, the stopper ends the run at the next
  // event processing.
  class Stopper final : public EventPump {
   public:
    Stopper(FakePump& inner, FrameRecorder& rec) : m_inner(inner), m_rec(rec) {}
    Status process_pending() override {
      const Status s = m_inner.process_pending();
      return m_rec.done() ? Status::ended : s;
    }
    Status wait_and_process(int timeout_ms) override {
      const Status s = m_inner.wait_and_process(timeout_ms);
      return m_rec.done() ? Status::ended : s;
    }

   private:
    FakePump& m_inner;
    FrameRecorder& m_rec;
  } stopper(pump, canvas);

  fakes::ScriptedRandom rnd;
  Scene scene(rnd);
  scene.prepare({});
  FixedWindow window;
  draw(scene, canvas, window, clock, stopper);
  return {canvas.frame_ticks, canvas.waits, pump.timeouts, pump.pending_calls, window.reads};
}

TEST(TickBucket, FloorOfSignedTicks) {
  struct Case {
    std::int32_t t;
    double bucket;
    int to_next;
  };
  const Case cases[] = {
      {0, 0, 60},
      {59, 0, 1},
      {60, 1, 60},
      {-1, -1, 1},
      {-60, -1, 60},
      {-119, -2, 59},
      {INT32_MAX - 7, 35791394, 8},  // 2147483640, the last bucket before the turn
      {INT32_MAX, 35791394, 1},
      {INT32_MIN, -35791395, 8},  // the first bucket after it
      {INT32_MIN + 7, -35791395, 1},
      {INT32_MIN + 8, -35791394, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(tick_bucket(c.t), c.bucket);
    EXPECT_EQ(ms_to_next_bucket(c.t), c.to_next);
  }
}

TEST(TickBucket, TicksAreMillisecondsCutTo32BitsAndSigned) {
  EXPECT_EQ(tick_from_ms(5), 5);
  EXPECT_EQ(tick_from_ms(0x7FFFFFFFULL), INT32_MAX);
  EXPECT_EQ(tick_from_ms(0x80000000ULL), INT32_MIN);
  EXPECT_EQ(tick_from_ms(0xFFFFFFFFULL), -1);
  EXPECT_EQ(tick_from_ms(0x100000005ULL), 5);
  SystemTickSource system;
  const std::int32_t a = system.tick();
  const std::int32_t b = system.tick();
  EXPECT_GE(static_cast<std::int64_t>(static_cast<std::uint32_t>(b - a)), 0);
  EXPECT_LT(static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a), 1000u);
}

TEST(FrameLoop, FramesStartOnlyAtBucketChangesAndTheSecondAtOnce) {
  const std::int32_t start = 1000 * 60 + 17;
  const LoopRun run = run_loop(start, 5);
  const std::vector<std::int32_t> expected{start, start, 60060, 60120, 60180};
  EXPECT_EQ(run.frame_ticks, expected);
  // Before the first frame nothing; before the second one event processing
  // and no wait; before each later one event processing and a single wait of
  // exactly the time to the boundary.
  EXPECT_EQ(run.waits, (std::vector<int>{0, 1, 2, 2, 2}));
  ASSERT_GE(run.timeouts.size(), 3u);
  EXPECT_EQ(run.timeouts[0], 60060 - start);
  EXPECT_EQ(run.timeouts[1], 60);
  EXPECT_EQ(run.timeouts[2], 60);
  EXPECT_EQ(run.measure_reads, 5);  // the window measures are read every frame
}

TEST(FrameLoop, BucketsAroundTheSigned32BitTurnLast8Ms) {
  const std::int32_t start = INT32_MAX - 20;  // bucket 2147483580 .. 2147483639
  const LoopRun run = run_loop(start, 6);
  const std::vector<std::int32_t> expected{start,     start,         INT32_MAX - 7,
                                           INT32_MIN, INT32_MIN + 8, INT32_MIN + 68};
  EXPECT_EQ(run.frame_ticks, expected);
  EXPECT_EQ(std::vector<int>(run.timeouts.begin(), run.timeouts.begin() + 4),
            (std::vector<int>{13, 8, 8, 60}));
}

TEST(FrameLoop, SecondFrameAtOnceEvenInBucketZero) {
  // Within the first 60 ms after start-up the bucket is 0, which is what
  // last_tick starts at: then the second frame waits for bucket 1.
  const LoopRun run = run_loop(25, 3);
  EXPECT_EQ(run.frame_ticks, (std::vector<std::int32_t>{25, 60, 120}));
}

TEST(FrameLoop, KeyPressDuringTheWaitEndsBeforeTheNextFrame) {
  const std::int32_t start = 6000;
  // Frames at 6000, 6000, 6060; the key comes 30 ms into the wait after the third.
  const LoopRun run = run_loop(start, 100, {{90, true}});
  EXPECT_EQ(run.frame_ticks, (std::vector<std::int32_t>{6000, 6000, 6060}));
  EXPECT_EQ(run.timeouts.back(), 60);
}

TEST(FrameLoop, KeyPressWhileDrawingEndsAtTheFirstEventProcessing) {
  // Each frame takes 10 ms; the key arrives during the second frame.
  const LoopRun run = run_loop(6000, 100, {{15, true}}, 10);
  EXPECT_EQ(run.frame_ticks, (std::vector<std::int32_t>{6000, 6010}));
  EXPECT_EQ(run.pending_calls, 2);
}

TEST(FrameLoop, OtherEventsWakeTheWaitWithoutDrawing) {
  // Repaints and mouse moves at 20 and 35 ms after the second frame's
  // bucket starts: the wait resumes with what is left up to the boundary.
  const LoopRun run = run_loop(6000, 3, {{20, false}, {35, false}});
  EXPECT_EQ(run.frame_ticks, (std::vector<std::int32_t>{6000, 6000, 6060}));
  EXPECT_EQ(run.waits[2], 4);  // processing, then waits woken at 20, 35, 60
  EXPECT_EQ(std::vector<int>(run.timeouts.begin(), run.timeouts.begin() + 3),
            (std::vector<int>{60, 40, 25}));
}

TEST(FrameLoop, SlowFramesFollowEachOtherWithoutWaiting) {
  // Every frame takes 75 ms, longer than a bucket: no frame is skipped and
  // none waits, but events are still processed once per frame.
  const LoopRun run = run_loop(6000, 5, {}, 75);
  EXPECT_EQ(run.frame_ticks, (std::vector<std::int32_t>{6000, 6075, 6150, 6225, 6300}));
  EXPECT_EQ(run.waits, (std::vector<int>{0, 1, 1, 1, 1}));
  EXPECT_TRUE(run.timeouts.empty());
}

}  // namespace
}  // namespace vemu
