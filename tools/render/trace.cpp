#include "trace.h"

#include <charconv>
#include <initializer_list>
#include <system_error>

namespace vemu {

namespace {

// Records are written out in pieces of about this size.
constexpr std::size_t kFlushSize = 1 << 16;

void append_g9(std::string& out, float v) {
  // to_chars with a precision is specified to give what printf gives for the
  // same conversion in the C locale, and it never consults the locale.
  char buf[48];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 9);
  if (ec == std::errc()) out.append(buf, end);
}

}  // namespace

std::string format_g9(float v) {
  std::string s;
  append_g9(s, v);
  return s;
}

void TraceLog::frame(long n) {
  m_text += "frame ";
  m_text += std::to_string(n);
  end_record();
}

void TraceLog::rnd(float v) {
  record("rnd", {v});
}

void TraceLog::clear() {
  record("clear", {});
}

void TraceLog::lineby(float x, float y, float dx, float dy, Rgb c) {
  record("lineby", {x, y, dx, dy}, &c);
}

void TraceLog::line(float x1, float y1, float x2, float y2, Rgb c) {
  record("line", {x1, y1, x2, y2}, &c);
}

void TraceLog::lineto(float x, float y, Rgb c) {
  record("lineto", {x, y}, &c);
}

void TraceLog::record(const char* name, std::initializer_list<float> numbers, const Rgb* c) {
  m_text += name;
  for (float v : numbers) {
    m_text += ' ';
    append_g9(m_text, v);
  }
  if (c != nullptr) {
    for (std::uint8_t channel : {c->r, c->g, c->b}) {
      m_text += ' ';
      m_text += std::to_string(channel);
    }
  }
  end_record();
}

void TraceLog::end_record() {
  m_text += '\n';
  if (m_out != nullptr && m_text.size() >= kFlushSize) flush();
}

bool TraceLog::flush() {
  if (m_out == nullptr) return true;
  if (!m_text.empty()) {
    if (std::fwrite(m_text.data(), 1, m_text.size(), m_out) != m_text.size()) m_failed = true;
    m_text.clear();
  }
  if (std::fflush(m_out) != 0) m_failed = true;
  return !m_failed;
}

}  // namespace vemu
