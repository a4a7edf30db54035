#include "app/printable.h"

namespace vemu {

namespace {

bool continues_a_character(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string without_controls(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    shown += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  return shown;
}

// The first `bytes` of text, less a character the cut would split.
std::string_view head_of(std::string_view text, std::size_t bytes) {
  if (bytes >= text.size()) return text;
  std::size_t end = bytes;
  while (end > 0 && continues_a_character(text[end])) --end;
  return text.substr(0, end);
}

// The last `bytes` of text, less a character the cut would split.
std::string_view tail_of(std::string_view text, std::size_t bytes) {
  if (bytes >= text.size()) return text;
  std::size_t begin = text.size() - bytes;
  while (begin < text.size() && continues_a_character(text[begin])) ++begin;
  return text.substr(begin);
}

}  // namespace

std::string printable(std::string_view text, std::size_t max_shown) {
  // A cut inside a UTF-8 character would leave half of it, which shows as
  // garbage (or a replacement mark): the whole character goes.
  std::string shown = without_controls(head_of(text, max_shown));
  if (text.size() > max_shown) shown += "...";
  return shown;
}

int left_as_it_is(std::FILE* err, std::string_view path, std::string_view why) {
  std::fprintf(err, "vemu: %s is left as it is: %s\n", printable(path, 200).c_str(),
               printable(why, 200).c_str());
  return 1;
}

std::string error_line(std::string_view program, std::string_view message) {
  std::string line(program);
  line += ": ";
  if (message.size() <= kMessageShown) return line + without_controls(message);
  // Three quarters from the start, which names the option and begins the
  // value, the rest from the end, which says why.
  constexpr std::size_t kTail = kMessageShown / 4;
  line += without_controls(head_of(message, kMessageShown - kTail));
  line += "...";
  line += without_controls(tail_of(message, kTail));
  return line;
}

}  // namespace vemu
