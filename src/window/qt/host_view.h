#pragma once

#include <QAbstractNativeEventFilter>
#include <QBackingStore>
#include <QWindow>
#include <cstdint>
#include <memory>
#include <string>

#include "window/end_program.h"
#include "window/qt/saver_view.h"

struct xcb_connection_t;

namespace vemu {

// The saver's view inside a screen-saver host's window (XScreenSaver,
// xsecurelock, a settings preview). It is an X child window of the host that
// fills it and follows its size, and it leaves everything else to the host:
// input passes through it to the host's window, it never takes the focus,
// never sets a pointer image and never ends the program on input. The host
// ends the saver with SIGTERM.
//
// Like Form1 it is a saver view: it owns the backing image (a Surface in
// device pixels) and shows it one to one, straight from memory shared with
// the X server, or through a Qt backing store where that cannot be.
class HostView final : public QWindow, public QAbstractNativeEventFilter, public SaverView {
 public:
  // Opens the view inside window `host` of the X display the application
  // uses. `host_gone` is called with status 0 when the host's window is
  // destroyed: there is nothing left to draw into, and with status 1 when it
  // grows beyond what the memory allows. On failure (not an X display, no
  // such window, a window of a depth or colour the saver cannot show, no
  // memory for an image of its size) returns nullptr and sets `error` to
  // one line.
  // The screen of the X display that window `host` lies on, when it is not
  // the one DISPLAY names; -1 when it is, or when the window cannot be
  // looked at (open() then says why). A view can only be made on the screen
  // Qt opens, and the window may be on another (XSCREENSAVER_WINDOW on
  // screen 1, DISPLAY naming screen 0). Asked before the application starts.
  static int screen_of(std::uint32_t host);

  static std::unique_ptr<HostView> open(std::uint32_t host, std::string& error,
                                        EndProgram host_gone = end_process);
  ~HostView() override;

  // Maps the view and handles events until it is exposed, or until
  // timeout_ms have passed. Returns whether it was exposed.
  bool show_in_host(int timeout_ms = 3000);

  // The host ends the saver, never the view.
  bool is_open() const override { return true; }

  // The frame in the backing image is finished: shows what changed.
  void present() override;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 protected:
  void exposeEvent(QExposeEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  HostView(xcb_connection_t* connection, std::uint32_t host, EndProgram host_gone);
  // False when the memory for the image cannot be had.
  bool follow_host(int device_width, int device_height);
  // Through the backing store, when not presenting directly.
  void repaint(const QRegion& region);

  xcb_connection_t* m_connection;
  std::uint32_t m_host;
  EndProgram m_host_gone;
  QWindow* m_host_window = nullptr;        // Qt's handle on the foreign window
  std::unique_ptr<QBackingStore> m_store;  // only when not presenting directly
};

}  // namespace vemu
