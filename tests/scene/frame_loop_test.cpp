// The frame loop's pacing, with a clock and an event pump that the test
// drives: the clock only moves when the pump waits or a frame takes time.
#include "scene/frame_loop.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scene/system_tick.h"
#include "support/fake_pump.h"
#include "support/scripted_random.h"

namespace vemu {
namespace {

using fakes::FakeClock;
using fakes::FakePump;

using Status = EventPump::Status;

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

struct LoopRun {
  std::vector<std::int32_t> frame_ticks;
  std::vector<int> waits;
  std::vector<int> timeouts;
  int pending_calls = 0;
  int frame_starts = 0;
};

// Draws until `frames` frames have been drawn, then a key press arrives at
// the next event processing (unless the script ends the run sooner).
LoopRun run_loop(std::int32_t start, int frames, std::vector<FakePump::Event> events = {},
                 std::int64_t draw_ms = 0) {
  FakeClock clock(start);
  FakePump pump(clock, events);
  FrameRecorder canvas(clock, pump, frames, draw_ms);
  pump.canvas = &canvas;

  // Once the wanted frames are drawn, the stopper ends the run at the next
  // event processing.
  class Stopper final : public EventPump {
   public:
    Stopper(FakePump& inner, FrameRecorder& rec) : m_inner(inner), m_rec(rec) {}
    Canvas* frame_start() override {
      ++frame_starts;
      return m_inner.frame_start();
    }
    Status process_pending() override {
      const Status s = m_inner.process_pending();
      return m_rec.done() ? Status::ended : s;
    }
    Status wait_and_process(int timeout_ms) override {
      const Status s = m_inner.wait_and_process(timeout_ms);
      return m_rec.done() ? Status::ended : s;
    }

    int frame_starts = 0;

   private:
    FakePump& m_inner;
    FrameRecorder& m_rec;
  } stopper(pump, canvas);

  fakes::ScriptedRandom rnd;
  Scene scene(rnd);
  scene.prepare({});
  const WindowMeasures measures{600.0f, 400.0f};
  draw(scene, measures, clock, stopper);
  return {canvas.frame_ticks, canvas.waits, pump.timeouts, pump.pending_calls,
          stopper.frame_starts};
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
  EXPECT_EQ(run.frame_starts, 5);  // the shell is told before every frame
}

// The shell writes the measures when its window's size changes; the loop
// takes them as they are at the start of each frame, and draws in the canvas
// the shell gives for that frame.
TEST(FrameLoop, MeasuresWrittenBetweenFramesTakeEffectAtTheNextFrame) {
  WindowMeasures measures{600.0f, 400.0f};
  std::vector<std::string> log;
  struct LoggingCanvas final : vemu::Canvas {
    std::vector<std::string>& log;
    std::vector<float> streak_x;
    explicit LoggingCanvas(std::vector<std::string>& l) : log(l) {}
    void clear() override { log.push_back("clear"); }
    void line(float, float, float, float, Rgb) override {}
    void line_by(float x1, float, float, float, Rgb) override { streak_x.push_back(x1); }
    void line_to(float, float, Rgb) override {}
  } canvas(log);
  struct ResizingPump final : EventPump {
    WindowMeasures& measures;
    std::vector<std::string>& log;
    Canvas& canvas;
    int frames = 0;
    ResizingPump(WindowMeasures& m, std::vector<std::string>& l, Canvas& c)
        : measures(m), log(l), canvas(c) {}
    Canvas* frame_start() override {
      log.push_back("start");
      return &canvas;
    }
    Status process_pending() override {
      // The window grows by 200 pixels after the first frame.
      if (++frames == 1) measures.center_x = 500.0f;
      return frames == 2 ? Status::ended : Status::running;
    }
    Status wait_and_process(int) override { return Status::running; }
  } pump(measures, log, canvas);
  fakes::FakeClock clock(1000);

  // One drop at x = 0, depth 35: its streak stands at center_x.
  fakes::ScriptedRandom rnd({0.5f, 0.5f});
  Scene scene(rnd);
  scene.prepare({});
  draw(scene, measures, clock, pump);

  EXPECT_EQ(log, (std::vector<std::string>{"start", "clear", "start", "clear"}));
  EXPECT_EQ(canvas.streak_x, (std::vector<float>{400.0f, 500.0f}));
}

// A shell that draws straight into the buffers it hands a compositor gives
// another canvas each frame; once the window is gone it gives none, and the
// loop ends there, neither drawing nor presenting again.
TEST(FrameLoop, EachFrameIsDrawnInTheCanvasItsStartGaveAndNoCanvasEndsTheLoop) {
  struct CountingCanvas final : vemu::Canvas {
    int clears = 0;
    void clear() override { ++clears; }
    void line(float, float, float, float, Rgb) override {}
    void line_by(float, float, float, float, Rgb) override {}
    void line_to(float, float, Rgb) override {}
  } first, second;
  fakes::FakeClock clock(1000);
  struct TakingTurns final : EventPump {
    explicit TakingTurns(fakes::FakeClock& c) : clock(c) {}
    fakes::FakeClock& clock;
    CountingCanvas* canvases[2] = {};
    int starts = 0;
    int presents = 0;
    Canvas* frame_start() override {
      ++starts;
      return starts > 5 ? nullptr : canvases[starts % 2];
    }
    Status process_pending() override {
      ++presents;
      return Status::running;
    }
    Status wait_and_process(int timeout_ms) override {
      clock.advance(timeout_ms);
      return Status::running;
    }
  } pump(clock);
  pump.canvases[0] = &first;
  pump.canvases[1] = &second;
  fakes::ScriptedRandom rnd;
  Scene scene(rnd);
  scene.prepare({});
  draw(scene, WindowMeasures{600.0f, 400.0f}, clock, pump);
  EXPECT_EQ(second.clears, 3);  // frames 1, 3, 5
  EXPECT_EQ(first.clears, 2);   // frames 2, 4
  EXPECT_EQ(pump.starts, 6);
  EXPECT_EQ(pump.presents, 5);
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
