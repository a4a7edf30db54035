#include "window/qt/shm_image.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <vector>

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

}  // namespace

struct ShmImage::Segment {
  std::uint32_t id = 0;  // the server's name for it
  void* address = nullptr;
  std::size_t bytes = 0;
  // A pixmap over the segment, once made, the size of the image then.
  std::uint32_t pixmap = 0;
  int width = 0;
  int height = 0;
};

struct ShmImage::Connection {
  xcb_connection_t* c = nullptr;
  std::uint32_t window = 0;
  std::uint32_t gc = 0;
  // Clipped to the changed rectangles for a copy from a segment's pixmap.
  std::uint32_t copy_gc = 0;
  bool shared_pixmaps = false;
  std::uint8_t depth = 0;
  std::uint8_t completion_event = 0;
  std::vector<Segment> segments;
  // The server has yet to report reading the request with this sequence.
  bool unread = false;
  std::uint16_t unread_sequence = 0;
  // Or a request whose reply says so.
  bool unread_reply = false;
  unsigned int unread_reply_sequence = 0;
  std::vector<xcb_rectangle_t> clip;
  // Where the image is not in shared memory: the pixmap on the server that
  // the pieces go into, the image's size then, and the rectangle being cut
  // into pieces.
  std::uint32_t socket_pixmap = 0;
  int socket_width = 0;
  int socket_height = 0;
  bool socket_pixmap_works = true;
  std::vector<std::uint32_t> piece;
};

std::unique_ptr<ShmImage> ShmImage::open(std::uint32_t window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return nullptr;
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
  if (shm == nullptr || !shm->present) return nullptr;
  const auto version = reply(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
  const auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  const auto attributes =
      reply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
  if (!version || !geometry || !attributes ||
      !takes_surface_pixels(xcb_get_setup(c), geometry->depth, attributes->visual)) {
    return nullptr;
  }
  auto x = std::make_unique<Connection>();
  x->c = c;
  x->window = window;
  x->depth = geometry->depth;
  x->completion_event = static_cast<std::uint8_t>(shm->first_event + XCB_SHM_COMPLETION);
  x->gc = xcb_generate_id(c);
  const std::uint32_t no_exposures[] = {0};
  xcb_create_gc(c, x->gc, window, XCB_GC_GRAPHICS_EXPOSURES, no_exposures);
  x->copy_gc = xcb_generate_id(c);
  xcb_create_gc(c, x->copy_gc, window, XCB_GC_GRAPHICS_EXPOSURES, no_exposures);
  x->shared_pixmaps =
      version->shared_pixmaps != 0 && version->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
  return std::unique_ptr<ShmImage>(new ShmImage(std::move(x)));
}

ShmImage::ShmImage(std::unique_ptr<Connection> connection) : m_x(std::move(connection)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

ShmImage::~ShmImage() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
  if (m_x->socket_pixmap != 0) xcb_free_pixmap(m_x->c, m_x->socket_pixmap);
  xcb_free_gc(m_x->c, m_x->gc);
  xcb_free_gc(m_x->c, m_x->copy_gc);
  xcb_flush(m_x->c);
}

void ShmImage::put(const Surface& surface, std::span<const Surface::Area> areas) {
  if (areas.empty() || surface.width() == 0 || surface.height() == 0) return;
  Connection& x = *m_x;
  const auto* bits = reinterpret_cast<const char*>(surface.bits());
  const auto width = static_cast<std::uint16_t>(surface.stride());
  const auto height = static_cast<std::uint16_t>(surface.height());
  const auto segment = std::find_if(x.segments.begin(), x.segments.end(), [&](const Segment& s) {
    return bits >= static_cast<const char*>(s.address) &&
           bits < static_cast<const char*>(s.address) + s.bytes;
  });
  if (segment == x.segments.end()) {
    put_through_socket(surface, areas);
    return;
  }
  if (copy_from_pixmap(surface, *segment, areas)) return;
  const auto offset = static_cast<std::uint32_t>(bits - static_cast<const char*>(segment->address));
  xcb_void_cookie_t last{};
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const Surface::Area& a = areas[i];
    // Only the last request of a frame asks to be reported: the server
    // handles a client's requests in order.
    last =
        xcb_shm_put_image(x.c, x.window, x.gc, width, height, static_cast<std::uint16_t>(a.left),
                          static_cast<std::uint16_t>(a.top), static_cast<std::uint16_t>(a.width()),
                          static_cast<std::uint16_t>(a.height()), static_cast<std::int16_t>(a.left),
                          static_cast<std::int16_t>(a.top), x.depth, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          i + 1 == areas.size() ? 1 : 0, segment->id, offset);
  }
  x.unread = true;
  x.unread_sequence = static_cast<std::uint16_t>(last.sequence);
  xcb_flush(x.c);
}

