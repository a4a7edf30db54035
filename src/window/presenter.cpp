#include "window/presenter.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace vemu {
namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> reply(T* r) {
  return Reply<T>(r, &std::free);
}

// Whether pixels of `depth` in `visual` are 0x00RRGGBB in 32 bits, in this
// machine's byte order: then the surface's rows are the server's as they lie.
bool takes_surface_pixels(const xcb_setup_t* setup, std::uint8_t depth, xcb_visualid_t visual) {
  const std::uint8_t order = std::endian::native == std::endian::little ? XCB_IMAGE_ORDER_LSB_FIRST
                                                                        : XCB_IMAGE_ORDER_MSB_FIRST;
  if (setup->image_byte_order != order) return false;
  bool formats = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
    if (f.data->depth == depth) formats = f.data->bits_per_pixel == 32;
  }
  if (!formats) return false;
  for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s)) {
    for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
      if (d.data->depth != depth) continue;
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
        if (v.data->visual_id != visual) continue;
        return (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR) &&
               v.data->red_mask == 0xFF0000u && v.data->green_mask == 0xFF00u &&
               v.data->blue_mask == 0xFFu;
      }
    }
  }
  return false;
}

// A rectangle in logical pixels as the device pixels it covers, cut to the
// image.
Surface::Area device_area(const QRect& r, double ratio, const Surface& s) {
  return {std::max(0, static_cast<int>(std::floor(r.left() * ratio))),
          std::max(0, static_cast<int>(std::floor(r.top() * ratio))),
          std::min(s.width(), static_cast<int>(std::ceil((r.right() + 1) * ratio))),
          std::min(s.height(), static_cast<int>(std::ceil((r.bottom() + 1) * ratio)))};
}

}  // namespace

Presenter::Presenter() = default;

Presenter::~Presenter() {
  if (!direct()) return;
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
  // The memory goes back now, while the connection is still known.
  m_surface = Surface();
  xcb_free_gc(m_connection, m_gc);
  xcb_free_gc(m_connection, m_copy_gc);
  xcb_flush(m_connection);
}

