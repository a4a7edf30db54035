#include "window/qt/display_checks.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vemu {

namespace {

const char* class_name(std::uint8_t visual_class) {
  switch (visual_class) {
    case XCB_VISUAL_CLASS_STATIC_GRAY:
      return "StaticGray";
    case XCB_VISUAL_CLASS_GRAY_SCALE:
      return "GrayScale";
    case XCB_VISUAL_CLASS_STATIC_COLOR:
      return "StaticColor";
    case XCB_VISUAL_CLASS_PSEUDO_COLOR:
      return "PseudoColor";
    case XCB_VISUAL_CLASS_TRUE_COLOR:
      return "TrueColor";
    case XCB_VISUAL_CLASS_DIRECT_COLOR:
      return "DirectColor";
    default:
      return "unknown";
  }
}

// The class of a visual of the screen; 0xff when it has no such visual.
std::uint8_t visual_class(const xcb_screen_t& screen, xcb_visualid_t visual) {
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(&screen); d.rem;
       xcb_depth_next(&d)) {
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem;
         xcb_visualtype_next(&v)) {
      if (v.data->visual_id == visual) return v.data->_class;
    }
  }
  return 0xff;
}

// The rule for every window the saver draws into: the backing image's
// 24-bit colour shown as it is.
bool shows_saver_pixels(std::uint8_t visual_class, int depth) {
  return visual_class == XCB_VISUAL_CLASS_TRUE_COLOR && (depth == 24 || depth == 32);
}

xcb_connection_t* x_connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

// Larger than any screen at any sensible scale, and far below where QRect's
// own arithmetic would overflow.
constexpr std::int64_t kLargestSide = std::int64_t{1} << 20;
// Far beyond any real screen's scale (a few device pixels to a logical one);
// at larger ones a screen of any real size has no logical pixel left.
constexpr double kLargestRatio = 256;

}  // namespace

std::string display_depth_refusal() {
  xcb_connection_t* c = x_connection();
  if (c == nullptr) return {};
  const xcb_setup_t* setup = xcb_get_setup(c);
  int number = 0;
  for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(setup); s.rem;
       xcb_screen_next(&s), ++number) {
    const std::uint8_t kind = visual_class(*s.data, s.data->root_visual);
    const int depth = s.data->root_depth;
    if (shows_saver_pixels(kind, depth)) continue;
    char text[160];
    std::snprintf(text, sizeof text,
                  "vemu: the saver needs a 24 or 32-bit TrueColor display; screen %d is %d-bit %s",
                  number, depth, class_name(kind));
    return text;
  }
  return {};
}

std::string window_depth_refusal(std::uint32_t window) {
  xcb_connection_t* c = x_connection();
  if (c == nullptr) return {};
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  std::string why;
  if (geometry != nullptr && attributes != nullptr) {
    std::uint8_t kind = 0xff;
    for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(xcb_get_setup(c)); s.rem;
         xcb_screen_next(&s)) {
      if (s.data->root == geometry->root) kind = visual_class(*s.data, attributes->visual);
    }
    if (!shows_saver_pixels(kind, geometry->depth)) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "vemu: the saver needs a 24 or 32-bit TrueColor window; window 0x%x is "
                    "%d-bit %s",
                    window, geometry->depth, class_name(kind));
      why = text;
    }
  }
  std::free(geometry);
  std::free(attributes);
  return why;
}

std::string screen_scale_refusal() {
  for (const QScreen* screen : QGuiApplication::screens()) {
    const double ratio = screen->devicePixelRatio();
    const QRect g = screen->geometry();
    // Sides worked out in 64 bits: QRect's own would overflow on the
    // geometry such a scale gives.
    const std::int64_t width = std::int64_t{g.right()} - g.left() + 1;
    const std::int64_t height = std::int64_t{g.bottom()} - g.top() + 1;
    // A screen of no size at a sensible scale is no monitor at all (every
    // output turned off): the saver then covers the X screen instead.
    const bool no_monitor = width == 0 && height == 0;
    if (std::isfinite(ratio) && ratio > 0 && ratio <= kLargestRatio &&
        (no_monitor || (width > 0 && height > 0)) && width <= kLargestSide &&
        height <= kLargestSide)
      continue;
    char text[160];
    std::snprintf(text, sizeof text,
                  "vemu: the screen's scale makes no sense (device pixel ratio %g, %lldx%lld)",
                  ratio, static_cast<long long>(width), static_cast<long long>(height));
    return text;
  }
  return {};
}

}  // namespace vemu
