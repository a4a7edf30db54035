// Qt's value forms, read as the settings class of Qt reads them.

#include "settings/ini_value_forms.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#include "settings/utf8.h"

namespace vemu {

namespace {

bool starts_with(std::string_view s, std::string_view p) {
  return s.substr(0, p.size()) == p;
}

// Code points of UTF-8 text as bytes, '?' where a character is beyond one
// byte or the bytes are no UTF-8.
std::string to_latin1(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    std::size_t len = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 1;
    std::uint32_t code = len == 2 ? b & 0x1fu : len == 3 ? b & 0x0fu : b & 0x07u;
    bool ok = len > 1 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      ok = (c & 0xc0) == 0x80;
      code = (code << 6) | (c & 0x3fu);
    }
    if (!ok) len = 1;
    out += ok && code <= 0xff ? static_cast<char>(code) : '?';
    i += len;
  }
  return out;
}

// A serialised value of the forms @Variant(..) holds: a 32-bit type number,
// then the value, big-endian. Numbers, truth values and texts give their
// text; everything else, or a stream too short for its type, gives none.
class Stream {
 public:
  explicit Stream(std::string_view bytes) : m_bytes(bytes) {}
  bool read(std::size_t n, std::uint64_t& v) {
    v = 0;
    if (m_bytes.size() < n) {
      m_bytes = {};
      return false;
    }
    for (std::size_t k = 0; k < n; ++k) v = (v << 8) | static_cast<unsigned char>(m_bytes[k]);
    m_bytes.remove_prefix(n);
    return true;
  }
  std::string_view take(std::size_t n) {
    const std::string_view out = m_bytes.substr(0, n);
    m_bytes.remove_prefix(out.size());
    return out;
  }
  std::size_t left() const { return m_bytes.size(); }

 private:
  std::string_view m_bytes;
};

template <typename T>
std::string number_text(T v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

template <typename T>
std::string float_text(T v) {
  if (v != v) return "nan";
  if (v == std::numeric_limits<T>::infinity()) return "inf";
  if (v == -std::numeric_limits<T>::infinity()) return "-inf";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general);
  return std::string(buf, r.ptr);
}

std::string variant_text(std::string_view bytes) {
  Stream in(bytes);
  std::uint64_t type = 0, v = 0;
  if (!in.read(4, type)) return {};
  // A short value reads as zero.
  const auto fixed = [&](std::size_t n) {
    in.read(n, v);
    return v;
  };
  switch (type) {
    case 1:  // truth value
      return fixed(1) != 0 ? "true" : "false";
    case 2:  // 32-bit numbers
      return number_text(static_cast<std::int32_t>(fixed(4)));
    case 3:
      return number_text(static_cast<std::uint32_t>(fixed(4)));
    case 4:  // 64-bit numbers
    case 32:
      return number_text(static_cast<std::int64_t>(fixed(8)));
    case 5:
    case 35:
      return number_text(fixed(8));
    case 33:  // 16-bit numbers
      return number_text(static_cast<std::int16_t>(fixed(2)));
    case 36:
      return number_text(static_cast<std::uint16_t>(fixed(2)));
    case 6: {  // double
      double d = 0;
      const std::uint64_t bits = fixed(8);
      std::memcpy(&d, &bits, sizeof d);
      return float_text(d);
    }
    case 38: {  // float
      float f = 0;
      const auto bits = static_cast<std::uint32_t>(fixed(4));
      std::memcpy(&f, &bits, sizeof f);
      return float_text(f);
    }
    case 34:  // characters
    case 37:
    case 40: {
      std::string out;
      append_utf8(out, static_cast<std::uint8_t>(fixed(1)));
      return out;
    }
    case 10: {  // text, UTF-16
      std::uint64_t size = 0;
      if (!in.read(4, size) || size == 0xffffffff || size % 2 != 0 || size > in.left()) return {};
      std::string out;
      for (std::uint64_t k = 0; k < size; k += 2) {
        std::uint64_t unit = 0;
        in.read(2, unit);
        append_utf8(out, static_cast<std::uint32_t>(unit));
      }
      return out;
    }
    case 12: {  // bytes
      std::uint64_t size = 0;
      if (!in.read(4, size) || size == 0xffffffff || size > in.left()) return {};
      return std::string(in.take(size));
    }
    default:
      return {};
  }
}

// How many arguments @Rect(..) and its kind hold: each blank and each
// closing parenthesis ends one.
std::size_t argument_count(std::string_view s) {
  const auto args = s.substr(s.find('('));
  return static_cast<std::size_t>(std::count(args.begin(), args.end(), ' ') +
                                  std::count(args.begin(), args.end(), ')'));
}

}  // namespace

std::string value_form_text(std::string s) {
  if (s.empty() || s[0] != '@') return s;
  if (s.back() == ')') {
    const std::string_view v = s;
    const auto inner = [&](std::size_t prefix) { return v.substr(prefix, v.size() - prefix - 1); };
    if (starts_with(v, "@ByteArray(")) return to_latin1(inner(11));
    if (starts_with(v, "@String(")) return std::string(inner(8));
    if (starts_with(v, "@Variant(")) return variant_text(to_latin1(inner(9)));
    // Dates, rectangles, sizes and points are no text of ours.
    if (starts_with(v, "@DateTime(") || s == "@Invalid()") return {};
    if ((starts_with(v, "@Rect(") && argument_count(v) == 4) ||
        ((starts_with(v, "@Size(") || starts_with(v, "@Point(")) && argument_count(v) == 2)) {
      return {};
    }
  }
  if (starts_with(s, "@@")) s.erase(0, 1);
  return s;
}

std::string list_form_text(std::vector<std::string> items) {
  std::string out;
  for (std::string& item : items) {
    if (!item.empty() && item[0] == '@') {
      // A list with other values than texts has no text.
      if (item.size() < 2 || item[1] != '@') return {};
      item.erase(0, 1);
    }
  }
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) out += ',';
    out += items[k];
  }
  return out;
}

}  // namespace vemu
