/*
 * Walks the semicolon-separated platform list, cuts each entry at its colon, and turns the first
 * unacceptable name into the refusal line.
 */
#include "app/posix/window_platform.h"

#include <string_view>

namespace vemu {

namespace {

bool shows_windows(std::string_view name) {
  // Qt's Wayland platforms are "wayland" and its variants ("wayland-egl").
  return name == "xcb" || name == "wayland" || name.starts_with("wayland-");
}

}  // namespace

std::string window_platform_refusal(const char* requested) {
  if (requested == nullptr) return {};
  std::string_view rest(requested);
  while (!rest.empty()) {
    const std::size_t end = rest.find(';');
    const std::string_view entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::string_view name = entry.substr(0, entry.find(':'));
    // Empty entries, as in "xcb;;wayland", are skipped, but ":opts" is refused because the entry
    // has text and its name is empty.
    if (entry.empty() || shows_windows(name)) continue;
    return "vemu: the saver needs a window on the screen (platform xcb or wayland), not \"" +
           std::string(name) + "\"";
  }
  return {};
}

}  // namespace vemu
