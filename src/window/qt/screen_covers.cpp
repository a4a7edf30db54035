#include "window/qt/screen_covers.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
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

}  // namespace

CoverWindow::CoverWindow(EndProgram end_program) : m_end_program(std::move(end_program)) {
  setWindowTitle(QStringLiteral("Vemu cover"));
  make_saver_window(*this);
}

bool CoverWindow::event(QEvent* e) {
  if (ends_saver(*e)) {
    m_end_program(0);
    return true;
  }
  return QWidget::event(e);
}

ScreenCovers::ScreenCovers(QWidget& form1, EndProgram end_program)
    : m_form1(form1), m_end_program(std::move(end_program)) {
  auto* app = qGuiApp;
  connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
    watch(s);
    place_later();
  });
  connect(app, &QGuiApplication::screenRemoved, this, &ScreenCovers::place_later);
  connect(app, &QGuiApplication::primaryScreenChanged, this, &ScreenCovers::place_later);
  for (QScreen* s : QGuiApplication::screens()) watch(s);
  place(false);
}

ScreenCovers::~ScreenCovers() = default;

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
  const ScreenPlacement placement = place_windows(rects, primary);

  // The new covers are up before the old ones go, so that no screen shows
  // the desktop in between.
  std::vector<std::unique_ptr<CoverWindow>> covers;
  for (const ScreenRect& r : placement.covers) {
    auto cover = std::make_unique<CoverWindow>(m_end_program);
    if (QScreen* s = screen_at(screens, r)) cover->setScreen(s);
    cover->setGeometry(qrect_of(r));
    cover->showFullScreen();
    covers.push_back(std::move(cover));
  }
  m_covers.swap(covers);
  covers.clear();

  if (!placement.form1) return;
  QScreen* target = screen_at(screens, *placement.form1);
  if (target != nullptr && m_form1.screen() != target) m_form1.setScreen(target);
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
