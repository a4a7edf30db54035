#include "app/printable.h"

namespace vemu {

std::string printable(std::string_view text, std::size_t max_shown) {
  std::string shown;
  for (char c : text.substr(0, max_shown)) {
    const auto u = static_cast<unsigned char>(c);
    shown += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  if (text.size() > max_shown) shown += "...";
  return shown;
}

}  // namespace vemu
