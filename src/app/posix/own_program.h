#pragma once

#include <string>

namespace vemu {

// The absolute path of this program's own file, as the kernel knows it
// (/proc/self/exe), for starting it again or naming it in a desktop entry;
// `fallback` (the name it was started by) when that cannot be read.
std::string own_program(const char* fallback);

}  // namespace vemu
