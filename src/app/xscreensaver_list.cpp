#include "app/xscreensaver_list.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

namespace vemu {
namespace {

// One line of the file: [begin, end) without its line feed; next is where
// the following line begins (the file's size after the last one).
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
};

std::vector<Line> lines_of(std::string_view text) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t feed = text.find('\n', at);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    lines.push_back({at, end, feed == std::string_view::npos ? end : feed + 1});
    at = lines.back().next;
  }
  return lines;
}

bool continues(std::string_view text, const Line& line) {
  return line.end > line.begin && text[line.end - 1] == '\\';
}

constexpr std::string_view kBlanks = " \t";

std::string_view trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// The list's lines: first..last (indexes into the file's lines), and where
// its value starts in the first, just after the colon.
struct Block {
  std::size_t first = 0;
  std::size_t last = 0;
  std::size_t value_begin = 0;
};

// XScreenSaver reads its keys whatever their case ("Programs:" is its list).
bool same_key(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// Every logical line whose key is `key` ("programs: ..." with blanks allowed
// around the key, in any case), skipping comments.
std::vector<Block> blocks_of(std::string_view text, const std::vector<Line>& lines,
                             std::string_view key) {
  std::vector<Block> blocks;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t start = i;
    while (i + 1 < lines.size() && continues(text, lines[i])) ++i;
    const std::string_view first =
        text.substr(lines[start].begin, lines[start].end - lines[start].begin);
    const std::size_t colon = first.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = trimmed(first.substr(0, colon));
    if (name.starts_with('#') || name.starts_with('!') || !same_key(name, key)) continue;
    blocks.push_back({start, i, lines[start].begin + colon + 1});
  }
  return blocks;
}

// The value's text with the backslash-newline joins taken out, and for each
// of the block's lines where its part starts in that text.
struct Value {
  std::string text;
  std::vector<std::size_t> line_starts;
};

Value value_of(std::string_view file, const std::vector<Line>& lines, const Block& block) {
  Value value;
  for (std::size_t i = block.first; i <= block.last; ++i) {
    const std::size_t begin = i == block.first ? block.value_begin : lines[i].begin;
    std::size_t end = lines[i].end;
    if (i < block.last) --end;  // the joining backslash
    value.line_starts.push_back(value.text.size());
    value.text += file.substr(begin, end - begin);
  }
  return value;
}

constexpr std::string_view kSeparator = "\\n";

// An entry of the value: its text, trimmed, at [begin, end) of the value.
struct Entry {
  std::string text;
  std::size_t begin = 0;
  std::size_t end = 0;
};

std::vector<Entry> entries_of(std::string_view value) {
  std::vector<Entry> entries;
  std::size_t at = 0;
  while (at <= value.size()) {
    std::size_t cut = value.find(kSeparator, at);
    if (cut == std::string_view::npos) cut = value.size();
    const std::string_view part = value.substr(at, cut - at);
    const std::string_view text = trimmed(part);
    if (!text.empty()) {
      const std::size_t begin = at + part.find_first_not_of(kBlanks);
      entries.push_back({std::string(text), begin, begin + text.size()});
    }
    at = cut + kSeparator.size();
  }
  return entries;
}

std::vector<std::string> texts_of(const std::vector<Entry>& entries) {
  std::vector<std::string> texts;
  for (const Entry& e : entries) texts.push_back(e.text);
  return texts;
}

// The one list of a file, or why it cannot be changed safely.
struct List {
  std::vector<Line> lines;
  std::optional<Block> block;  // none: the file has no list
  Value value;
  std::vector<Entry> entries;
  std::string why;
};

List list_of(std::string_view file, std::string_view key) {
  List list;
  if (file.find('\0') != std::string_view::npos) {
    list.why = "it holds a NUL byte, so it is no text file";
    return list;
  }
  list.lines = lines_of(file);
  const std::vector<Block> blocks = blocks_of(file, list.lines, key);
  if (blocks.size() > 1) {
    list.why = "it has more than one \"" + std::string(key) + ":\" list";
    return list;
  }
  if (blocks.empty()) return list;
  list.block = blocks.front();
  if (continues(file, list.lines[list.block->last])) {
    list.why = "its \"" + std::string(key) + ":\" list ends in a backslash with no line after it";
    return list;
  }
  list.value = value_of(file, list.lines, *list.block);
  list.entries = entries_of(list.value.text);
  return list;
}

