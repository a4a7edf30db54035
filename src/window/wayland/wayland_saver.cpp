#include "window/wayland/wayland_saver.h"

#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "fractional-scale-v1.h"
#include "single-pixel-buffer-v1.h"
#include "viewporter.h"
#include "xdg-shell.h"
// The layer shell's generated header names a parameter "namespace", which is
// a keyword here.
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1.h"
#undef namespace

namespace vemu {

// One output and the saver's surface on it.
struct OutputView {
  std::uint32_t name = 0;
  wl_output* output = nullptr;
  std::uint32_t output_version = 0;

  // What the compositor told, recorded by the listeners.
  struct News {
    int mode_width = 0;  // the current mode, device pixels
    int mode_height = 0;
    int scale = 1;  // the output's, once its done event came
    int next_scale = 1;
    int scale120 = 0;  // the preferred fractional scale in 120ths; 0: none yet
    // A configure not yet acknowledged: its serial and the size it gives
    // (an xdg toplevel's from its own configure before the surface's).
    bool configure_due = false;
    std::uint32_t serial = 0;
    int width = 0;
    int height = 0;
    bool layer_closed = false;
    bool toplevel_closed = false;
  } news;

  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  xdg_surface* xdg = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wp_viewport* viewport = nullptr;
  wp_fractional_scale_v1* fractional = nullptr;

  // The size the saver acknowledged, in the compositor's logical pixels, and
  // the scales it drew for.
  bool configured = false;
  int width = 0;
  int height = 0;
  int scale = 1;
  int scale120 = 0;

  // Black, for an output that does not show the scene: the size it was
  // last covered at (0 while it shows no cover), and the buffer of that
  // size where there is no viewporter to scale a single pixel.
  int cover_width = 0;
  int cover_height = 0;
  std::unique_ptr<ShmBuffers> cover;

