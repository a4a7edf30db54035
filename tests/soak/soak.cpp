// A long unattended run of the scene and its frame loop with no window: a
// million frames per setting, drawn into a canvas that draws nothing, paced by
// a fake clock that crosses the 32-bit turns of the tick. After every frame it
// checks the state of every slot, that the loop paced the frame by the tick
// buckets (never stopping, never spinning), and, from the second frame on,
// that nothing was allocated. Prints the scene's frames per second.
//
//   vemu-soak [frames per setting]
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "scene/counting.h"
#include "scene/frame_loop.h"
#include "scene/random.h"
#include "scene/scene.h"
#include "scene/tick.h"
#include "window/canvas.h"
#include "window/shell.h"

// Every allocation of this program goes through these, so a frame that
// allocates is seen. Counted per thread: each setting runs on its own.
namespace {
thread_local std::uint64_t t_allocations = 0;
}

void* operator new(std::size_t size) {
  ++t_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++t_allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using vemu::EventPump;
using vemu::Scene;

constexpr vemu::WindowMeasures kFullHd{1080.0f, 960.0f};

// The tick as GetTickCount gives it: milliseconds since start-up, wrapping at
// 2^32 and read as a signed number. `elapsed` keeps the true time.
struct FakeTime {
  std::uint32_t ms = 0;
  std::uint64_t elapsed = 0;

  std::int32_t tick() const { return static_cast<std::int32_t>(ms); }
  void advance(std::uint32_t d) {
    ms += d;
    elapsed += d;
  }
};

double bucket_of(std::int32_t t) {
  return std::floor(static_cast<double>(t) / 60.0);
}

struct Failure {
  std::atomic<bool> any{false};
};

class Soak;

// Draws nothing, but every frame takes a little fake time (now and then more
// than a whole bucket, as on a busy machine), and its clear() marks the start
// of a frame. Coordinates must be finite: a NaN or an infinity here would be a
// division the scene promised never to make.
class NullCanvas final : public vemu::Canvas {
 public:
  explicit NullCanvas(Soak& soak) : m_soak(&soak) {}
  void clear() override;
  void line(float x1, float y1, float x2, float y2, vemu::Rgb) override {
    check(x1, y1);
    check(x2, y2);
  }
  void line_by(float x1, float y1, float dx, float dy, vemu::Rgb) override {
    check(x1, y1);
    check(dx, dy);
  }
  void line_to(float x2, float y2, vemu::Rgb) override { check(x2, y2); }

 private:
  void check(float x, float y);
  Soak* m_soak;
};

class FakeClock final : public vemu::TickSource {
 public:
  explicit FakeClock(Soak& soak) : m_soak(&soak) {}
  std::int32_t tick() override;

 private:
  Soak* m_soak;
};

class FakePump final : public EventPump {
 public:
  FakePump(Soak& soak, vemu::Canvas& canvas) : m_soak(&soak), m_canvas(&canvas) {}
  vemu::Canvas* frame_start() override { return m_canvas; }
  Status process_pending() override;
  Status wait_and_process(int timeout_ms) override;

 private:
  Soak* m_soak;
  vemu::Canvas* m_canvas;
};

struct Setting {
  const char* name;
  vemu::SceneParams params;
  std::uint32_t turn_ms;  // the tick at which the run must cross a turn
  const char* turn;
};

// One setting's run. All checks report the first fault and end the run.
class Soak {
 public:
  Soak(const Setting& setting, std::uint64_t frames)
      : m_setting(setting), m_frames(frames), m_scene(m_rnd) {
    // A frame lasts about 60 ms: start half the run before the turn.
    m_time.ms = setting.turn_ms - static_cast<std::uint32_t>(frames * 30);
    m_scene.prepare(setting.params);
    m_drop_slots = in_use(setting.params.obj_count);
    m_ripple_slots = in_use(m_scene.ripple_count());
    // The radius a ripple has after the growth steps of lives 7 down to
    // life + 1: 0.7, 1.3, 1.8, 2.2, 2.5, 2.7 for lives 6 down to 1.
    double r = 0;
    for (int life = 7; life >= 1; --life) {
      m_radius_after[life] = r;
      r += life / 10.0;
    }
    m_radius_after[0] = r;
  }

  void run() {
    const auto started = std::chrono::steady_clock::now();
    vemu::draw(m_scene, kFullHd, m_clock, m_pump);
    m_wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!m_failed && m_checked < m_frames) fail("the frame loop returned on its own");
    if (!m_failed && !m_crossed) fail(std::string("the run did not go ") + m_setting.turn);
  }

  bool failed() const { return m_failed; }
  std::string report() const {
    char line[512];
    std::snprintf(line, sizeof line,
                  "%-11s %llu frames (%.1f h of ticks, %s): %.0f scene frames/s, %.0f with the "
                  "checks; at most %d drops and %d ripples at once; %llu allocations after the "
                  "first frame%s%s",
                  m_setting.name, static_cast<unsigned long long>(m_checked),
                  static_cast<double>(m_time.elapsed) / 3.6e6, m_setting.turn,
                  m_scene_seconds > 0 ? static_cast<double>(m_checked) / m_scene_seconds : 0.0,
                  m_wall > 0 ? static_cast<double>(m_checked) / m_wall : 0.0, m_max_drops,
                  m_max_ripples, static_cast<unsigned long long>(m_late_allocations),
                  m_failed ? "\n  FAILED: " : "", m_failed ? m_failure.c_str() : "");
    return line;
  }

  // A frame begins: it must start when the pacing rule says, and it takes a
  // little fake time.
  void frame_started() {
    m_scene_clock = std::chrono::steady_clock::now();
    const std::uint64_t now = m_time.elapsed;
    if (m_started_frames >= 2 && now != m_expected_start) {
      fail("frame " + std::to_string(m_started_frames + 1) + " started at tick " +
           std::to_string(m_time.tick()) + ", " + std::to_string(now) + " ms in; expected " +
           std::to_string(m_expected_start) + " ms in");
    }
    ++m_started_frames;
    const std::uint32_t before = static_cast<std::uint32_t>(m_frame_start_tick) - m_setting.turn_ms;
    const std::uint32_t after = m_time.ms - m_setting.turn_ms;
    if (m_started_frames > 1 && before >= 0x80000000u && after < 0x80000000u) m_crossed = true;
    m_calls_this_frame = 0;
    m_frame_start_tick = m_time.tick();
    m_time.advance(frame_cost());
    m_expected_start = next_start();
  }

  void check_point(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
      fail("a line with coordinates " + std::to_string(x) + ", " + std::to_string(y));
    }
  }

  std::int32_t tick() {
    // Once a fault is found, time moves on so that even a loop that polls the
    // clock alone reaches the pump, which ends it.
    if (m_failed) m_time.advance(60);
    count_call("tick()");
    return m_time.tick();
  }

  EventPump::Status process_pending() {
    if (m_started_frames > m_checked) after_frame();
    count_call("process_pending()");
    return m_failed || m_checked >= m_frames ? EventPump::Status::ended
                                             : EventPump::Status::running;
  }

  EventPump::Status wait_and_process(int timeout_ms) {
    count_call("wait_and_process()");
    // A wait that does not wait, or waits beyond the next bucket, spins or
    // stalls the loop.
    const int to_next = vemu::ms_to_next_bucket(m_time.tick());
    if (timeout_ms < 1 || timeout_ms > to_next) {
      fail("wait_and_process(" + std::to_string(timeout_ms) + ") at tick " +
           std::to_string(m_time.tick()) + ", " + std::to_string(to_next) +
           " ms before the next bucket");
      return EventPump::Status::ended;
    }
    // Now and then an event cuts the wait short.
    ++m_waits;
    const int waited = m_waits % 5 == 0 ? (timeout_ms + 1) / 2 : timeout_ms;
    m_time.advance(static_cast<std::uint32_t>(waited));
    return m_failed ? EventPump::Status::ended : EventPump::Status::running;
  }

 private:
  static int in_use(double count) {
    int n = 0;
    for (double i : vemu::counting(0, count - 1)) n = static_cast<int>(vemu::table_index(i)) + 1;
    return n;
  }

  // Mostly a few milliseconds, sometimes longer than a bucket.
  std::uint32_t frame_cost() {
    m_cost_state = m_cost_state * 1103515245u + 12345u;
    const std::uint32_t n = m_cost_state >> 16;
    if (n % 499 == 0) return 61 + n % 150;
    return n % 5;
  }

  // After a frame that started at s and ended at e the next one starts at once
  // when e lies in another bucket than s, else at the first tick of the next
  // bucket.
  std::uint64_t next_start() const {
    const std::int32_t s = m_frame_start_tick;
    FakeTime t = m_time;
    while (bucket_of(t.tick()) == bucket_of(s)) t.advance(1);
    return t.elapsed;
  }

  void count_call(const char* what) {
    // A frame needs a handful of calls; hundreds means the loop polls.
    if (++m_calls_this_frame > 64 && !m_failed) {
      fail(std::string("more than 64 calls of the clock and the pump in one frame (last ") + what +
           ") at tick " + std::to_string(m_time.tick()));
    }
  }

  void after_frame() {
    m_scene_seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_scene_clock).count();
    ++m_checked;
    check_slots();
    if (m_checked == 1) {
      m_allocations_after_first = t_allocations;
    } else if (!m_failed && t_allocations != m_allocations_after_first) {
      m_late_allocations = t_allocations - m_allocations_after_first;
      fail("frame " + std::to_string(m_checked) + " allocated memory");
    }
  }

  void check_slots() {
    const auto& drops = m_scene.drop_tbl();
    int busy_drops = 0;
    for (int i = 0; i < static_cast<int>(drops.size()); ++i) {
      const vemu::DropSlot& d = drops[i];
      if (i >= m_drop_slots) {
        if (!(d == vemu::DropSlot{})) return slot_fault("drop", i, "above the count changed");
        continue;
      }
      if (d.h == vemu::kDropFree) continue;
      ++busy_drops;
      if (!(d.z >= 10 && d.z < 60)) return slot_fault("drop", i, "depth " + std::to_string(d.z));
      if (!(std::fabs(d.x) <= d.z + 1)) return slot_fault("drop", i, "x " + std::to_string(d.x));
      if (!(d.h >= -d.z && d.h <= 2)) {
        return slot_fault("drop", i,
                          "height " + std::to_string(d.h) + " at depth " + std::to_string(d.z));
      }
    }
    const auto& ripples = m_scene.ripple_tbl();
    int alive = 0;
    for (int i = 0; i < static_cast<int>(ripples.size()); ++i) {
      const vemu::RippleSlot& r = ripples[i];
      if (i >= m_ripple_slots) {
        if (!(r == vemu::RippleSlot{})) return slot_fault("ripple", i, "above the count changed");
        continue;
      }
      if (r.life == vemu::kRippleFree) continue;
      // A ripple is grown and aged in the frame that starts it, so after a
      // frame its life is 6 at most.
      if (r.life < 1 || r.life > 6)
        return slot_fault("ripple", i, "life " + std::to_string(r.life));
      ++alive;
      if (std::fabs(r.r - m_radius_after[r.life]) > 1e-12) {
        return slot_fault("ripple", i,
                          "radius " + std::to_string(r.r) + " at life " + std::to_string(r.life));
      }
      if (!(r.z >= 10 && r.z < 60 && std::fabs(r.x) <= r.z + 1)) {
        return slot_fault("ripple", i,
                          "centre " + std::to_string(r.x) + ", " + std::to_string(r.z));
      }
    }
    if (busy_drops > m_max_drops) m_max_drops = busy_drops;
    if (alive > m_max_ripples) m_max_ripples = alive;
  }

  void slot_fault(const char* table, int i, const std::string& what) {
    fail(std::string(table) + " slot " + std::to_string(i) + ": " + what + " after frame " +
         std::to_string(m_checked));
  }

  void fail(const std::string& what) {
    if (m_failed) return;
    m_failed = true;
    m_failure = what;
  }

  Setting m_setting;
  std::uint64_t m_frames;
  vemu::Pcg32Random m_rnd;
  Scene m_scene;
  NullCanvas m_canvas{*this};
  FakeClock m_clock{*this};
  FakePump m_pump{*this, m_canvas};
  FakeTime m_time;

  int m_drop_slots = 0;
  int m_ripple_slots = 0;
  double m_radius_after[8] = {};

  std::uint64_t m_started_frames = 0;
  std::uint64_t m_checked = 0;
  std::uint64_t m_expected_start = 0;
  std::int32_t m_frame_start_tick = 0;
  int m_calls_this_frame = 0;
  std::uint64_t m_waits = 0;
  std::uint32_t m_cost_state = 1;

  std::uint64_t m_allocations_after_first = 0;
  std::uint64_t m_late_allocations = 0;
  int m_max_drops = 0;
  int m_max_ripples = 0;

  std::chrono::steady_clock::time_point m_scene_clock;
  double m_scene_seconds = 0;
  double m_wall = 0;

  bool m_crossed = false;
  bool m_failed = false;
  std::string m_failure;
};

