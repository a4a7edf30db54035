#include "window/form1.h"

#include <QBackingStore>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace vemu {

Form1::Form1(EndProgram end_program) : m_end_program(std::move(end_program)) {
  setWindowTitle(QStringLiteral("Form1"));
  // Qt::Tool keeps the window out of the task bar; without a window manager
  // the geometry set in show_saver() is what makes it cover the screen.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
  setCursor(Qt::BlankCursor);
  setFocusPolicy(Qt::StrongFocus);

  // Until the first frame, and wherever the backing image does not reach,
  // the window is black.
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  black.setColor(QPalette::WindowText, Qt::white);
  setPalette(black);
  setAutoFillBackground(true);
  // paintEvent paints every pixel itself; Qt need not fill first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

bool Form1::show_saver(int timeout_ms) {
  if (QScreen* s = screen()) setGeometry(s->geometry());
  showFullScreen();
  raise();
  activateWindow();

  if (at_full_screen_size()) return true;
  QDeadlineTimer deadline(timeout_ms);
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (at_full_screen_size() || deadline.hasExpired()) loop.quit();
  });
  poll.start();
  loop.exec();
  return at_full_screen_size();
}

bool Form1::at_full_screen_size() const {
  const QWindow* w = windowHandle();
  const QScreen* s = screen();
  return w != nullptr && s != nullptr && w->isExposed() && size() == s->geometry().size();
}

void Form1::end_program() {
  if (m_end_program) {
    m_end_program();
    return;
  }
  std::_Exit(0);
}

bool Form1::event(QEvent* e) {
  // Taken here rather than in keyPressEvent, so that no key (Tab included,
  // which QWidget would spend on focus) and no modifier combination escapes.
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      end_program();
      return true;
    default:
      return QWidget::event(e);
  }
}

void Form1::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The backing image, and with it every measure the scene reads, is in
  // device pixels, so a scaled screen is drawn one to one.
  const double ratio = devicePixelRatioF();
  const int w = static_cast<int>(std::lround(width() * ratio));
  const int h = static_cast<int>(std::lround(height() * ratio));
  m_screen_h = static_cast<float>(h);
  m_center_x = static_cast<float>(w) / 2.0f;
  if (w != m_surface.width() || h != m_surface.height()) m_surface.resize(w, h);
}

void Form1::present() {
  m_surface.take_changed(m_changed);
  if (m_changed.empty()) return;
  // The rectangles are in device pixels, the widget's in logical ones; each
  // is rounded outwards so that no changed pixel is left out.
  const double ratio = devicePixelRatioF();
  QRegion region;
  for (const Surface::Area& a : m_changed) {
    if (ratio == 1.0) {
      region += QRect(a.left, a.top, a.width(), a.height());
      continue;
    }
    const int left = static_cast<int>(std::floor(a.left / ratio));
    const int top = static_cast<int>(std::floor(a.top / ratio));
    const int right = static_cast<int>(std::ceil(a.right / ratio));
    const int bottom = static_cast<int>(std::ceil(a.bottom / ratio));
    region += QRect(left, top, right - left, bottom - top);
  }
  update(region);
}

void Form1::paintEvent(QPaintEvent* e) {
  QPainter painter(this);
  if (m_surface.width() == 0 || m_surface.height() == 0) {
    painter.fillRect(e->rect(), Qt::black);
    return;
  }
  // Wraps the surface's memory: nothing is copied.
  QImage image(reinterpret_cast<const uchar*>(m_surface.bits()), m_surface.width(),
               m_surface.height(), static_cast<qsizetype>(m_surface.stride()) * 4,
               QImage::Format_RGB32);
  image.setDevicePixelRatio(devicePixelRatioF());
  const QRectF shown(QPointF(0, 0), image.deviceIndependentSize());
  if (!shown.contains(QRectF(rect()))) painter.fillRect(e->rect(), Qt::black);
  const double ratio = devicePixelRatioF();
  // Where the backing store is a plain image of the same pixels (the usual
  // case on X), the rows are copied straight into it: QPainter would spread
  // a large copy over a pool of threads and wake them for every rectangle.
  QBackingStore* store = backingStore();
  QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
  auto* target = device != nullptr && device->devType() == QInternal::Image
                     ? static_cast<QImage*>(device)
                     : nullptr;
  const bool direct = target != nullptr && ratio == 1.0 && painter.deviceTransform().isIdentity() &&
                      (target->format() == QImage::Format_RGB32 ||
                       target->format() == QImage::Format_ARGB32_Premultiplied ||
                       target->format() == QImage::Format_ARGB32);
  if (direct) painter.end();
  for (const QRect& r : e->region()) {
    if (direct) {
      const QRect c = r.intersected(QRect(0, 0, m_surface.width(), m_surface.height()))
                          .intersected(target->rect());
      for (int y = c.top(); y <= c.bottom(); ++y) {
        const std::uint32_t* from =
            m_surface.bits() + static_cast<std::size_t>(y) * m_surface.stride() + c.left();
        auto* to = reinterpret_cast<std::uint32_t*>(target->scanLine(y)) + c.left();
        std::copy(from, from + c.width(), to);
      }
    } else if (ratio == 1.0) {
      // Each a plain copy; one draw of the whole image would go through the
      // clip of every rectangle instead.
      painter.drawImage(r.topLeft(), image, r);
    } else {
      painter.drawImage(
          QRectF(r), image,
          QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
    }
  }
}

}  // namespace vemu