XssEdit refused(std::string why) {
  XssEdit edit;
  edit.kind = XssEdit::Kind::refused;
  edit.why = std::move(why);
  return edit;
}

// The file with Vemu's line after the list's last line, which gets the
// backslash that joins them. A last entry that lacks its "\n" gets it at the
// start of Vemu's line, so that its own bytes stay as they are.
std::string with_vemu_line(std::string_view file, const List& list) {
  const std::string_view rest = trimmed(list.value.text);
  const bool open_end = !rest.empty() && !rest.ends_with(kSeparator);
  const std::size_t at = list.lines[list.block->last].end;
  std::string text(file.substr(0, at));
  text += "\\\n";
  if (open_end) text += kSeparator;
  text += kXssVemuLine;
  text += file.substr(at);
  return text;
}

// The programs list of XScreenSaver's defaults, under the user file's key.
std::optional<std::string> default_list(std::string_view app_defaults) {
  const List list = list_of(app_defaults, "*programs");
  if (!list.why.empty() || !list.block || list.entries.empty()) return std::nullopt;
  const Line& last = list.lines[list.block->last];
  std::string block = "programs:";
  block += app_defaults.substr(list.block->value_begin, last.end - list.block->value_begin);
  block += '\n';
  return block;
}

// Where each saver of a list is after an edit: now_at[i] is the new index
// of the old list's entry i, or none when it was taken out; count is the
// new list's length.
struct Moves {
  std::vector<std::optional<std::size_t>> now_at;
  std::size_t count = 0;
};

// The text with every "selected:" line changed so that it names the saver it
// named before the edit. "selected:" is an index into the list, counting the
// savers turned off with "-" as XScreenSaver does; one that named no saver
// (-1, or past the end: XScreenSaver then picks one at random) keeps naming
// none, and one whose saver was taken out becomes -1, XScreenSaver's own
// value for none. A value that is no whole number is left as it is.
// `named_gone` tells whether a saver taken out was named.
std::string with_selection_kept(std::string_view text, const Moves& moves, bool& named_gone) {
  const std::vector<Line> lines = lines_of(text);
  std::string out;
  std::size_t copied = 0;
  for (const Block& block : blocks_of(text, lines, "selected")) {
    if (block.first != block.last) continue;
    const std::string_view value =
        text.substr(block.value_begin, lines[block.first].end - block.value_begin);
    const std::string_view number = trimmed(value);
    long long was = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), was);
    if (number.empty() || ec != std::errc() || end != number.data() + number.size()) continue;
    long long now = was;
    if (was >= 0 && static_cast<unsigned long long>(was) < moves.now_at.size()) {
      const std::optional<std::size_t> at = moves.now_at[static_cast<std::size_t>(was)];
      named_gone = named_gone || !at;
      now = at ? static_cast<long long>(*at) : -1;
    } else if (was >= 0 && static_cast<unsigned long long>(was) < moves.count) {
      now = -1;
    }
    if (now == was) continue;
    const std::size_t begin = block.value_begin + value.find_first_not_of(kBlanks);
    out += text.substr(copied, begin - copied);
    out += std::to_string(now);
    copied = begin + number.size();
  }
  out += text.substr(copied);
  return out;
}

// A list of `count` savers with one more at its end.
Moves appended_to(std::size_t count) {
  Moves moves;
  for (std::size_t i = 0; i < count; ++i) moves.now_at.push_back(i);
  moves.count = count + 1;
  return moves;
}

}  // namespace

std::vector<std::string> xss_programs(std::string_view file, std::string_view key) {
  const List list = list_of(file, key);
  return texts_of(list.entries);
}

bool is_vemu_entry(std::string_view entry) {
  std::string_view rest = trimmed(entry);
  if (rest.starts_with('-')) rest = trimmed(rest.substr(1));
  // A visual: one word ending in a colon, before the command.
  const std::size_t word_end = rest.find_first_of(kBlanks);
  const std::string_view word = rest.substr(0, word_end);
  if (word.size() > 1 && word.ends_with(':') && word.find('"') == std::string_view::npos) {
    rest = word_end == std::string_view::npos ? std::string_view() : trimmed(rest.substr(word_end));
  }
  if (rest.starts_with('"')) {
    const std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) return false;
    rest = trimmed(rest.substr(close + 1));
  }
  const std::string_view program = rest.substr(0, rest.find_first_of(kBlanks));
  return program == "vemu" || program.ends_with("/vemu");
}

