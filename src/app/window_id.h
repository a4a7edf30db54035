#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vemu {

// An X11 window id as a host hands it over: the whole text is one number,
// hexadecimal after "0x" or "0X", decimal otherwise, not zero and within
// 32 bits. No signs, blanks, suffixes or octal: an id that does not read
// exactly is refused rather than guessed, because drawing into the wrong
// window is worse than not starting.
std::optional<std::uint32_t> parse_window_id(std::string_view text);

}  // namespace vemu