bool Presenter::present_directly(std::uint32_t window) {
  if (direct()) return true;
  if (!qEnvironmentVariableIsEmpty("VEMU_NO_SHM")) return false;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return false;
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
  if (shm == nullptr || !shm->present) return false;
  const auto version = reply(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
  const auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  const auto attributes =
      reply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
  if (!version || !geometry || !attributes ||
      !takes_surface_pixels(xcb_get_setup(c), geometry->depth, attributes->visual)) {
    return false;
  }
  m_connection = c;
  m_depth = geometry->depth;
  m_completion_event = static_cast<std::uint8_t>(shm->first_event + XCB_SHM_COMPLETION);
  m_gc = xcb_generate_id(c);
  const std::uint32_t no_exposures[] = {0};
  xcb_create_gc(c, m_gc, window, XCB_GC_GRAPHICS_EXPOSURES, no_exposures);
  m_copy_gc = xcb_generate_id(c);
  xcb_create_gc(c, m_copy_gc, window, XCB_GC_GRAPHICS_EXPOSURES, no_exposures);
  m_shared_pixmaps =
      version->shared_pixmaps != 0 && version->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
  m_window = window;
  QCoreApplication::instance()->installNativeEventFilter(this);
  // The image moves into shared memory, unchanged.
  m_surface.set_pixel_memory(this);
  m_surface.mark_all_changed();
  return true;
}

void Presenter::resize(int width, int height) {
  m_surface.resize(width, height);
}

QRegion Presenter::present(double ratio) {
  m_surface.take_changed(m_changed);
  if (direct()) {
    put(m_changed);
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
  return region;
}

void Presenter::show(const QRegion& region, double ratio) {
  if (!direct()) return;
  std::vector<Surface::Area> areas;
  for (const QRect& r : region) {
    const Surface::Area a = device_area(r, ratio, m_surface);
    if (!a.empty()) areas.push_back(a);
  }
  put(areas);
}

void Presenter::put(std::span<const Surface::Area> areas) {
  if (areas.empty() || m_surface.width() == 0 || m_surface.height() == 0) return;
  xcb_connection_t* c = m_connection;
  const auto* bits = reinterpret_cast<const char*>(m_surface.bits());
  const auto width = static_cast<std::uint16_t>(m_surface.stride());
  const auto height = static_cast<std::uint16_t>(m_surface.height());
  const auto segment = std::find_if(m_segments.begin(), m_segments.end(), [&](const Segment& s) {
    return bits >= static_cast<const char*>(s.address) &&
           bits < static_cast<const char*>(s.address) + s.bytes;
  });
  if (segment == m_segments.end()) {
    // The shared memory ran out: whole rows through the socket, a few at a
    // time, as the request size allows.
    const int rows = std::max(1, 65536 / m_surface.stride());
    for (const Surface::Area& a : areas) {
      for (int y = a.top; y < a.bottom; y += rows) {
        const int n = std::min(rows, a.bottom - y);
        const std::size_t offset = static_cast<std::size_t>(y) * m_surface.stride() * 4;
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc, width,
                      static_cast<std::uint16_t>(n), 0, static_cast<std::int16_t>(y), 0, m_depth,
                      static_cast<std::uint32_t>(std::size_t{width} * n * 4),
                      reinterpret_cast<const std::uint8_t*>(bits + offset));
        ++m_requests;
        m_pixels_sent += std::uint64_t{width} * static_cast<std::uint64_t>(n);
      }
    }
    xcb_flush(c);
    return;
  }
  if (copy_from_pixmap(*segment, areas)) return;
  const auto offset = static_cast<std::uint32_t>(bits - static_cast<const char*>(segment->address));
  xcb_void_cookie_t last{};
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const Surface::Area& a = areas[i];
    // Only the last request of a frame asks to be reported: the server
    // handles a client's requests in order.
    last =
        xcb_shm_put_image(c, m_window, m_gc, width, height, static_cast<std::uint16_t>(a.left),
                          static_cast<std::uint16_t>(a.top), static_cast<std::uint16_t>(a.width()),
                          static_cast<std::uint16_t>(a.height()), static_cast<std::int16_t>(a.left),
                          static_cast<std::int16_t>(a.top), m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          i + 1 == areas.size() ? 1 : 0, segment->id, offset);
    ++m_requests;
    m_pixels_sent += static_cast<std::uint64_t>(a.width()) * static_cast<std::uint64_t>(a.height());
  }
  m_unread = true;
  m_unread_sequence = static_cast<std::uint16_t>(last.sequence);
  xcb_flush(c);
}

bool Presenter::copy_from_pixmap(Segment& segment, std::span<const Surface::Area> areas) {
  if (!m_shared_pixmaps || segment.address != m_surface.bits()) return false;
  xcb_connection_t* c = m_connection;
  const int width = m_surface.stride();
  const int height = m_surface.height();
  if (segment.pixmap != 0 && (segment.width != width || segment.height != height)) {
    xcb_free_pixmap(c, segment.pixmap);
    segment.pixmap = 0;
  }
  if (segment.pixmap == 0) {
    const std::uint32_t pixmap = xcb_generate_id(c);
    xcb_generic_error_t* error = xcb_request_check(
        c,
        xcb_shm_create_pixmap_checked(c, pixmap, m_window, static_cast<std::uint16_t>(width),
                                      static_cast<std::uint16_t>(height), m_depth, segment.id, 0));
    if (error != nullptr) {
      std::free(error);
      m_shared_pixmaps = false;
      return false;
    }
    segment.pixmap = pixmap;
    segment.width = width;
    segment.height = height;
  }
  // One copy through a clip of all the rectangles: the server walks the
  // clip's boxes itself, which costs far less than a request for each.
  m_clip.clear();
  Surface::Area box = areas.front();
  for (const Surface::Area& a : areas) {
    m_clip.push_back({static_cast<std::int16_t>(a.left), static_cast<std::int16_t>(a.top),
                      static_cast<std::uint16_t>(a.width()),
                      static_cast<std::uint16_t>(a.height())});
    box = {std::min(box.left, a.left), std::min(box.top, a.top), std::max(box.right, a.right),
           std::max(box.bottom, a.bottom)};
    m_pixels_sent += static_cast<std::uint64_t>(a.width()) * static_cast<std::uint64_t>(a.height());
  }
  xcb_set_clip_rectangles(c, XCB_CLIP_ORDERING_UNSORTED, m_copy_gc, 0, 0,
                          static_cast<std::uint32_t>(m_clip.size()), m_clip.data());
  xcb_copy_area(c, segment.pixmap, m_window, m_copy_gc, static_cast<std::int16_t>(box.left),
                static_cast<std::int16_t>(box.top), static_cast<std::int16_t>(box.left),
                static_cast<std::int16_t>(box.top), static_cast<std::uint16_t>(box.width()),
                static_cast<std::uint16_t>(box.height()));
  m_requests += 2;
  // Asked now and collected before the next clear: by then the reply, which
  // the server sends after the copy, has long arrived.
  m_unread_reply_sequence = xcb_get_input_focus(c).sequence;
  m_unread_reply = true;
  xcb_flush(c);
  return true;
}

