#include "window/qt/screen_covers.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "window/qt/saver_view.h"
#include "window/screen_placement.h"

namespace vemu {
namespace {

ScreenRect rect_of(const QScreen* screen) {
  const QRect g = screen->geometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

QRect qrect_of(const ScreenRect& r) {
  return QRect(r.x, r.y, r.width, r.height);
}

// The screen a placed rectangle came from; the first of equal ones.
QScreen* screen_at(const QList<QScreen*>& screens, const ScreenRect& r) {
  for (QScreen* s : screens)
    if (rect_of(s) == r) return s;
  return nullptr;
}

constexpr int kMonitorCheckMs = 1000;
// How long a cover's place must stay as it is before it counts as the window
// manager's answer.
constexpr int kSettleMs = 300;

bool usable(const ScreenRect& r) {
  return r.width > 0 && r.height > 0;
}

xcb_connection_t* x_connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

// The X screen that `w` lies on, as it is now: the root window's size in
// logical pixels, and whether RandR reports no active monitor on it at all.
// Nothing off X.
struct XScreen {
  ScreenRect whole;
  bool no_monitor = false;
};

std::optional<XScreen> x_screen_of(QWidget& w) {
  xcb_connection_t* c = x_connection();
  if (c == nullptr) return std::nullopt;
  const auto window = static_cast<xcb_window_t>(w.winId());
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
  if (tree == nullptr) return std::nullopt;
  const xcb_window_t root = tree->root;
  std::free(tree);
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr);
  if (g == nullptr) return std::nullopt;
  const double ratio = w.devicePixelRatioF();
  XScreen screen;
  screen.whole = {0, 0, static_cast<int>(std::ceil(g->width / ratio)),
                  static_cast<int>(std::ceil(g->height / ratio))};
  std::free(g);
  // Qt keeps the last monitor it knew when the last one goes: the server's
  // own list is asked. Servers without monitors in RandR answer with an
  // error, and Qt's screens are taken as they are.
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
  if (randr != nullptr && randr->present) {
    xcb_randr_get_monitors_reply_t* monitors =
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr);
    screen.no_monitor = monitors != nullptr && monitors->nMonitors == 0;
    std::free(monitors);
  }
  return screen;
}

}  // namespace

CoverWindow::CoverWindow(EndProgram end_program) : m_end_program(std::move(end_program)) {
  setWindowTitle(QStringLiteral("Vemu cover"));
  make_saver_window(*this);
  m_settled.setSingleShot(true);
  m_settled.setInterval(kSettleMs);
  connect(&m_settled, &QTimer::timeout, this, &CoverWindow::check_place);
}

void CoverWindow::cover(const QRect& place, QScreen* screen) {
  m_place = place;
  if (screen != nullptr) setScreen(screen);
  setGeometry(place);
  showFullScreen();
  m_settled.start();
}

void CoverWindow::check_place() {
  if (m_past_window_manager || !isVisible() || x_connection() == nullptr) return;
  const QRect window(mapToGlobal(QPoint(0, 0)), size());
  if (window.contains(m_place)) return;
  m_past_window_manager = true;
  hide();
  setWindowFlag(Qt::X11BypassWindowManagerHint, true);
  setGeometry(m_place);
  show();
  raise();
}

bool CoverWindow::event(QEvent* e) {
  if (ends_saver(*e)) {
    m_end_program(0);
    return true;
  }
  // The window manager moves or sizes the window as it maps it: its answer
  // is the place where the window then stays.
  if (!m_past_window_manager && (e->type() == QEvent::Move || e->type() == QEvent::Resize))
    m_settled.start();
  return QWidget::event(e);
}

ScreenCovers::ScreenCovers(Form1& form1, EndProgram end_program)
    : m_form1(form1), m_end_program(std::move(end_program)) {
  auto* app = qGuiApp;
  connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
    watch(s);
    place_later();
  });
  connect(app, &QGuiApplication::screenRemoved, this, &ScreenCovers::place_later);
  connect(app, &QGuiApplication::primaryScreenChanged, this, &ScreenCovers::place_later);
  for (QScreen* s : QGuiApplication::screens()) watch(s);
  if (xcb_connection_t* c = x_connection()) {
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr != nullptr && randr->present) {
      m_randr_event = randr->first_event;
      app->installNativeEventFilter(this);
      // A monitor deleted with xrandr --delmonitor is announced to no
      // client, and the last one going leaves the X screen bare: the
      // server's list is looked at once a second as well.
      m_watch_monitors.setInterval(kMonitorCheckMs);
      connect(&m_watch_monitors, &QTimer::timeout, this, [this] {
        const std::optional<XScreen> x = x_screen_of(m_form1);
        if (x && x->no_monitor != m_no_monitor) place_later();
      });
      m_watch_monitors.start();
    }
  }
  place(false);
}

ScreenCovers::~ScreenCovers() {
  if (m_randr_event >= 0) qGuiApp->removeNativeEventFilter(this);
}

bool ScreenCovers::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  // The server's own report of a change of screens or monitors: the last
  // monitor going away reaches Qt's screens late or never.
  const int kind = static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f;
  if (kind == m_randr_event + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
      kind == m_randr_event + XCB_RANDR_NOTIFY)
    place_later();
  return false;
}

void ScreenCovers::watch(QScreen* screen) {
  connect(screen, &QScreen::geometryChanged, this, &ScreenCovers::place_later);
}

void ScreenCovers::place_later() {
  // Screen changes come in bursts (one screen removed, another made primary,
  // geometries moved); the windows are placed once, after the burst, from
  // the screens as they are then.
  if (m_place_pending) return;
  m_place_pending = true;
  QTimer::singleShot(0, this, [this] {
    m_place_pending = false;
    place(true);
  });
}

void ScreenCovers::place(bool form1_shown) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  std::vector<ScreenRect> rects;
  std::size_t primary = 0;
  for (QScreen* s : screens) {
    if (s == QGuiApplication::primaryScreen()) primary = rects.size();
    rects.push_back(rect_of(s));
  }
  // No monitor at all (every output turned off, say): Qt then offers one
  // screen of no size, or keeps the last one it knew, yet the X screen is
  // still there and shows the desktop. The saver covers all of it.
  const std::optional<XScreen> x = x_screen_of(m_form1);
  m_no_monitor = x && x->no_monitor;
  if (x && (x->no_monitor || std::none_of(rects.begin(), rects.end(), usable))) {
    rects.assign(1, x->whole);
    primary = 0;
  }
  const ScreenPlacement placement = place_windows(rects, primary);

  // The new covers are up before the old ones go, so that no screen shows
  // the desktop in between.
  std::vector<std::unique_ptr<CoverWindow>> covers;
  for (const ScreenRect& r : placement.covers) {
    auto cover = std::make_unique<CoverWindow>(m_end_program);
    cover->cover(qrect_of(r), screen_at(screens, r));
    covers.push_back(std::move(cover));
  }
  m_covers.swap(covers);
  covers.clear();

  if (!placement.form1) return;
  QScreen* target = screen_at(screens, *placement.form1);
  if (target != nullptr && m_form1.screen() != target) m_form1.setScreen(target);
  m_form1.place(qrect_of(*placement.form1));
  if (!form1_shown) return;
  // Form1 moves to the new primary screen, or takes the new size of its
  // own; its size notification gives the frame loop the new measures. Shown
  // after the covers, it stays above any that overlap it, and keeps the
  // keyboard.
  m_form1.setGeometry(qrect_of(*placement.form1));
  m_form1.showFullScreen();
  m_form1.raise();
  m_form1.activateWindow();
}

}  // namespace vemu
