// The floor under the saver's figures: what a Qt client on X pays to do what
// the saver does around its frames and nothing else. It covers the screen
// with a black window that Qt does not paint, wakes 16.7 times a second and
// asks the server for one reply each time, as the saver does to learn that a
// frame has been read; it draws nothing.
//
//   bench/measure-cpu.sh -b build/idle_client
//
// (The script's arguments for the saver are ignored.)

#include <xcb/xcb.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return 1;
  xcb_connection_t* c = x11->connection();

  QWidget window;
  window.setAttribute(Qt::WA_PaintOnScreen);
  window.setAttribute(Qt::WA_NoSystemBackground);
  window.setAttribute(Qt::WA_OpaquePaintEvent);
  window.showFullScreen();

  xcb_get_input_focus_cookie_t asked{};
  bool pending = false;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (pending) std::free(xcb_get_input_focus_reply(c, asked, nullptr));
    asked = xcb_get_input_focus(c);
    pending = true;
    xcb_flush(c);
  });
  tick.start(60);
  return QApplication::exec();
}
