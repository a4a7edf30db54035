/*
 * Picks the run mode from the front of one argument text, joined from separate arguments on Linux.
 */
#include "app/mode.h"

#include <cstddef>

namespace vemu {

Mode mode_of(std::string_view argument_text) {
  // A shorter text is taken whole, so "" or "/" ends up as saver.
  const std::string_view head = argument_text.substr(0, 2);
  if (head == "/c" || head == "/C") return Mode::configure;
  if (head == "/p" || head == "/P") return Mode::preview;
  return Mode::saver;
}

std::string argument_text(std::span<const char* const> args_after_name) {
  std::string text;
  for (std::size_t i = 0; i < args_after_name.size(); ++i) {
    if (i > 0) text += ' ';
    if (const char* arg = args_after_name[i]) text += arg;
  }
  return text;
}

}  // namespace vemu