  bool fractional_scaled() const { return viewport && scale120 > 0; }
  int device_width() const {
    return fractional_scaled() ? (width * scale120 + 60) / 120 : width * scale;
  }
  int device_height() const {
    return fractional_scaled() ? (height * scale120 + 60) / 120 : height * scale;
  }
  // Tells the compositor how the buffer's pixels map onto the surface: all
  // of the buffer, to all of the surface.
  void set_buffer_scale() const {
    if (viewport) {
      const wl_fixed_t unset = wl_fixed_from_int(-1);
      wp_viewport_set_source(viewport, unset, unset, unset, unset);
    }
    if (fractional_scaled()) {
      wl_surface_set_buffer_scale(surface, 1);
      wp_viewport_set_destination(viewport, width, height);
    } else {
      wl_surface_set_buffer_scale(surface, scale);
      if (viewport) wp_viewport_set_destination(viewport, -1, -1);
    }
  }
};

namespace {

// How long the whole start may take, from the first round trip to the
// scene's first size.
constexpr auto kStartLimit = std::chrono::seconds(10);
// How long after the start a key held at the keyboard's enter may still be
// the one that started the saver.
constexpr auto kStartKeyGrace = std::chrono::seconds(1);

// The damage declared to a compositor that repaints exactly what it is told:
// the changed cells in bands of 4 rows of cells (16 pixels), runs joined over
// gaps of up to 8 cells (32 pixels), coarser (twice the rows and the gap)
// while that makes more than 512 rectangles. At 200/40/255 that is some 490
// rectangles and 11 % of the image a commit at 1920x1080, 500 and 10 % at
// 3840x2160 (bands of 8 rows), where the cells themselves come to 2300 and
// 4800: weston pays for every rectangle in region arithmetic (each one
// joined to all before it) and the saver for sending it, which cost more
// than the pixels saved (docs/costs.md has the figures).
constexpr int kBandRows = 4;
constexpr int kBandGap = 8;
constexpr std::size_t kMostBands = 512;

// Globals that only wlroots compositors offer. KWin offers the wlroots layer
// shell and data control too, so those two tell nothing.
bool only_wlroots_offers(std::string_view interface) {
  return interface == "zwlr_screencopy_manager_v1" || interface == "zwlr_output_manager_v1" ||
         interface == "zwlr_export_dmabuf_manager_v1" ||
         interface == "zwlr_gamma_control_manager_v1";
}

WaylandNews& news_of(void* data) {
  return *static_cast<WaylandNews*>(data);
}
OutputView::News& view_news(void* data) {
  return static_cast<OutputView*>(data)->news;
}

// Destroys a protocol object once and forgets it, whichever path gets there
// first.
template <class T>
void destroy(T*& object, void (*destroyer)(T*)) {
  if (!object) return;
  destroyer(object);
  object = nullptr;
}

// The registry.
void on_global(void* data, wl_registry*, std::uint32_t name, const char* interface,
               std::uint32_t version) {
  news_of(data).offered.push_back({name, interface, version});
}
void on_global_remove(void* data, wl_registry*, std::uint32_t name) {
  news_of(data).withdrawn.push_back(name);
}
const wl_registry_listener kRegistryListener = {.global = on_global,
                                                .global_remove = on_global_remove};

// The answers to the saver's round trips, and the scene's frame callback.
void on_synced(void* data, wl_callback*, std::uint32_t) {
  news_of(data).synced = true;
}
const wl_callback_listener kSyncListener = {.done = on_synced};
void on_closing_answered(void* data, wl_callback*, std::uint32_t) {
  news_of(data).closing_answered = true;
}
const wl_callback_listener kClosingListener = {.done = on_closing_answered};
void on_frame_done(void* data, wl_callback*, std::uint32_t) {
  news_of(data).frame_done = true;
}
const wl_callback_listener kFrameListener = {.done = on_frame_done};

// An output's mode and scale.
void on_output_geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                        std::int32_t, const char*, const char*, std::int32_t) {}
void on_output_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                    std::int32_t height, std::int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  view_news(data).mode_width = width;
  view_news(data).mode_height = height;
}
void on_output_done(void* data, wl_output*) {
  view_news(data).scale = view_news(data).next_scale;
}
void on_output_scale(void* data, wl_output*, std::int32_t factor) {
  view_news(data).next_scale = std::max(factor, 1);
}
const wl_output_listener kOutputListener = {.geometry = on_output_geometry,
                                            .mode = on_output_mode,
                                            .done = on_output_done,
                                            .scale = on_output_scale,
                                            .name = nullptr,  // version 4
                                            .description = nullptr};

void on_preferred_scale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
  view_news(data).scale120 = static_cast<int>(scale);
}
const wp_fractional_scale_v1_listener kFractionalListener = {.preferred_scale = on_preferred_scale};

// Layer surfaces.
void on_layer_configure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial,
                        std::uint32_t width, std::uint32_t height) {
  OutputView::News& news = view_news(data);
  news.configure_due = true;
  news.serial = serial;
  news.width = static_cast<int>(width);
  news.height = static_cast<int>(height);
}
void on_layer_closed(void* data, zwlr_layer_surface_v1*) {
  view_news(data).layer_closed = true;
}
const zwlr_layer_surface_v1_listener kLayerListener = {.configure = on_layer_configure,
                                                       .closed = on_layer_closed};

// xdg toplevels, where there is no layer shell.
void on_wm_ping(void*, xdg_wm_base* base, std::uint32_t serial) {
  // The one answer given at once: it says only that the client is alive.
  xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBaseListener = {.ping = on_wm_ping};

void on_toplevel_configure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                           wl_array*) {
  view_news(data).width = width;
  view_news(data).height = height;
}
void on_toplevel_close(void* data, xdg_toplevel*) {
  view_news(data).toplevel_closed = true;
}
const xdg_toplevel_listener kToplevelListener = {.configure = on_toplevel_configure,
                                                 .close = on_toplevel_close,
                                                 .configure_bounds = nullptr,  // version 4
                                                 .wm_capabilities = nullptr};  // version 5

