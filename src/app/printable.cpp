#include "app/printable.h"

namespace vemu {

namespace {

bool continues_a_character(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string printable(std::string_view text, std::size_t max_shown) {
  std::string_view kept = text.substr(0, max_shown);
  // A cut inside a UTF-8 character would leave half of it, which shows as
  // garbage (or a replacement mark): the whole character goes.
  if (kept.size() < text.size()) {
    std::size_t end = kept.size();
    while (end > 0 && continues_a_character(text[end])) --end;
    kept = kept.substr(0, end);
  }
  std::string shown;
  for (char c : kept) {
    const auto u = static_cast<unsigned char>(c);
    shown += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  if (text.size() > max_shown) shown += "...";
  return shown;
}

int left_as_it_is(std::FILE* err, std::string_view path, std::string_view why) {
  std::fprintf(err, "vemu: %s is left as it is: %s\n", printable(path, 200).c_str(),
               printable(why, 200).c_str());
  return 1;
}

}  // namespace vemu
