// Reading and changing INI text in place. The reading follows the INI format
// of Qt's settings class, which earlier versions of the program wrote its
// file with, so that everything such a file holds reads as it did.

#include "settings/ini_text.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "settings/ini_value_forms.h"
#include "settings/utf8.h"

namespace vemu {

namespace {

constexpr std::size_t npos = std::string::npos;
constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_blank(char c) {
  return c == ' ' || c == '\t';
}
bool is_line_end(char c) {
  return c == '\n' || c == '\r';
}
// The characters that can end a line or change how it reads.
bool is_special(char c) {
  return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
int oct_digit(char c) {
  return c >= '0' && c <= '7' ? c - '0' : -1;
}

// One logical line: blanks and empty lines before it skipped, comments
// skipped, running on over line ends inside quotes and after a backslash,
// ending at a line end or at a ';' outside quotes.
struct Line {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t equals = npos;  // the first '=' outside quotes
  // It reaches the end of the text inside quotes or just after a backslash
  // (with the line end it escapes): text added after it would continue it.
  bool runs_on = false;
};

bool read_line(std::string_view data, std::size_t& pos, Line& line) {
  const std::size_t n = data.size();
  bool in_quotes = false;
  bool escape_at_end = false;
  line.equals = npos;
  std::size_t start = pos;
  while (start < n && is_space(data[start])) ++start;
  std::size_t i = start;
  while (i < n) {
    const char ch = data[i++];
    if (!is_special(ch)) continue;
    if (ch == '=') {
      if (!in_quotes && line.equals == npos) line.equals = i - 1;
    } else if (is_line_end(ch)) {
      if (i == start + 1) {
        ++start;
      } else if (!in_quotes) {
        --i;
        break;
      }
    } else if (ch == '\\') {
      if (i < n) {
        const char next = data[i++];
        if (i < n && ((next == '\n' && data[i] == '\r') || (next == '\r' && data[i] == '\n'))) ++i;
        escape_at_end = i == n && is_line_end(next);
      } else {
        escape_at_end = true;
      }
    } else if (ch == '"') {
      in_quotes = !in_quotes;
    } else if (i == start + 1) {  // ';' opening the line: a comment line
      while (i < n && !is_line_end(data[i])) ++i;
      while (i < n && is_space(data[i])) ++i;
      start = i;
    } else if (!in_quotes) {  // ';' after something: the rest is a comment
      --i;
      break;
    }
  }
  pos = i;
  line.start = start;
  line.end = i;
  line.runs_on = i == n && (in_quotes || escape_at_end);
  return i > start;
}

// Just past the end of the physical line that `at` lies on, a comment after
// it included.
std::size_t past_line_end(std::string_view data, std::size_t at) {
  while (at < data.size() && !is_line_end(data[at])) ++at;
  if (at < data.size()) {
    if (data[at] == '\r' && at + 1 < data.size() && data[at + 1] == '\n') ++at;
    ++at;
  }
  return at;
}

// A key or a section name as written: `\` stands for `/`, %XX and %UXXXX
// for the character with that hexadecimal code.
std::string unescape_key(std::string_view key) {
  std::string out;
  for (std::size_t i = 0; i < key.size();) {
    const char ch = key[i];
    if (ch == '\\') {
      out += '/';
      ++i;
      continue;
    }
    if (ch != '%' || i + 1 == key.size()) {
      out += ch;
      ++i;
      continue;
    }
    std::size_t first = i + 1;
    std::size_t digits = 2;
    if (key[first] == 'U') {
      ++first;
      digits = 4;
    }
    std::uint32_t code = 0;
    bool ok = first + digits <= key.size();
    for (std::size_t d = 0; ok && d < digits; ++d) {
      const int h = hex_digit(key[first + d]);
      ok = h >= 0;
      code = code * 16 + static_cast<std::uint32_t>(h);
    }
    if (!ok) {
      out += '%';
      ++i;
      continue;
    }
    append_utf8(out, code);
    i = first + digits;
  }
  return out;
}

std::string_view trimmed(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The name a header line gives its section, as the prefix of its keys.
std::string section_name(std::string_view line) {
  std::size_t close = line.find(']');
  if (close == npos) close = line.size();
  const std::string_view name = trimmed(line.substr(1, close - 1));
  if (equals_ignoring_case(name, "general")) return {};
  if (equals_ignoring_case(name, "%general")) return std::string(name.substr(1)) + "/";
  return unescape_key(name) + "/";
}

// The text of a value as written: blanks around it dropped, quotes and C
// escapes resolved; an unquoted comma splits it into a list.
struct RawValue {
  std::string text;
  std::vector<std::string> list;
  bool is_list = false;
};

void chop_blanks(std::string& s, std::size_t limit) {
  while (s.size() > limit && is_blank(s.back())) s.pop_back();
}

RawValue unescape_value(std::string_view s) {
  RawValue v;
  std::string& text = v.text;
  bool in_quotes = false;
  bool quoted = false;   // the current item had quotes somewhere
  std::size_t keep = 0;  // blanks up to here came from escapes or quotes
  std::size_t i = 0;
  const auto skip_blanks = [&] {
    while (i < s.size() && is_blank(s[i])) ++i;
    keep = text.size();
  };
  // An escape reaching the end of the text ends it at once, unchopped.
  bool cut = false;

  skip_blanks();
  while (i < s.size() && !cut) {
    const char ch = s[i];
    if (ch == '\\') {
      if (++i >= s.size()) {
        cut = true;
        break;
      }
      const char e = s[i++];
      static constexpr std::string_view kCodes = "a\ab\bf\fn\nr\rt\tv\v\"\"?\?''\\\\";
      bool simple = false;
      for (std::size_t c = 0; c < kCodes.size(); c += 2) {
        if (kCodes[c] == e) {
          text += kCodes[c + 1];
          simple = true;
          break;
        }
      }
      if (!simple) {
        const bool hex = e == 'x';
        const int base = hex ? 16 : 8;
        std::uint32_t code = 0;
        bool numeric = false;
        if (hex) {
          if (i >= s.size()) {
            cut = true;
            break;
          }
          numeric = hex_digit(s[i]) >= 0;
        } else if (oct_digit(e) >= 0) {
          numeric = true;
          code = static_cast<std::uint32_t>(oct_digit(e));
        } else if (is_line_end(e)) {
          // A line continued: the line end, in either order of CR and LF,
          // is dropped.
          if (i < s.size() && is_line_end(s[i]) && s[i] != e) ++i;
        }
        if (numeric) {
          for (;;) {
            if (i >= s.size()) {
              append_utf8(text, code);
              cut = true;
              break;
            }
            const int d = hex ? hex_digit(s[i]) : oct_digit(s[i]);
            if (d < 0) break;
            code = code * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
            ++i;
          }
          if (cut) break;
          append_utf8(text, code);
        }
        // Any other escaped character is dropped with its backslash.
      }
      keep = text.size();
    } else if (ch == '"') {
      ++i;
      quoted = true;
      in_quotes = !in_quotes;
      if (!in_quotes) skip_blanks();
    } else if (ch == ',' && !in_quotes) {
      if (!quoted) chop_blanks(text, keep);
      v.is_list = true;
      v.list.push_back(std::exchange(text, {}));
      quoted = false;
      ++i;
      skip_blanks();
    } else {
      std::size_t j = i + 1;
      while (j < s.size() && s[j] != '\\' && s[j] != '"' && s[j] != ',') ++j;
      text.append(s.substr(i, j - i));
      i = j;
    }
  }
  if (!cut && !quoted) chop_blanks(text, keep);
  if (v.is_list) v.list.push_back(std::move(text));
  return v;
}

}  // namespace

IniText::IniText(std::string bytes) : m_bytes(std::move(bytes)) {
  parse();
}

void IniText::parse() {
  m_sections.clear();
  m_entries.clear();
  const std::string_view data = m_bytes;
  std::size_t pos = data.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  m_open_tail = {};
  std::size_t current = npos;
  std::string prefix;
  Line line;
  while (read_line(data, pos, line)) {
    std::size_t begin = line.start;
    while (begin > 0 && is_blank(data[begin - 1])) --begin;
    const bool header = data[line.start] == '[';
    if (line.runs_on) m_open_tail = {begin, header, current};
    if (header) {
      prefix = section_name(data.substr(line.start, line.end - line.start));
      const std::size_t end = past_line_end(data, line.end);
      m_sections.push_back({prefix, begin, line.end, end});
      current = m_sections.size() - 1;
      continue;
    }
    if (line.equals == npos) continue;  // neither a key nor a section
    std::size_t key_end = line.equals;
    while (key_end > line.start && is_blank(data[key_end - 1])) --key_end;
    const std::size_t end = past_line_end(data, line.end);
    m_entries.push_back({prefix, unescape_key(data.substr(line.start, key_end - line.start)), begin,
                         line.equals + 1, line.end, end});
    if (current != npos) m_sections[current].last_end = end;
  }
}

// A key counts only in a section of its own name: a line "Object/Per=" at
// the top level is not read as Per of [Object].
bool IniText::matches(const Entry& e, std::string_view section, std::string_view key) {
  if (e.key != key) return false;
  if (section.empty()) return e.section_name.empty();
  return e.section_name.size() == section.size() + 1 && e.section_name.starts_with(section) &&
         e.section_name.back() == '/';
}

const IniText::Entry* IniText::find(std::string_view section, std::string_view key) const {
  for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
    if (matches(*it, section, key)) return &*it;
  }
  return nullptr;
}

std::optional<std::string> IniText::value(std::string_view section, std::string_view key) const {
  const Entry* e = find(section, key);
  if (e == nullptr) return std::nullopt;
  RawValue raw = unescape_value(
      std::string_view(m_bytes).substr(e->value_begin, e->value_end - e->value_begin));
  return raw.is_list ? list_form_text(std::move(raw.list)) : value_form_text(std::move(raw.text));
}

std::string IniText::line_end_style() const {
  const std::size_t at = m_bytes.find_first_of("\r\n");
  if (at == npos || m_bytes[at] == '\n') return "\n";
  return at + 1 < m_bytes.size() && m_bytes[at + 1] == '\n' ? "\r\n" : "\r";
}

std::string IniText::section_block(std::size_t at, std::string_view section,
                                   const std::string& line) const {
  const std::string eol = line_end_style();
  std::string block;
  const std::size_t start =
      std::string_view(m_bytes).starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  if (at > start && !is_line_end(m_bytes[at - 1])) block += eol;
  // A blank line between sections, as a file written afresh has.
  const std::string before = m_bytes.substr(start, at - start) + block;
  if (at > start && !before.ends_with(eol + eol)) block += eol;
  return block.append("[").append(section).append("]").append(eol).append(line).append(eol);
}

std::pair<std::size_t, std::string> IniText::addition(std::string_view section,
                                                      const std::string& line) const {
  const std::string eol = line_end_style();
  const std::string name = std::string(section) + "/";
  const auto last = std::find_if(m_sections.rbegin(), m_sections.rend(),
                                 [&](const Section& s) { return s.name == name; });
  const std::size_t tail = m_open_tail.begin;
  if (last != m_sections.rend() && (tail == npos || last->last_end <= tail)) {
    const std::size_t at = last->last_end;
    const bool ends_line = at > 0 && is_line_end(m_bytes[at - 1]);
    return {at, ends_line ? line + eol : eol + line + eol};
  }
  if (tail != npos) return addition_before_open_tail(section, line);
  return {m_bytes.size(), section_block(m_bytes.size(), section, line)};
}

std::pair<std::size_t, std::string> IniText::addition_before_open_tail(
    std::string_view section, const std::string& line) const {
  const std::string eol = line_end_style();
  const OpenTail& tail = m_open_tail;
  const Section* home = tail.section == npos ? nullptr : &m_sections[tail.section];
  // The section the last line is in: the line goes right before it.
  if (!tail.is_header && home != nullptr && home->name == std::string(section) + "/") {
    return {tail.begin, line + eol};
  }
  if (tail.is_header) return {tail.begin, section_block(tail.begin, section, line) + eol};
  // Before the header of the last line's section when nothing but that line
  // follows the header; otherwise that section is opened again after the new
  // one, so that the last line stays where it was.
  const bool alone =
      home != nullptr && std::none_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return e.line_begin > home->header_begin && e.line_begin < tail.begin;
      });
  if (alone) {
    return {home->header_begin, section_block(home->header_begin, section, line) + eol};
  }
  const std::string reopen =
      home != nullptr ? m_bytes.substr(home->header_begin, home->header_end - home->header_begin)
                      : std::string("[General]");
  return {tail.begin, section_block(tail.begin, section, line) + eol + reopen + eol};
}