void on_xdg_configure(void* data, xdg_surface*, std::uint32_t serial) {
  view_news(data).configure_due = true;
  view_news(data).serial = serial;
}
const xdg_surface_listener kXdgSurfaceListener = {.configure = on_xdg_configure};

// Input: a key and a pointer button pressed are the same news.
void on_press(void* data) {
  news_of(data).pressed = true;
}

void on_seat_capabilities(void* data, wl_seat*, std::uint32_t caps) {
  news_of(data).seat_changed = true;
  news_of(data).seat_capabilities = caps;
}
void on_seat_name(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {.capabilities = on_seat_capabilities, .name = on_seat_name};

void on_pointer_enter(void*, wl_pointer* pointer, std::uint32_t serial, wl_surface*, wl_fixed_t,
                      wl_fixed_t) {
  // No cursor surface: the pointer is invisible over the saver. Answered at
  // once, since the serial is good for this enter only.
  wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}
void on_pointer_leave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void on_pointer_motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void on_pointer_button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                       std::uint32_t state) {
  if (state == WL_POINTER_BUTTON_STATE_PRESSED) on_press(data);
}
void on_pointer_axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void on_pointer_frame(void*, wl_pointer*) {}
void on_pointer_axis_source(void*, wl_pointer*, std::uint32_t) {}
void on_pointer_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void on_pointer_axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
const wl_pointer_listener kPointerListener = {.enter = on_pointer_enter,
                                              .leave = on_pointer_leave,
                                              .motion = on_pointer_motion,
                                              .button = on_pointer_button,
                                              .axis = on_pointer_axis,
                                              .frame = on_pointer_frame,
                                              .axis_source = on_pointer_axis_source,
                                              .axis_stop = on_pointer_axis_stop,
                                              .axis_discrete = on_pointer_axis_discrete,
                                              .axis_value120 = nullptr};

// The keymap is of no use: every key ends the saver, whatever it means. A
// virtual keyboard sends its keymap just before its first key; that key
// counts like any other.
void on_keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) {
  ::close(fd);
}
// Keys already held when the saver's surface gets the keyboard: whether they
// end it is act()'s to say.
void on_key_enter(void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array* keys) {
  if (keys->size > 0) news_of(data).keys_held_at_enter = true;
}
void on_key_leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void on_key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
            std::uint32_t state) {
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED) on_press(data);
}
void on_modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                  std::uint32_t) {}
void on_repeat_info(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboardListener = {.keymap = on_keymap,
                                                .enter = on_key_enter,
                                                .leave = on_key_leave,
                                                .key = on_key,
                                                .modifiers = on_modifiers,
                                                .repeat_info = on_repeat_info};

template <class T>
T* bind_global(wl_registry* registry, const WaylandNews::Global& global,
               const wl_interface& interface, std::uint32_t wanted) {
  return static_cast<T*>(
      wl_registry_bind(registry, global.name, &interface, std::min(global.version, wanted)));
}

void release_output(wl_output* output, std::uint32_t version) {
  if (version >= 3) {
    wl_output_release(output);
  } else {
    wl_output_destroy(output);
  }
}

}  // namespace

WaylandSaver::WaylandSaver(wl_display* display, Layer layer, EndProgram end)
    : m_display(display),
      m_layer(layer),
      m_end(std::move(end)),
      m_input_ends(layer == Layer::overlay) {}

WaylandSaver::~WaylandSaver() {
  tear_down();
  wl_display_flush(m_display);
  wl_display_disconnect(m_display);
}