XssEdit add_vemu_to(const std::optional<std::string_view>& file, std::string_view app_defaults) {
  XssEdit edit;
  if (file) {
    const List list = list_of(*file, "programs");
    if (!list.why.empty()) return refused(list.why);
    if (list.block) {
      for (const Entry& e : list.entries) {
        if (!is_vemu_entry(e.text)) continue;
        edit.kind = XssEdit::Kind::already_in;
        edit.off = trimmed(e.text).starts_with('-');
        return edit;
      }
      edit.kind = XssEdit::Kind::added;
      edit.text = with_vemu_line(*file, list);
      edit.text = with_selection_kept(edit.text, appended_to(list.entries.size()), edit.unselected);
      return edit;
    }
  }
  // No list of the user's: XScreenSaver runs its defaults, which the new
  // list keeps.
  const std::optional<std::string> defaults = default_list(app_defaults);
  if (!defaults) return refused("XScreenSaver's default list of savers was not found");
  std::string text;
  if (file) {
    text = *file;
    if (!text.empty() && !text.ends_with('\n')) text += '\n';
    text += '\n';
    edit.kind = XssEdit::Kind::added;
  } else {
    text =
        "# XScreenSaver Preferences File\n"
        "# Written by vemu --add-to-xscreensaver: XScreenSaver's default list of savers, then "
        "Vemu.\n\n";
    edit.kind = XssEdit::Kind::created;
  }
  text += *defaults;
  const List list = list_of(text, "programs");
  edit.text = with_vemu_line(text, list);
  // The file's "selected:" named a saver of the defaults' list.
  edit.text = with_selection_kept(edit.text, appended_to(list.entries.size()), edit.unselected);
  return edit;
}

XssEdit remove_vemu_from(std::string_view file) {
  std::string text(file);
  bool removed = false;
  Moves moves;
  if (const List list = list_of(text, "programs"); list.why.empty()) {
    for (const Entry& e : list.entries) {
      moves.now_at.push_back(is_vemu_entry(e.text) ? std::nullopt
                                                   : std::optional<std::size_t>(moves.count++));
    }
  }
  for (;;) {
    const List list = list_of(text, "programs");
    if (!list.why.empty()) return refused(list.why);
    if (!list.block) break;
    // The last of Vemu's entries first; each pass reads the file afresh.
    std::optional<std::size_t> found;
    for (std::size_t k = list.entries.size(); k-- > 0;) {
      if (is_vemu_entry(list.entries[k].text)) {
        found = k;
        break;
      }
    }
    if (!found) break;
    const Entry& entry = list.entries[*found];
    // The block's lines (as offsets from its first) that hold the entry.
    const std::vector<std::size_t>& starts = list.value.line_starts;
    std::size_t from = 0, to = 0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
      if (starts[i] <= entry.begin) from = i;
      if (starts[i] < entry.end) to = i;
    }
    const std::size_t first = list.block->first + from;
    const std::size_t last = list.block->first + to;
    const auto& lines = list.lines;
    std::string changed;
    if (from == 0) {
      return refused(
          "Vemu's entry shares the \"programs:\" line; take it out with "
          "xscreensaver-settings");
    }
    if (last == list.block->last) {
      // The line before becomes the list's last: its joining backslash goes,
      // and the line feed after the entry stays.
      changed = text.substr(0, lines[first - 1].end - 1) + text.substr(lines[last].end);
    } else {
      changed = text.substr(0, lines[first].begin) + text.substr(lines[last].next);
    }
    // Only whole lines of Vemu's own may go: every other saver must read
    // back as it was.
    std::vector<std::string> expected = texts_of(list.entries);
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(*found));
    const List after = list_of(changed, "programs");
    if (!after.why.empty() || !after.block || texts_of(after.entries) != expected) {
      return refused(
          "Vemu's entry shares a line with another saver; take it out with "
          "xscreensaver-settings");
    }
    text = std::move(changed);
    removed = true;
  }
  XssEdit edit;
  edit.kind = removed ? XssEdit::Kind::removed : XssEdit::Kind::not_in;
  if (removed) edit.text = with_selection_kept(text, moves, edit.unselected);
  return edit;
}

}  // namespace vemu