bool IniText::set(std::string_view section, std::string_view key, std::string_view text) {
  const std::string written = ini_value_text(text);

  struct Edit {
    std::size_t begin, end;
    std::string bytes;
  };
  std::vector<Edit> edits;
  const Entry* counting = find(section, key);
  if (counting != nullptr) {
    for (const Entry& e : m_entries) {
      if (&e != counting && matches(e, section, key))
        edits.push_back({e.line_begin, e.line_end, {}});
    }
    // Spaced as the user spaced it: "Key = value" stays so, and so does a
    // blank before a comment.
    const std::size_t begin = counting->value_begin;
    const std::size_t end = counting->value_end;
    const bool spaced = begin - 1 > counting->line_begin && is_blank(m_bytes[begin - 2]);
    const bool comment = end < m_bytes.size() && m_bytes[end] == ';';
    // (An empty value leaves the blank after the '=' as the only one.)
    const bool blank_before_comment =
        comment && !written.empty() && end > begin && is_blank(m_bytes[end - 1]);
    edits.push_back(
        {begin, end, (spaced ? " " : "") + written + (blank_before_comment ? " " : "")});
  } else {
    auto [at, bytes] = addition(section, std::string(key) + "=" + written);
    edits.push_back({at, at, std::move(bytes)});
  }
  std::sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
  std::string before = m_bytes;
  for (const Edit& e : edits) m_bytes.replace(e.begin, e.end - e.begin, e.bytes);
  parse();
  if (value(section, key) == text) return true;
  m_bytes = std::move(before);
  parse();
  return false;
}

std::string ini_value_text(std::string_view text) {
  const auto plain_char = [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f && c != '\\' && c != '"' &&
           c != ',' && c != ';';
  };
  const bool plain =
      std::all_of(text.begin(), text.end(), plain_char) &&
      (text.empty() || (!is_blank(text.front()) && !is_blank(text.back()) && text.front() != '@'));
  if (plain) return std::string(text);

  std::string out = "\"";
  // A leading @ would name a value form; doubled it stands for itself.
  if (!text.empty() && text.front() == '@') out += '@';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\x";
          if (c >= 0x10) out += kHex[(c >> 4) & 0xf];
          out += kHex[c & 0xf];
          // A hexadecimal digit next would continue the escape: the quote is
          // closed and opened again between them.
          if (i + 1 < text.size() && hex_digit(text[i + 1]) >= 0) out += "\"\"";
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace vemu