void ShmImage::put_through_socket(const Surface& surface, std::span<const Surface::Area> areas) {
  // The image is not in shared memory (the server could not attach it: a
  // display on another machine, a server run by another user): each changed
  // rectangle's own pixels go through the socket, in pieces under the
  // request size limit, into a pixmap of the window's size on the server.
  // One copy from there, clipped to the rectangles, then shows the frame in
  // one request, so that no client ever sees part of it. Straight into the
  // window, only where the server has no memory for such a pixmap.
  Connection& x = *m_x;
  const int width = surface.width();
  const int height = surface.height();
  if (x.socket_pixmap != 0 && (x.socket_width != width || x.socket_height != height)) {
    xcb_free_pixmap(x.c, x.socket_pixmap);
    x.socket_pixmap = 0;
  }
  if (x.socket_pixmap == 0 && x.socket_pixmap_works) {
    const std::uint32_t pixmap = xcb_generate_id(x.c);
    xcb_generic_error_t* error =
        xcb_request_check(x.c, xcb_create_pixmap_checked(x.c, x.depth, pixmap, x.window,
                                                         static_cast<std::uint16_t>(width),
                                                         static_cast<std::uint16_t>(height)));
    if (error == nullptr) {
      x.socket_pixmap = pixmap;
      x.socket_width = width;
      x.socket_height = height;
    } else {
      std::free(error);
      x.socket_pixmap_works = false;
    }
  }
  const std::uint32_t target = x.socket_pixmap != 0 ? x.socket_pixmap : x.window;

  // The request's fixed part and the pixels, in bytes, kept well below the
  // server's limit (and below a size that would hold the socket up long).
  const std::size_t limit = std::min<std::size_t>(
      std::size_t{xcb_get_maximum_request_length(x.c)} * 4 - 64, std::size_t{256} * 1024);
  const std::size_t stride = static_cast<std::size_t>(surface.stride());
  for (const Surface::Area& a : areas) {
    // A piece is as many whole rows of the rectangle as fit, or, for a row
    // wider than the limit, part of one.
    const int columns = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(a.width()), std::max<std::size_t>(1, limit / 4)));
    const int rows =
        static_cast<int>(std::max<std::size_t>(1, limit / (static_cast<std::size_t>(columns) * 4)));
    for (int top = a.top; top < a.bottom; top += rows) {
      const int n = std::min(rows, a.bottom - top);
      for (int left = a.left; left < a.right; left += columns) {
        const int w = std::min(columns, a.right - left);
        x.piece.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(n));
        for (int y = 0; y < n; ++y) {
          const std::uint32_t* from =
              surface.bits() + static_cast<std::size_t>(top + y) * stride + left;
          std::copy(from, from + w, x.piece.begin() + static_cast<std::ptrdiff_t>(y) * w);
        }
        xcb_put_image(x.c, XCB_IMAGE_FORMAT_Z_PIXMAP, target, x.gc, static_cast<std::uint16_t>(w),
                      static_cast<std::uint16_t>(n), static_cast<std::int16_t>(left),
                      static_cast<std::int16_t>(top), 0, x.depth,
                      static_cast<std::uint32_t>(x.piece.size() * 4),
                      reinterpret_cast<const std::uint8_t*>(x.piece.data()));
      }
    }
  }
  if (target != x.window) {
    copy_clipped(x.socket_pixmap, areas);
  }
  xcb_flush(x.c);
}

void ShmImage::copy_clipped(std::uint32_t pixmap, std::span<const Surface::Area> areas) {
  // One copy through a clip of all the rectangles: the server walks the
  // clip's boxes itself, which costs far less than a request for each, and
  // no client sees the window between two of them.
  Connection& x = *m_x;
  x.clip.clear();
  Surface::Area box = areas.front();
  for (const Surface::Area& a : areas) {
    x.clip.push_back({static_cast<std::int16_t>(a.left), static_cast<std::int16_t>(a.top),
                      static_cast<std::uint16_t>(a.width()),
                      static_cast<std::uint16_t>(a.height())});
    box = {std::min(box.left, a.left), std::min(box.top, a.top), std::max(box.right, a.right),
           std::max(box.bottom, a.bottom)};
  }
  xcb_set_clip_rectangles(x.c, XCB_CLIP_ORDERING_UNSORTED, x.copy_gc, 0, 0,
                          static_cast<std::uint32_t>(x.clip.size()), x.clip.data());
  xcb_copy_area(x.c, pixmap, x.window, x.copy_gc, static_cast<std::int16_t>(box.left),
                static_cast<std::int16_t>(box.top), static_cast<std::int16_t>(box.left),
                static_cast<std::int16_t>(box.top), static_cast<std::uint16_t>(box.width()),
                static_cast<std::uint16_t>(box.height()));
}

