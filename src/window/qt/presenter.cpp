#include "window/qt/presenter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

#include "window/qt/shm_image.h"

namespace vemu {
namespace {

// A rectangle in logical pixels as the device pixels it covers, cut to the
// image.
Surface::Area device_area(const QRect& r, double ratio, const Surface& s) {
  return {std::max(0, static_cast<int>(std::floor(r.left() * ratio))),
          std::max(0, static_cast<int>(std::floor(r.top() * ratio))),
          std::min(s.width(), static_cast<int>(std::ceil((r.right() + 1) * ratio))),
          std::min(s.height(), static_cast<int>(std::ceil((r.bottom() + 1) * ratio)))};
}

}  // namespace

Presenter::Presenter() : m_one_rectangle(QGuiApplication::platformName() == QLatin1String("xcb")) {}

Presenter::~Presenter() {
  // The memory goes back now, while the shared segments are still known.
  m_surface = Surface();
}

bool Presenter::present_directly(std::uint32_t window) {
  if (direct()) return true;
  if (!qEnvironmentVariableIsEmpty("VEMU_NO_SHM")) return false;
  m_shm = ShmImage::open(window);
  if (!m_shm) return false;
  // The image moves into shared memory, unchanged.
  m_surface.set_pixel_memory(m_shm.get());
  m_surface.mark_all_changed();
  return true;
}

void Presenter::resize(int width, int height) {
  m_surface.resize(width, height);
}

void Presenter::frame_start() {
  if (m_shm) m_shm->wait_until_read();
}

QRegion Presenter::present(double ratio) {
  m_surface.take_changed(m_changed);
  if (direct()) {
    m_shm->put(m_surface, m_changed);
    return {};
  }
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
  // Qt on X shows a region rectangle by rectangle, a request for each, and
  // a client capturing the screen between two of them would see the top of
  // this frame over the bottom of the last. One rectangle goes in one
  // request, which the server handles whole. Qt's image of the window keeps
  // the pixels between the changed ones, so the frame is still right.
  if (m_one_rectangle && region.rectCount() > 1) return region.boundingRect();
  return region;
}

void Presenter::show(const QRegion& region, double ratio) {
  if (!direct()) return;
  std::vector<Surface::Area> areas;
  for (const QRect& r : region) {
    const Surface::Area a = device_area(r, ratio, m_surface);
    if (!a.empty()) areas.push_back(a);
  }
  m_shm->put(m_surface, areas);
}

void Presenter::paint(QPainter& painter, const QRegion& region, double ratio,
                      QSize logical_size) const {
  const Surface& s = m_surface;
  if (s.width() == 0 || s.height() == 0) {
    for (const QRect& r : region) painter.fillRect(r, Qt::black);
    return;
  }
  // Wraps the surface's memory: nothing is copied.
  QImage image(reinterpret_cast<const uchar*>(s.bits()), s.width(), s.height(),
               static_cast<qsizetype>(s.stride()) * 4, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  const QRectF shown(QPointF(0, 0), image.deviceIndependentSize());
  if (!shown.contains(QRectF(QPointF(0, 0), QSizeF(logical_size)))) {
    for (const QRect& r : region) painter.fillRect(r, Qt::black);
  }
  // Where the painter ends in a plain image of the same pixels (a window's
  // backing store on X, usually), the rows are copied straight into it:
  // QPainter would spread a large copy over a pool of threads and wake them
  // for every rectangle.
  QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
  auto* target = device != nullptr && device->devType() == QInternal::Image
                     ? static_cast<QImage*>(device)
                     : nullptr;
  const bool rows = target != nullptr && ratio == 1.0 && target->devicePixelRatio() == 1.0 &&
                    painter.deviceTransform().isIdentity() &&
                    (target->format() == QImage::Format_RGB32 ||
                     target->format() == QImage::Format_ARGB32_Premultiplied ||
                     target->format() == QImage::Format_ARGB32);
  // Taken once: each call would check whether the image must be detached.
  uchar* target_bits = rows ? target->bits() : nullptr;
  const qsizetype target_row = rows ? target->bytesPerLine() : 0;
  for (const QRect& r : region) {
    if (rows) {
      const QRect c = r.intersected(QRect(0, 0, s.width(), s.height())).intersected(target->rect());
      for (int y = c.top(); y <= c.bottom(); ++y) {
        const std::uint32_t* from = s.bits() + static_cast<std::size_t>(y) * s.stride() + c.left();
        auto* to = reinterpret_cast<std::uint32_t*>(target_bits + y * target_row) + c.left();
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
