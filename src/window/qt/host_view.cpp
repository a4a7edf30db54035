#include "window/qt/host_view.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "window/qt/display_checks.h"

namespace vemu {

int HostView::screen_of(std::uint32_t host) {
  int default_screen = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &default_screen);
  int screen = -1;
  if (xcb_connection_has_error(c) == 0) {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, host), nullptr);
    if (geometry != nullptr) {
      int number = 0;
      for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem;
           xcb_screen_next(&it), ++number) {
        if (it.data->root == geometry->root) screen = number;
      }
      std::free(geometry);
    }
  }
  xcb_disconnect(c);
  return screen == default_screen ? -1 : screen;
}

std::unique_ptr<HostView> HostView::open(std::uint32_t host, std::string& error,
                                         EndProgram host_gone) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) {
    error = "vemu: a host window needs an X display";
    return nullptr;
  }
  xcb_connection_t* c = x11->connection();

  // Size changes are watched from the start, before the first size is read,
  // so that none falls between the two.
  const std::uint32_t mask[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_generic_error_t* failure =
      xcb_request_check(c, xcb_change_window_attributes_checked(c, host, XCB_CW_EVENT_MASK, mask));
  xcb_get_geometry_reply_t* geometry = nullptr;
  if (failure == nullptr) geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, host), &failure);
  std::free(failure);
  if (geometry == nullptr) {
    char text[80];
    std::snprintf(text, sizeof text, "vemu: there is no window 0x%x to draw into", host);
    error = text;
    return nullptr;
  }

  const int width = geometry->width;
  const int height = geometry->height;
  std::free(geometry);
  // The full-screen rule on the display's depth holds for a host's window,
  // which may have a visual of its own: in any other the view would stay
  // blank.
  if (std::string why = window_depth_refusal(host); !why.empty()) {
    error = why;
    return nullptr;
  }

  std::unique_ptr<HostView> view(new HostView(c, host, std::move(host_gone)));
  if (!view->follow_host(width, height)) {
    error = no_memory_for(width, height) + " to draw into the window";
    return nullptr;
  }
  return view;
}

HostView::HostView(xcb_connection_t* connection, std::uint32_t host, EndProgram host_gone)
    : m_connection(connection), m_host(host), m_host_gone(std::move(host_gone)) {
  setTitle(QStringLiteral("vemu"));
  // The host owns the keyboard and the pointer: clicks fall through to its
  // window and the focus stays where the host put it.
  setFlags(Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
  m_host_window = QWindow::fromWinId(host);
  setParent(m_host_window);
  qApp->installNativeEventFilter(this);
  setSurfaceType(QSurface::RasterSurface);
  if (!presenter().present_directly(static_cast<std::uint32_t>(winId())))
    m_store = std::make_unique<QBackingStore>(this);
}

HostView::~HostView() {
  qApp->removeNativeEventFilter(this);
  // The view goes first, so that it is never left with a deleted parent.
  setParent(nullptr);
  destroy();
  delete m_host_window;
}

bool HostView::show_in_host(int timeout_ms) {
  show();
  return wait_until([this] { return isExposed(); }, timeout_ms);
}

bool HostView::follow_host(int device_width, int device_height) {
  if (!follow_size(device_width, device_height)) return false;

  // The host's size is in device pixels; the view's geometry is logical.
  // Rounding up keeps the view from falling a pixel short of the host's edge
  // on a scaled screen; the host clips what lies beyond.
  const double ratio = devicePixelRatio();
  setGeometry(0, 0, static_cast<int>(std::ceil(device_width / ratio)),
              static_cast<int>(std::ceil(device_height / ratio)));
  return true;
}

bool HostView::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  switch (event->response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY: {
      const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
      if (configure->window == m_host && !follow_host(configure->width, configure->height)) {
        // The host grew beyond what the memory allows: said once, and the
        // saver ends rather than draw nothing.
        std::fprintf(stderr, "%s to draw into the window\n",
                     no_memory_for(configure->width, configure->height).c_str());
        m_host_gone(1);
      }
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
      if (destroyed->window == m_host) m_host_gone(0);
      break;
    }
    default:
      break;
  }
  // Qt still sees every event.
  return false;
}

void HostView::present() {
  const QRegion region = presenter().present(devicePixelRatio());
  if (!region.isEmpty() && isExposed()) repaint(region);
}

void HostView::exposeEvent(QExposeEvent*) {
  if (!isExposed()) return;
  // The image is the truth: an expose shows all of it again.
  const QRegion all(QRect(QPoint(0, 0), size()));
  if (presenter().direct()) {
    presenter().show(all, devicePixelRatio());
  } else {
    repaint(all);
  }
}

void HostView::resizeEvent(QResizeEvent*) {
  if (m_store) m_store->resize(size());
}

void HostView::repaint(const QRegion& region) {
  m_store->beginPaint(region);
  {
    QPainter painter(m_store->paintDevice());
    presenter().paint(painter, region, devicePixelRatio(), size());
  }
  m_store->endPaint();
  m_store->flush(region);
}

}  // namespace vemu