// In reverse order of creation; each pointer is cleared as its object goes.
void WaylandSaver::tear_down() {
  destroy(m_frame, wl_callback_destroy);
  destroy(m_closing, wl_callback_destroy);
  destroy(m_sync, wl_callback_destroy);
  m_target = nullptr;
  m_shown = nullptr;
  m_buffers.reset();
  m_scene = nullptr;
  for (auto& view : m_views) destroy_view(*view);
  m_views.clear();
  if (!m_black_memory) destroy(m_black, wl_buffer_destroy);
  m_black = nullptr;
  m_black_memory.reset();
  destroy(m_pointer, wl_pointer_destroy);
  destroy(m_keyboard, wl_keyboard_destroy);
  destroy(m_seat, wl_seat_destroy);
  destroy(m_layer_shell, zwlr_layer_shell_v1_destroy);
  destroy(m_wm_base, xdg_wm_base_destroy);
  destroy(m_single_pixel, wp_single_pixel_buffer_manager_v1_destroy);
  destroy(m_fractional, wp_fractional_scale_manager_v1_destroy);
  destroy(m_viewporter, wp_viewporter_destroy);
  destroy(m_shm, wl_shm_destroy);
  destroy(m_compositor, wl_compositor_destroy);
  destroy(m_registry, wl_registry_destroy);
}

void WaylandSaver::act() {
  WaylandNews news = std::move(m_news);
  m_news = {};
  if (news.pressed && m_input_ends) m_end(0);
  if (news.keys_held_at_enter && m_input_ends && held_keys_were_pressed_here()) m_end(0);
  for (const auto& view : m_views) {
    if (view->news.toplevel_closed) m_end(0);
  }
  if (news.synced) destroy(m_sync, wl_callback_destroy);
  if (news.frame_done) {
    destroy(m_frame, wl_callback_destroy);
    m_frame_pending = false;
  }

  // Outputs that went, then whatever came.
  for (const std::uint32_t name : news.withdrawn) {
    const auto it = std::find_if(m_views.begin(), m_views.end(),
                                 [name](const auto& view) { return view->name == name; });
    if (it == m_views.end()) continue;
    destroy_view(**it);
    m_views.erase(it);
  }
  for (const WaylandNews::Global& global : news.offered) bind(global);
  if (news.seat_changed) follow_seat(news.seat_capabilities);

  // An output that goes closes its layer surface first and is then removed
  // from the registry: only a surface whose output is still there once the
  // compositor has answered was closed for the saver to end.
  if (news.closing_answered) {
    destroy(m_closing, wl_callback_destroy);
    for (const auto& view : m_views) {
      if (view->news.layer_closed) m_end(0);
    }
  }
  if (!m_closing && std::any_of(m_views.begin(), m_views.end(),
                                [](const auto& view) { return view->news.layer_closed; })) {
    m_closing = wl_display_sync(m_display);
    wl_callback_add_listener(m_closing, &kClosingListener, &m_news);
  }

  if (!m_started) return;
  for (auto& view : m_views) {
    if (!view->surface) make_surfaces(*view);
  }
  if (!m_scene) choose_scene();
  for (auto& view : m_views) follow_view(*view);
}

// The key that started the saver may still be down as its surface gets the
// keyboard, and must not end it. But keys held at the enter of a keyboard
// that came while the saver ran (a wireless one wakes on its first press, and
// that press races the seat's news of it), or at an enter well after the
// start (a compositor enters again for a keyboard it adds), went down while
// the saver ran: any key ends it.
bool WaylandSaver::held_keys_were_pressed_here() const {
  if (!m_up_since) return false;
  return m_keyboard_came_later || std::chrono::steady_clock::now() - *m_up_since > kStartKeyGrace;
}

