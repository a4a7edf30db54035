#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vemu {

// Text from the command line or the environment, fit for a one-line
// message: control characters would break the line (or drive the terminal)
// and become '?', and past `max_shown` bytes an endless value would bury
// the message, so the rest becomes "..." (cut between UTF-8 characters, never
// inside one).
std::string printable(std::string_view text, std::size_t max_shown = 40);

// The one line for a file of the user's left untouched: "vemu: PATH is left
// as it is: WHY", on `err`. Returns 1, the exit status that goes with it.
int left_as_it_is(std::FILE* err, std::string_view path, std::string_view why);

// The longest message error_line shows whole, in bytes.
inline constexpr std::size_t kMessageShown = 200;

// A refusal of a program's for its one line of standard error, "program:
// message", by the one rule every program of the project follows: control
// characters become '?', and a message longer than kMessageShown bytes
// keeps its start and its end (the option named, and why it was refused)
// while its middle, where a value it quotes stands, becomes "...", cut
// between UTF-8 characters.
std::string error_line(std::string_view program, std::string_view message);

}  // namespace vemu