void Presenter::wait_until_read() {
  if (m_unread_reply) {
    std::free(xcb_get_input_focus_reply(m_connection, {m_unread_reply_sequence}, nullptr));
    m_unread_reply = false;
  }
  if (!m_unread) return;
  // Any reply comes after the server has handled every earlier request.
  std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
  m_unread = false;
}

bool Presenter::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != m_completion_event) return false;
  const auto* done = static_cast<const xcb_shm_completion_event_t*>(message);
  if (done->drawable != m_window) return false;
  if (m_unread && done->sequence == m_unread_sequence) m_unread = false;
  return true;
}

void* Presenter::allocate(std::size_t bytes) {
  if (!direct() || bytes == 0) return nullptr;
  xcb_connection_t* c = m_connection;
  const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return nullptr;
  void* address = ::shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    ::shmctl(id, IPC_RMID, nullptr);
    return nullptr;
  }
  // Huge pages where the system lets shared memory have them on request
  // (transparent huge pages for shared memory set to "advise"): a tall line
  // then needs a fresh address translation every few hundred rows instead of
  // at nearly every pixel. Only a hint; elsewhere nothing changes.
  ::madvise(address, bytes, MADV_HUGEPAGE);
  const std::uint32_t segment = xcb_generate_id(c);
  // A pixmap over the segment needs it attached for writing, though nothing
  // draws into that pixmap; read only will do for the rest.
  xcb_generic_error_t* error =
      m_shared_pixmaps
          ? xcb_request_check(c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id),
                                                        /*read_only=*/0))
          : nullptr;
  if (!m_shared_pixmaps || error != nullptr) {
    std::free(error);
    m_shared_pixmaps = false;
    error = xcb_request_check(
        c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id), /*read_only=*/1));
  }
  // Once both sides are attached the name can go: the segment then lives
  // exactly as long as its users, whatever way this process ends.
  ::shmctl(id, IPC_RMID, nullptr);
  if (error != nullptr) {
    std::free(error);
    ::shmdt(address);
    return nullptr;
  }
  m_segments.push_back({segment, address, bytes});
  return address;
}

bool Presenter::release(void* p, std::size_t) noexcept {
  const auto segment = std::find_if(m_segments.begin(), m_segments.end(),
                                    [&](const Segment& s) { return s.address == p; });
  if (segment == m_segments.end()) return false;
  wait_until_read();
  if (segment->pixmap != 0) xcb_free_pixmap(m_connection, segment->pixmap);
  xcb_shm_detach(m_connection, segment->id);
  xcb_flush(m_connection);
  ::shmdt(segment->address);
  m_segments.erase(segment);
  return true;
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

void Presenter::clear() {
  wait_until_read();
  m_surface.clear();
}

void Presenter::line(float x1, float y1, float x2, float y2, Rgb c) {
  m_surface.line(x1, y1, x2, y2, c);
}

void Presenter::line_by(float x1, float y1, float dx, float dy, Rgb c) {
  m_surface.line_by(x1, y1, dx, dy, c);
}

void Presenter::line_to(float x2, float y2, Rgb c) {
  m_surface.line_to(x2, y2, c);
}

}  // namespace vemu