void WaylandSaver::bind(const WaylandNews::Global& global) {
  const std::string_view is(global.interface);
  if (only_wlroots_offers(is)) m_collapses_damage = true;
  if (is == wl_compositor_interface.name) {
    // Version 4 for damage in buffer pixels.
    if (global.version >= 4 && !m_compositor)
      m_compositor = bind_global<wl_compositor>(m_registry, global, wl_compositor_interface, 4);
  } else if (is == wl_shm_interface.name) {
    if (!m_shm) m_shm = bind_global<wl_shm>(m_registry, global, wl_shm_interface, 1);
  } else if (is == wl_seat_interface.name) {
    if (!m_input_ends || m_seat) return;
    m_seat = bind_global<wl_seat>(m_registry, global, wl_seat_interface, 5);
    wl_seat_add_listener(m_seat, &kSeatListener, &m_news);
  } else if (is == wl_output_interface.name) {
    auto view = std::make_unique<OutputView>();
    view->name = global.name;
    view->output_version = std::min(global.version, 3u);
    view->output = bind_global<wl_output>(m_registry, global, wl_output_interface, 3);
    wl_output_add_listener(view->output, &kOutputListener, view.get());
    m_views.push_back(std::move(view));
  } else if (is == zwlr_layer_shell_v1_interface.name) {
    if (!m_layer_shell) {
      m_layer_shell =
          bind_global<zwlr_layer_shell_v1>(m_registry, global, zwlr_layer_shell_v1_interface, 4);
    }
  } else if (is == xdg_wm_base_interface.name) {
    if (m_wm_base) return;
    m_wm_base = bind_global<xdg_wm_base>(m_registry, global, xdg_wm_base_interface, 3);
    xdg_wm_base_add_listener(m_wm_base, &kWmBaseListener, nullptr);
  } else if (is == wp_viewporter_interface.name) {
    if (!m_viewporter)
      m_viewporter = bind_global<wp_viewporter>(m_registry, global, wp_viewporter_interface, 1);
  } else if (is == wp_single_pixel_buffer_manager_v1_interface.name) {
    if (!m_single_pixel) {
      m_single_pixel = bind_global<wp_single_pixel_buffer_manager_v1>(
          m_registry, global, wp_single_pixel_buffer_manager_v1_interface, 1);
    }
  } else if (is == wp_fractional_scale_manager_v1_interface.name) {
    if (!m_fractional) {
      m_fractional = bind_global<wp_fractional_scale_manager_v1>(
          m_registry, global, wp_fractional_scale_manager_v1_interface, 1);
    }
  }
}

void WaylandSaver::follow_seat(std::uint32_t caps) {
  if (!m_seat) return;
  const bool pointer = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool keyboard = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (pointer && !m_pointer) {
    m_pointer = wl_seat_get_pointer(m_seat);
    wl_pointer_add_listener(m_pointer, &kPointerListener, &m_news);
  } else if (!pointer) {
    destroy(m_pointer, wl_pointer_destroy);
  }
  if (keyboard && !m_keyboard) {
    m_keyboard = wl_seat_get_keyboard(m_seat);
    m_keyboard_came_later = m_up_since.has_value();
    wl_keyboard_add_listener(m_keyboard, &kKeyboardListener, &m_news);
  } else if (!keyboard) {
    destroy(m_keyboard, wl_keyboard_destroy);
  }
}

