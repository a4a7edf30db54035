#pragma once

#include <string>

struct xcb_connection_t;

namespace vemu {

// Which display servers a start may use.
enum class DisplayNeed { x_only, x_or_wayland };

// Whether Qt will find a display to open, asked before the application
// object exists: Qt's own answer to a display it cannot open is an abort with
// a core dump. problem() is empty when a display can be opened (or Qt was
// told to use a platform that needs none), otherwise the one-line message
// "vemu: cannot open display ...".
//
// The connection the check made to an X server stays open until release(),
// to be called once Qt has its own: an X server left without clients resets
// (Xorg and Xvfb do), and a connection Qt makes during the reset fails.
class DisplayCheck {
 public:
  explicit DisplayCheck(DisplayNeed need);
  ~DisplayCheck();
  DisplayCheck(const DisplayCheck&) = delete;
  DisplayCheck& operator=(const DisplayCheck&) = delete;

  const std::string& problem() const { return m_problem; }
  void release();

 private:
  bool x_display_opens();

  std::string m_problem;
  xcb_connection_t* m_x = nullptr;
};

}  // namespace vemu
