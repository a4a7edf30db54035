#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vemu {

// The bytes of an INI settings file, read by the rules of the INI format Qt
// writes (so that a file an earlier version of the program wrote reads the
// same) and changed one value at a time, each change touching only the lines
// of that value: every other byte of the file, comments, blank lines, other
// keys and bytes that are not UTF-8 included, stays as it was.
//
// The reading rules: `[name]` starts a section (blanks around the name do
// not count; "General", in any case, is the top level, "%General" a section
// named "General"); `key=value` lines, keys told apart by case; a `;` outside
// quotes starts a comment that runs to the end of the line; a value is
// trimmed of blanks and tabs, may be quoted (quotes may span lines), and
// knows C escapes; an unquoted comma makes it a list, which reads back joined
// with plain commas. In keys and section names `\` stands for `/` and %XX
// and %UXXXX for characters. Of two lines with the same key the later one
// counts, sections ranked by name. Values in Qt's own forms (@String(..),
// @ByteArray(..), @Variant(..), ...) read as ini_value_forms.h says.
class IniText {
 public:
  explicit IniText(std::string bytes = {});

  const std::string& bytes() const { return m_bytes; }

  // The text stored under section/key, or nothing when the key is absent.
  std::optional<std::string> value(std::string_view section, std::string_view key) const;

  // Makes value(section, key) give text: rewrites the value of the line that
  // counts, drops the other lines of that key, or adds the key at the end of
  // its section, or the section at the end of the file. New lines end the way
  // the file's first line does (LF, CR LF or CR alone). section and key are
  // plain names (no `/`, `\`, `%`, `=`, `;`, brackets or quotes). A file
  // whose last line runs on to its end (an unclosed quote, a backslash at
  // the end) would swallow lines added after it, so they go before that line
  // instead, which stays in its section. Returns false, and changes nothing,
  // when the value would still not read back.
  [[nodiscard]] bool set(std::string_view section, std::string_view key, std::string_view text);

 private:
  struct Section {
    std::string name;          // "Object/" for [Object], "" for the top level
    std::size_t header_begin;  // start of its header's line
    std::size_t header_end;    // end of the header, before a comment or the line end
    std::size_t last_end;      // just past the line end of its last entry, or its header's
  };
  // The last line when it reaches the end of the file inside quotes or
  // after a backslash: everything after it would be read as part of it.
  struct OpenTail {
    std::size_t begin = std::string::npos;  // start of its line; npos: none
    bool is_header = false;
    std::size_t section = std::string::npos;  // index of the section it lies in; npos: top level
  };
  struct Entry {
    std::string section_name;  // as Section::name
    std::string key;           // as written, escapes resolved
    std::size_t line_begin;    // start of its first line, blanks before it included
    std::size_t value_begin;   // just past the '='
    std::size_t value_end;     // end of the value (a comment or the line end)
    std::size_t line_end;      // just past its last line's end
  };

  void parse();
  static bool matches(const Entry& e, std::string_view section, std::string_view key);
  const Entry* find(std::string_view section, std::string_view key) const;
  std::string line_end_style() const;
  // Where the line of a key absent so far goes, and the bytes put there.
  std::pair<std::size_t, std::string> addition(std::string_view section,
                                               const std::string& line) const;
  std::pair<std::size_t, std::string> addition_before_open_tail(std::string_view section,
                                                                const std::string& line) const;
  // A new section holding one line, to go at `at`.
  std::string section_block(std::size_t at, std::string_view section,
                            const std::string& line) const;

  std::string m_bytes;
  std::vector<Section> m_sections;
  std::vector<Entry> m_entries;
  OpenTail m_open_tail;
};

// The text as the value of an INI line that reads back as exactly this text:
// unchanged when it is plain, quoted and escaped otherwise.
std::string ini_value_text(std::string_view text);

}  // namespace vemu
