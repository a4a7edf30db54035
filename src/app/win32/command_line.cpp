#include "app/win32/command_line.h"

#include <cstddef>

namespace vemu {

namespace {

bool is_blank(wchar_t c) {
  return c == L' ' || c == L'\t';
}

}  // namespace

std::wstring_view argument_text_of(std::wstring_view command_line) {
  std::size_t i = 0;
  // The name ends at its closing quote when it starts with one (a quoted name
  // may hold blanks), otherwise at the first blank, as the system's own
  // runtime splits it off.
  if (!command_line.empty() && command_line.front() == L'"') {
    const std::size_t close = command_line.find(L'"', 1);
    i = close == std::wstring_view::npos ? command_line.size() : close + 1;
  } else {
    while (i < command_line.size() && !is_blank(command_line[i])) ++i;
  }
  // The one blank between the name and the arguments.
  if (i < command_line.size() && is_blank(command_line[i])) ++i;
  return command_line.substr(i);
}

}  // namespace vemu
