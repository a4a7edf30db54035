#include "app/posix/own_program.h"

#include <unistd.h>

namespace vemu {

std::string own_program(const char* fallback) {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
    return fallback ? fallback : "";
  path.resize(static_cast<std::size_t>(length));
  return path;
}

}  // namespace vemu