void WaylandSaver::make_surfaces(OutputView& view) {
  view.surface = wl_compositor_create_surface(m_compositor);
  if (m_viewporter) {
    view.viewport = wp_viewporter_get_viewport(m_viewporter, view.surface);
    if (m_fractional) {
      view.fractional =
          wp_fractional_scale_manager_v1_get_fractional_scale(m_fractional, view.surface);
      wp_fractional_scale_v1_add_listener(view.fractional, &kFractionalListener, &view);
    }
  }
  if (m_layer_shell) {
    const bool overlay = m_layer == Layer::overlay;
    view.layer = zwlr_layer_shell_v1_get_layer_surface(
        m_layer_shell, view.surface, view.output,
        overlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "vemu");
    zwlr_layer_surface_v1_set_anchor(
        view.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                        ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Over every panel, not beside them.
    zwlr_layer_surface_v1_set_exclusive_zone(view.layer, -1);
    // 1 is "exclusive" (and "true" before version 4): every key comes here.
    zwlr_layer_surface_v1_set_keyboard_interactivity(view.layer, overlay ? 1 : 0);
    zwlr_layer_surface_v1_set_size(view.layer, 0, 0);
    zwlr_layer_surface_v1_add_listener(view.layer, &kLayerListener, &view);
  } else {
    view.xdg = xdg_wm_base_get_xdg_surface(m_wm_base, view.surface);
    xdg_surface_add_listener(view.xdg, &kXdgSurfaceListener, &view);
    view.toplevel = xdg_surface_get_toplevel(view.xdg);
    xdg_toplevel_add_listener(view.toplevel, &kToplevelListener, &view);
    xdg_toplevel_set_title(view.toplevel, "Form1");
    xdg_toplevel_set_app_id(view.toplevel, "vemu");
    xdg_toplevel_set_fullscreen(view.toplevel, view.output);
  }
  // The first commit, without a buffer, asks for the size.
  wl_surface_commit(view.surface);
}

void WaylandSaver::destroy_view(OutputView& view) {
  if (&view == m_scene) {
    destroy(m_frame, wl_callback_destroy);
    m_frame_pending = false;
    m_shown = nullptr;
    m_scene = nullptr;
  }
  view.cover.reset();
  destroy(view.fractional, wp_fractional_scale_v1_destroy);
  destroy(view.viewport, wp_viewport_destroy);
  destroy(view.layer, zwlr_layer_surface_v1_destroy);
  destroy(view.toplevel, xdg_toplevel_destroy);
  destroy(view.xdg, xdg_surface_destroy);
  destroy(view.surface, wl_surface_destroy);
  if (view.output) release_output(view.output, view.output_version);
  view.output = nullptr;
}

void WaylandSaver::choose_scene() {
  destroy(m_frame, wl_callback_destroy);
  m_frame_pending = false;
  m_scene = m_views.empty() ? nullptr : m_views.front().get();
  m_scene_moved = true;
  if (!m_scene) return;
  m_scene->cover.reset();
  m_scene->cover_width = 0;
  m_scene->cover_height = 0;
}

void WaylandSaver::follow_view(OutputView& view) {
  OutputView::News& news = view.news;
  bool changed = false;
  if (news.configure_due) {
    news.configure_due = false;
    // Nothing is committed between here and the next frame (or the cover's
    // commit below), so the commit that follows has this size.
    int width = news.width;
    int height = news.height;
    if (view.layer) {
      zwlr_layer_surface_v1_ack_configure(view.layer, news.serial);
    } else if (view.xdg) {
      xdg_surface_ack_configure(view.xdg, news.serial);
      // No size given: the client picks, and full screen that is the
      // output's.
      if (width <= 0 || height <= 0) {
        width = news.mode_width / news.scale;
        height = news.mode_height / news.scale;
      }
      if (width <= 0 || height <= 0) {
        width = 640;
        height = 480;
      }
    }
    view.width = width;
    view.height = height;
    view.configured = width > 0 && height > 0;
    changed = true;
  }
  if (news.scale != view.scale || news.scale120 != view.scale120) {
    view.scale = news.scale;
    view.scale120 = news.scale120;
    changed = true;
  }
  if (!changed || !view.configured) return;
  if (&view == m_scene) {
    m_scene_moved = true;
  } else {
    show_cover(view);
  }
}

void WaylandSaver::show_cover(OutputView& view) {
  if (!view.configured || !view.surface) return;
  if (view.viewport) {
    if (!m_black) {
      if (m_single_pixel) {
        m_black = wp_single_pixel_buffer_manager_v1_create_u32_rgba_buffer(m_single_pixel, 0, 0, 0,
                                                                           UINT32_MAX);
      } else {
        // Fresh shared memory is all zero bytes: black in XRGB8888. Three
        // pixels square, of which the middle one is shown: a compositor that
        // filters as it scales then blends black only with black, where at
        // the edges of a single pixel it would blend in what lies outside
        // (wlroots 0.15's software renderer leaves the last column so).
        m_black_memory = std::make_unique<ShmBuffers>(m_shm, 3, 3, 1);
        if (!m_black_memory->error().empty()) return fail(m_black_memory->error());
        m_black = m_black_memory->buffers().front()->buffer;
      }
    }
    if (view.cover_width != view.width || view.cover_height != view.height) {
      view.cover_width = view.width;
      view.cover_height = view.height;
      wl_surface_set_buffer_scale(view.surface, 1);
      // The middle pixel, at (1, 1) and one pixel square; a single-pixel
      // buffer is shown whole (-1: no source set).
      const wl_fixed_t middle = wl_fixed_from_int(m_black_memory ? 1 : -1);
      wp_viewport_set_source(view.viewport, middle, middle, middle, middle);
      wp_viewport_set_destination(view.viewport, view.width, view.height);
      wl_surface_attach(view.surface, m_black, 0, 0);
      wl_surface_damage_buffer(view.surface, 0, 0, 3, 3);
    }
  } else {
    const int width = view.device_width();
    const int height = view.device_height();
    if (!view.cover || view.cover->width() != width || view.cover->height() != height) {
      view.cover.reset();
      auto cover = std::make_unique<ShmBuffers>(m_shm, width, height, 1);
      if (!cover->error().empty()) return fail(cover->error());
      view.cover = std::move(cover);
      view.set_buffer_scale();
      wl_surface_attach(view.surface, view.cover->buffers().front()->buffer, 0, 0);
      wl_surface_damage_buffer(view.surface, 0, 0, width, height);
    }
  }
  // Every configure is answered by a commit, changed or not.
  wl_surface_commit(view.surface);
}

bool WaylandSaver::follow_scene_size() {
  if (!m_scene || !m_scene->configured) return false;
  if (!m_scene_moved) return true;
  const int width = m_scene->device_width();
  const int height = m_scene->device_height();
  if (!m_buffers || m_buffers->width() != width || m_buffers->height() != height) {
    m_target = nullptr;
    m_shown = nullptr;
    m_buffers.reset();
    if (width > Surface::kMaxSide || height > Surface::kMaxSide) {
      fail("vemu: no buffer of " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels can be drawn");
      return false;
    }
    auto buffers = std::make_unique<ShmBuffers>(m_shm, width, height, 2);
    if (!buffers->error().empty()) {
      fail(buffers->error());
      return false;
    }
    buffers->draw_in_place();
    m_buffers = std::move(buffers);
    m_damage.resize(width, height);
    m_measures.screen_h = static_cast<float>(height);
    m_measures.center_x = static_cast<float>(width) / 2;
  }
  // The surface it moves to, or the one resized, shows none of the frames
  // in the buffers.
  m_shown = nullptr;
  m_scene->set_buffer_scale();
  // A new size is drawn at once, whatever became of the last frame.
  m_frame_pending = false;
  m_scene_moved = false;
  return true;
}

Canvas* WaylandSaver::frame_start() {
  m_target = nullptr;
  while (m_error.empty()) {
    if (follow_scene_size() && !m_frame_pending) {
      m_target = m_buffers->free_buffer();
      if (m_target) return &m_target->surface;
    }
    if (m_error.empty()) dispatch(-1);
  }
  return nullptr;
}

void WaylandSaver::present() {
  ShmBuffers::Buffer* const b = m_target;
  m_target = nullptr;
  if (!b || !m_scene || !m_scene->surface || m_scene_moved) return;
  m_damage.add_frame(b->surface, m_shown ? &m_shown->surface : nullptr);
  if (m_damage.empty()) return;

  wl_surface* surface = m_scene->surface;
  wl_surface_attach(surface, b->buffer, 0, 0);
  if (m_collapses_damage) {
    m_damage.take_tiles(m_changed);
  } else {
    m_damage.take_bands(m_changed, kBandRows, kBandGap, kMostBands);
  }
  for (const Surface::Area& a : m_changed) {
    wl_surface_damage_buffer(surface, a.left, a.top, a.width(), a.height());
  }
  destroy(m_frame, wl_callback_destroy);
  m_frame = wl_surface_frame(surface);
  wl_callback_add_listener(m_frame, &kFrameListener, &m_news);
  wl_surface_commit(surface);
  b->busy = true;
  m_shown = b;
  m_frame_pending = true;
}

EventPump::Status WaylandSaver::process_pending() {
  present();
  if (m_error.empty()) dispatch(0);
  return m_error.empty() ? Status::running : Status::ended;
}

EventPump::Status WaylandSaver::wait_and_process(int timeout_ms) {
  if (m_error.empty()) dispatch(timeout_ms);
  return m_error.empty() ? Status::running : Status::ended;
}

void WaylandSaver::fail(std::string why) {
  if (m_error.empty()) m_error = std::move(why);
}

bool WaylandSaver::dispatch(int timeout_ms, int flush_ms) {
  const auto lost = [this] {
    std::uint32_t object = 0;
    const wl_interface* interface = nullptr;
    const std::uint32_t code = wl_display_get_protocol_error(m_display, &interface, &object);
    if (interface) {
      fail(std::string("vemu: the Wayland compositor refused the saver's requests (") +
           interface->name + " error " + std::to_string(code) + ")");
    } else {
      fail("vemu: the Wayland compositor closed the connection");
    }
    return false;
  };
  if (wl_display_get_error(m_display) != 0) return lost();
  while (wl_display_prepare_read(m_display) != 0) {
    if (wl_display_dispatch_pending(m_display) < 0) return lost();
  }
  // Everything asked so far goes out first, waiting for room if the
  // compositor has not read the last of it yet.
  while (wl_display_flush(m_display) < 0) {
    if (errno != EAGAIN) {
      wl_display_cancel_read(m_display);
      return lost();
    }
    pollfd out{wl_display_get_fd(m_display), POLLOUT, 0};
    if (::poll(&out, 1, flush_ms) == 0) {
      wl_display_cancel_read(m_display);
      return true;  // no room yet: the caller's time runs on
    }
  }
  pollfd in{wl_display_get_fd(m_display), POLLIN, 0};
  if (::poll(&in, 1, timeout_ms) > 0) {
    if (wl_display_read_events(m_display) < 0) return lost();
  } else {
    wl_display_cancel_read(m_display);
  }
  if (wl_display_dispatch_pending(m_display) < 0) return lost();
  act();
  return true;
}

std::string WaylandSaver::start() {
  const auto limit = std::chrono::steady_clock::now() + kStartLimit;
  // What is left of the start's time, in milliseconds; 0 once it is up.
  const auto left_ms = [&limit] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        limit - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
  };
  m_registry = wl_display_get_registry(m_display);
  wl_registry_add_listener(m_registry, &kRegistryListener, &m_news);
  m_sync = wl_display_sync(m_display);
  wl_callback_add_listener(m_sync, &kSyncListener, &m_news);
  while (m_sync) {
    if (left_ms() == 0) {
      return "vemu: the Wayland compositor at WAYLAND_DISPLAY did not answer within " +
             std::to_string(kStartLimit.count()) + " s";
    }
    if (!dispatch(left_ms(), left_ms())) return m_error;
  }
  if (!m_compositor || !m_shm) {
    return "vemu: the Wayland compositor offers no shared-memory surfaces (wl_compositor 4, "
           "wl_shm)";
  }
  if (!m_layer_shell) {
    if (m_layer == Layer::background) {
      return "vemu: --background needs a compositor with the layer shell (zwlr_layer_shell_v1); "
             "this one has none";
    }
    if (!m_wm_base)
      return "vemu: the Wayland compositor offers neither a layer shell nor xdg-shell";
  }
  m_started = true;
  act();
  while (!follow_scene_size()) {
    if (!m_error.empty()) return m_error;
    if (left_ms() == 0) return "vemu: the Wayland compositor put up no surface for the saver";
    if (!dispatch(left_ms(), left_ms())) return m_error;
  }
  if (m_error.empty()) m_up_since = std::chrono::steady_clock::now();
  return m_error;
}

}  // namespace vemu