void NullCanvas::clear() {
  m_soak->frame_started();
}
void NullCanvas::check(float x, float y) {
  m_soak->check_point(x, y);
}
std::int32_t FakeClock::tick() {
  return m_soak->tick();
}
EventPump::Status FakePump::process_pending() {
  return m_soak->process_pending();
}
EventPump::Status FakePump::wait_and_process(int timeout_ms) {
  return m_soak->wait_and_process(timeout_ms);
}

// The two turns of the tick: where it becomes negative as a signed number,
// and where it wraps to 0 after about 49.7 days.
constexpr std::uint32_t kSignedTurn = 0x80000000u;
constexpr std::uint32_t kUnsignedTurn = 0;

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t frames = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  if (frames == 0) {
    std::fprintf(stderr, "usage: vemu-soak [frames per setting, at least 1]\n");
    return 2;
  }
  const std::vector<Setting> settings{
      {"50/3/64", {50, 3, 64}, kSignedTurn, "across the signed turn"},
      {"100/10/128", {100, 10, 128}, kUnsignedTurn, "across the unsigned turn"},
      {"200/40/255", {200, 40, 255}, kSignedTurn, "across the signed turn"},
      {"101/7/200", {101, 7, 200}, kUnsignedTurn, "across the unsigned turn"},
  };

  std::vector<std::string> reports(settings.size());
  std::vector<char> failed(settings.size(), 0);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < settings.size(); ++i) {
    threads.emplace_back([&, i] {
      Soak soak(settings[i], frames);
      soak.run();
      reports[i] = soak.report();
      failed[i] = soak.failed();
    });
  }
  for (auto& t : threads) t.join();

  int status = 0;
  std::printf("1920x1080, %llu frames per setting\n", static_cast<unsigned long long>(frames));
  for (std::size_t i = 0; i < settings.size(); ++i) {
    std::printf("%s\n", reports[i].c_str());
    if (failed[i]) status = 1;
  }
  return status;
}
