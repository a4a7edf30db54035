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

#include <xcb/xcb.h>

namespace vemu {

// The window the image is shown in: a native child of Form1 over the scene's
// part, which repaints from the image. Input in it is Form1's.
class Form1::SceneView final : public QWidget {
 public:
  explicit SceneView(Form1& form1) : QWidget(&form1), m_form1(form1) {
    setAttribute(Qt::WA_NativeWindow);
    // paintEvent paints every pixel itself; Qt need not fill first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

  QPaintEngine* paintEngine() const override {
    return m_form1.presents_directly() ? nullptr : QWidget::paintEngine();
  }

 protected:
  bool event(QEvent* e) override {
    if (ends_saver(*e)) return m_form1.event(e);
    return QWidget::event(e);
  }
  void paintEvent(QPaintEvent* e) override {
    // An expose or a new size: the image is the truth, shown again as it is.
    const double ratio = devicePixelRatioF();
    if (m_form1.presents_directly()) {
      m_form1.presenter().show(e->region(), ratio);
      return;
    }
    QPainter painter(this);
    m_form1.presenter().paint(painter, e->region(), ratio, size());
  }

 private:
  Form1& m_form1;
};

namespace {

// Fills the X window `window` with black wherever it is exposed, by the X
// server itself: Form1 beyond the scene's part, which Qt does not paint when
// frames go straight to the server.
void black_background(std::uint32_t window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const std::uint32_t black = screen != nullptr ? screen->black_pixel : 0;
  xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXEL, &black);
}

}  // namespace

Form1::Form1(EndProgram end_program)
    : m_end_program(std::move(end_program)), m_scene(new SceneView(*this)) {
  setWindowTitle(QStringLiteral("Form1"));
  // Until the first frame, and beyond the scene's part, the window is black.
  make_saver_window(*this);
  setFocusPolicy(Qt::StrongFocus);

  // On X the frames go straight from shared memory into the scene's window,
  // and Qt neither paints Form1 nor keeps a second full-size image of it.
  if (QGuiApplication::platformName() == QLatin1String("xcb") &&
      presenter().present_directly(static_cast<std::uint32_t>(m_scene->winId()))) {
    m_scene->setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    black_background(static_cast<std::uint32_t>(winId()));
  }
}

QPaintEngine* Form1::paintEngine() const {
  return presents_directly() ? nullptr : QWidget::paintEngine();
}

QRect Form1::scene_area() const {
  // The window as the window manager made it, against the place the saver
  // chose: a window larger than its place shows the scene there; any other
  // size is the scene's whole.
  const QRect window(mapToGlobal(QPoint(0, 0)), size());
  if (m_place.isValid() && window != m_place && window.contains(m_place))
    return m_place.translated(-window.topLeft());
  return rect();
}

void Form1::follow_scene_area() {
  const QRect area = scene_area();
  if (m_scene->geometry() != area) m_scene->setGeometry(area);
  const double ratio = devicePixelRatioF();
  const int device_width = static_cast<int>(std::lround(area.width() * ratio));
  const int device_height = static_cast<int>(std::lround(area.height() * ratio));
  if (!follow_size(device_width, device_height)) {
    std::fprintf(stderr, "%s\n", no_memory_for(device_width, device_height).c_str());
    m_end_program(1);
  }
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
  // The size of its place, or the window manager's own full-screen size
  // over more than that.
  const QWindow* w = windowHandle();
  const QRect area = target_area();
  const QRect window(mapToGlobal(QPoint(0, 0)), size());
  return w != nullptr && area.isValid() && w->isExposed() &&
         (size() == area.size() || window.contains(area));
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
  follow_scene_area();
}

void Form1::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  follow_scene_area();
}

void Form1::present() {
  const QRegion region = presenter().present(devicePixelRatioF());
  if (!region.isEmpty()) m_scene->update(region);
}

void Form1::paintEvent(QPaintEvent*) {
  // Only beyond the scene's window, and only through Qt: black.
  if (presents_directly()) return;
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
}

}  // namespace vemu
