#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

#include "scene/random.h"
#include "window/canvas.h"

namespace vemu {

// The trace's records, one a line, fields separated by one blank. Numbers are
// the single-precision values as handed over, written as C's "%.9g" writes
// them in the C locale, whatever locale the process runs in; lines end in a
// bare line feed on every platform.
class TraceLog {
 public:
  // Records gather in memory; with an out file they are written there in
  // large pieces and at the end, otherwise they stay in text().
  explicit TraceLog(std::FILE* out = nullptr) : m_out(out) {}
  ~TraceLog() { flush(); }
  TraceLog(const TraceLog&) = delete;
  TraceLog& operator=(const TraceLog&) = delete;

  void frame(long n);
  void rnd(float v);
  void clear();
  void lineby(float x, float y, float dx, float dy, Rgb c);
  void line(float x1, float y1, float x2, float y2, Rgb c);
  void lineto(float x, float y, Rgb c);

  // Writes what has gathered to the out file. False when the write failed.
  bool flush();
  const std::string& text() const { return m_text; }

 private:
  // One record: its name, its numbers as "%.9g" and, for lines, the colour's
  // three channels, separated by single blanks.
  void record(const char* name, std::initializer_list<float> numbers, const Rgb* c = nullptr);
  void end_record();

  std::FILE* m_out;
  std::string m_text;
  bool m_failed = false;
};

// "%.9g" of a float, locale-independent.
std::string format_g9(float v);

// A canvas that only records what it is asked to draw.
class TraceCanvas final : public Canvas {
 public:
  explicit TraceCanvas(TraceLog& log) : m_log(log) {}
  void clear() override { m_log.clear(); }
  void line(float x1, float y1, float x2, float y2, Rgb c) override {
    m_log.line(x1, y1, x2, y2, c);
  }
  void line_by(float x1, float y1, float dx, float dy, Rgb c) override {
    m_log.lineby(x1, y1, dx, dy, c);
  }
  void line_to(float x2, float y2, Rgb c) override { m_log.lineto(x2, y2, c); }

 private:
  TraceLog& m_log;
};

// Passes the numbers of another source through and records each one.
class TracingRandom final : public RandomSource {
 public:
  TracingRandom(RandomSource& source, TraceLog& log) : m_source(source), m_log(log) {}
  float rnd() override {
    const float v = m_source.rnd();
    m_log.rnd(v);
    return v;
  }

 private:
  RandomSource& m_source;
  TraceLog& m_log;
};

}  // namespace vemu
