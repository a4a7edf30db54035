#include "window/form1.h"

#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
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

  // On X the frames go straight from shared memory into the window, and Qt
  // neither paints it nor keeps a second full-size image of it.
  if (QGuiApplication::platformName() == QLatin1String("xcb") &&
      m_presenter.present_directly(static_cast<std::uint32_t>(winId()))) {
    setAttribute(Qt::WA_PaintOnScreen);
  }
}

QPaintEngine* Form1::paintEngine() const {
  return m_presenter.direct() ? nullptr : QWidget::paintEngine();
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
  if (w != surface().width() || h != surface().height()) m_presenter.resize(w, h);
}

void Form1::present() {
  const QRegion region = m_presenter.present(devicePixelRatioF());
  if (!region.isEmpty()) update(region);
}

void Form1::paintEvent(QPaintEvent* e) {
  // An expose or a new size: the image is the truth, shown again as it is.
  if (m_presenter.direct()) {
    m_presenter.show(e->region(), devicePixelRatioF());
    return;
  }
  QPainter painter(this);
  m_presenter.paint(painter, e->region(), devicePixelRatioF(), size());
}

}  // namespace vemu
