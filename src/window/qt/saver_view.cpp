#include "window/qt/saver_view.h"

#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPalette>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <new>

namespace vemu {

bool SaverView::follow_size(int device_width, int device_height) {
  if (device_width != surface().width() || device_height != surface().height()) {
    try {
      m_presenter.resize(device_width, device_height);
    } catch (const std::bad_alloc&) {
      // Nothing to draw into: no size at all, rather than a size the memory
      // does not match.
      m_presenter.resize(0, 0);
      m_measures = {};
      return false;
    }
  }
  m_measures.screen_h = static_cast<float>(device_height);
  m_measures.center_x = static_cast<float>(device_width) / 2.0f;
  return true;
}

std::string no_memory_for(int device_width, int device_height) {
  char text[120];
  std::snprintf(text, sizeof text, "vemu: not enough memory for an image of %dx%d pixels",
                device_width, device_height);
  return text;
}

bool SaverView::wait_until(const std::function<bool()>& reached, int timeout_ms) {
  if (reached()) return true;
  QDeadlineTimer deadline(timeout_ms);
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (reached() || deadline.hasExpired()) loop.quit();
  });
  poll.start();
  loop.exec();
  return reached();
}

bool ends_saver(const QEvent& e) {
  switch (e.type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      return true;
    default:
      return false;
  }
}

void make_saver_window(QWidget& w) {
  // Qt::Tool keeps the window out of the task bar; without a window manager
  // the geometry the shell sets is what makes it cover the screen.
  w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
  w.setCursor(Qt::BlankCursor);
  QPalette black = w.palette();
  black.setColor(QPalette::Window, Qt::black);
  black.setColor(QPalette::WindowText, Qt::white);
  w.setPalette(black);
  w.setAutoFillBackground(true);
}

}  // namespace vemu