bool ShmImage::copy_from_pixmap(const Surface& surface, Segment& segment,
                                std::span<const Surface::Area> areas) {
  Connection& x = *m_x;
  if (!x.shared_pixmaps || segment.address != surface.bits()) return false;
  const int width = surface.stride();
  const int height = surface.height();
  if (segment.pixmap != 0 && (segment.width != width || segment.height != height)) {
    xcb_free_pixmap(x.c, segment.pixmap);
    segment.pixmap = 0;
  }
  if (segment.pixmap == 0) {
    const std::uint32_t pixmap = xcb_generate_id(x.c);
    xcb_generic_error_t* error = xcb_request_check(
        x.c,
        xcb_shm_create_pixmap_checked(x.c, pixmap, x.window, static_cast<std::uint16_t>(width),
                                      static_cast<std::uint16_t>(height), x.depth, segment.id, 0));
    if (error != nullptr) {
      std::free(error);
      x.shared_pixmaps = false;
      return false;
    }
    segment.pixmap = pixmap;
    segment.width = width;
    segment.height = height;
  }
  copy_clipped(segment.pixmap, areas);
  // Asked now and collected before the next frame: by then the reply, which
  // the server sends after the copy, has long arrived.
  x.unread_reply_sequence = xcb_get_input_focus(x.c).sequence;
  x.unread_reply = true;
  xcb_flush(x.c);
  return true;
}

void ShmImage::wait_until_read() {
  Connection& x = *m_x;
  if (x.unread_reply) {
    std::free(xcb_get_input_focus_reply(x.c, {x.unread_reply_sequence}, nullptr));
    x.unread_reply = false;
  }
  if (!x.unread) return;
  // Any reply comes after the server has handled every earlier request.
  std::free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
  x.unread = false;
}

bool ShmImage::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != m_x->completion_event) return false;
  const auto* done = static_cast<const xcb_shm_completion_event_t*>(message);
  if (done->drawable != m_x->window) return false;
  if (m_x->unread && done->sequence == m_x->unread_sequence) m_x->unread = false;
  return true;
}

void* ShmImage::allocate(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  Connection& x = *m_x;
  const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return nullptr;
  void* address = ::shmat(id, nullptr, 0);
  // Marked for removal at once, before anything can go wrong: the segment
  // then lives exactly as long as its users, however this process ends (a
  // SIGTERM during the round trip to the server below, say), and the server
  // can still attach it by its id meanwhile, as Linux allows.
  ::shmctl(id, IPC_RMID, nullptr);
  if (address == reinterpret_cast<void*>(-1)) return nullptr;
  // Huge pages where the system lets shared memory have them on request
  // (transparent huge pages for shared memory set to "advise"): a tall line
  // then needs a fresh address translation every few hundred rows instead of
  // at nearly every pixel. Only a hint; elsewhere nothing changes.
  ::madvise(address, bytes, MADV_HUGEPAGE);
  const std::uint32_t segment = xcb_generate_id(x.c);
  // A pixmap over the segment needs it attached for writing, though nothing
  // draws into that pixmap; read only will do for the rest.
  xcb_generic_error_t* error =
      x.shared_pixmaps ? xcb_request_check(x.c, xcb_shm_attach_checked(
                                                    x.c, segment, static_cast<std::uint32_t>(id),
                                                    /*read_only=*/0))
                       : nullptr;
  if (!x.shared_pixmaps || error != nullptr) {
    std::free(error);
    x.shared_pixmaps = false;
    error = xcb_request_check(
        x.c, xcb_shm_attach_checked(x.c, segment, static_cast<std::uint32_t>(id), /*read_only=*/1));
  }
  if (error != nullptr) {
    std::free(error);
    ::shmdt(address);
    return nullptr;
  }
  x.segments.push_back({segment, address, bytes});
  return address;
}

bool ShmImage::release(void* p, std::size_t) noexcept {
  Connection& x = *m_x;
  const auto segment = std::find_if(x.segments.begin(), x.segments.end(),
                                    [&](const Segment& s) { return s.address == p; });
  if (segment == x.segments.end()) return false;
  wait_until_read();
  if (segment->pixmap != 0) xcb_free_pixmap(x.c, segment->pixmap);
  xcb_shm_detach(x.c, segment->id);
  xcb_flush(x.c);
  ::shmdt(segment->address);
  x.segments.erase(segment);
  return true;
}

}  // namespace vemu
