#pragma once

#include <unistd.h>

#include <utility>

namespace vemu {

// A file descriptor owned by one place and closed when that place lets go
// of it, so that no early return leaks one.
class Fd {
 public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int get() const { return m_fd; }
  void reset(int fd) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }
  // Hands the descriptor on; it is no longer closed here.
  int release() { return std::exchange(m_fd, -1); }
  // Closes now, so that an error that shows only at close is seen.
  bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

 private:
  int m_fd;
};

}  // namespace vemu
