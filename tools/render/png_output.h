#pragma once

#include <string>

namespace vemu {

class Surface;

// Saves the surface as a PNG file. Returns an empty string on success,
// otherwise a one-line reason.
std::string save_png(const Surface& surface, const std::string& file);

}  // namespace vemu
