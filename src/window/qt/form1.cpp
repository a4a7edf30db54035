#include "window/qt/form1.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace vemu {

Form1::Form1(EndProgram end_program) : m_end_program(std::move(end_program)) {
  setWindowTitle(QStringLiteral("Form1"));
  // Until the first frame, and wherever the backing image does not reach,
  // the window is black.
  make_saver_window(*this);
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent paints every pixel itself; Qt need not fill first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);

  // On X the frames go straight from shared memory into the window, and Qt
  // neither paints it nor keeps a second full-size image of it.
  if (QGuiApplication::platformName() == QLatin1String("xcb") &&
      presenter().present_directly(static_cast<std::uint32_t>(winId()))) {
    setAttribute(Qt::WA_PaintOnScreen);
  }
}

QPaintEngine* Form1::paintEngine() const {
  return presents_directly() ? nullptr : QWidget::paintEngine();
}

QRect Form1::target_area() const {
  if (m_place.isValid()) return m_place;
  const QScreen* s = screen();
  return s != nullptr ? s->geometry() : QRect();
}

bool Form1::show_saver(int timeout_ms) {
  setGeometry(target_area());
  showFullScreen();
  raise();
  activateWindow();
  return wait_until([this] { return at_full_screen_size(); }, timeout_ms);
}

bool Form1::at_full_screen_size() const {
  const QWindow* w = windowHandle();
  const QRect area = target_area();
  return w != nullptr && area.isValid() && w->isExposed() && size() == area.size();
}

bool Form1::event(QEvent* e) {
  // Taken here rather than in keyPressEvent, so that no key (Tab included,
  // which QWidget would spend on focus) and no modifier combination escapes.
  if (ends_saver(*e)) {
    m_end_program(0);
    return true;
  }
  return QWidget::event(e);
}

void Form1::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const double ratio = devicePixelRatioF();
  const int device_width = static_cast<int>(std::lround(width() * ratio));
  const int device_height = static_cast<int>(std::lround(height() * ratio));
  if (!follow_size(device_width, device_height)) {
    std::fprintf(stderr, "%s\n", no_memory_for(device_width, device_height).c_str());
    m_end_program(1);
  }
}

void Form1::present() {
  const QRegion region = presenter().present(devicePixelRatioF());
  if (!region.isEmpty()) update(region);
}

void Form1::paintEvent(QPaintEvent* e) {
  // An expose or a new size: the image is the truth, shown again as it is.
  if (presents_directly()) {
    presenter().show(e->region(), devicePixelRatioF());
    return;
  }
  QPainter painter(this);
  presenter().paint(painter, e->region(), devicePixelRatioF(), size());
}

}  // namespace vemu
