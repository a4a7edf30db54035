#pragma once

#include <string_view>

namespace vemu {

// The argument text from the whole command line Windows hands a program: the
// program's name (quoted when it holds blanks, as the screen-saver facility
// writes it) and the one blank after it are dropped, everything else is kept
// as it stands. wchar_t because that is the command line's own form there.
std::wstring_view argument_text_of(std::wstring_view command_line);

}  // namespace vemu
