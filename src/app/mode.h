#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vemu {

enum class Mode { configure, preview, saver };

// The mode comes from the first two characters of the argument text alone,
// compared case-sensitively: "/c" or "/C" configure, "/p" or "/P" preview,
// anything else runs the saver.
Mode mode_of(std::string_view argument_text);

// The argument text on Linux: the arguments after the program's name joined
// with single blanks.
std::string argument_text(std::span<const char* const> args_after_name);

}  // namespace vemu
