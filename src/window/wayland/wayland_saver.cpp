#include "window/wayland/wayland_saver.h"

#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "fractional-scale-v1.h"
#include "viewporter.h"
#include "window/wayland/shm_buffers.h"
#include "xdg-shell.h"
// The layer shell's generated header names a parameter "namespace", which is
// a keyword here.
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1.h"
#undef namespace

namespace vemu {

// One output and the saver's surface on it.
struct OutputView {
  WaylandSaver* owner = nullptr;
  std::uint32_t name = 0;
  wl_output* output = nullptr;
  std::uint32_t output_version = 0;
  int scale = 1;
  int next_scale = 1;
  int mode_width = 0;  // the current mode, device pixels
  int mode_height = 0;

  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  xdg_surface* xdg = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wp_viewport* viewport = nullptr;
  wp_fractional_scale_v1* fractional = nullptr;
  int scale120 = 0;  // the preferred fractional scale in 120ths; 0: none yet

  // The size the compositor gave, in its logical pixels.
  bool configured = false;
  bool closed = false;  // by the compositor
  int width = 0;
  int height = 0;
  int next_width = 0;  // an xdg toplevel's, until its surface's configure
  int next_height = 0;

  // Black, for an output that does not show the scene.
  std::unique_ptr<ShmBuffers> cover;

  bool fractional_scaled() const { return viewport && scale120 > 0; }
  int device_width() const {
    return fractional_scaled() ? (width * scale120 + 60) / 120 : width * scale;
  }
  int device_height() const {
    return fractional_scaled() ? (height * scale120 + 60) / 120 : height * scale;
  }
  // Tells the compositor how the buffer's pixels map onto the surface.
  void set_buffer_scale() const {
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

// How long the start waits for the compositor to size the scene's surface.
constexpr auto kFirstSizeLimit = std::chrono::seconds(10);

WaylandSaver* saver_of(void* data) {
  return static_cast<WaylandSaver*>(data);
}
OutputView& view_of(void* data) {
  return *static_cast<OutputView*>(data);
}

// The registry.
void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t version) {
  saver_of(data)->add_global(registry, name, interface, version);
}
void on_global_remove(void* data, wl_registry*, std::uint32_t name) {
  saver_of(data)->remove_global(name);
}
const wl_registry_listener kRegistryListener = {.global = on_global,
                                                .global_remove = on_global_remove};

// An output's mode and scale.
void on_output_geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                        std::int32_t, const char*, const char*, std::int32_t) {}
void on_output_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                    std::int32_t height, std::int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  view_of(data).mode_width = width;
  view_of(data).mode_height = height;
}
void on_output_done(void* data, wl_output*) {
  OutputView& view = view_of(data);
  if (view.next_scale == view.scale) return;
  view.scale = view.next_scale;
  if (view.configured) view.owner->view_configured(view);
}
void on_output_scale(void* data, wl_output*, std::int32_t factor) {
  view_of(data).next_scale = std::max(factor, 1);
}
const wl_output_listener kOutputListener = {.geometry = on_output_geometry,
                                            .mode = on_output_mode,
                                            .done = on_output_done,
                                            .scale = on_output_scale,
                                            .name = nullptr,  // version 4
                                            .description = nullptr};

void on_preferred_scale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
  OutputView& view = view_of(data);
  if (static_cast<int>(scale) == view.scale120) return;
  view.scale120 = static_cast<int>(scale);
  if (view.configured) view.owner->view_configured(view);
}
const wp_fractional_scale_v1_listener kFractionalListener = {.preferred_scale = on_preferred_scale};

// Layer surfaces.
void on_layer_configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                        std::uint32_t width, std::uint32_t height) {
  OutputView& view = view_of(data);
  // Nothing is committed between here and the next frame (or the cover's
  // commit in view_configured), so the commit that follows has this size.
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  view.width = static_cast<int>(width);
  view.height = static_cast<int>(height);
  view.configured = view.width > 0 && view.height > 0;
  if (view.configured) view.owner->view_configured(view);
}
void on_layer_closed(void* data, zwlr_layer_surface_v1*) {
  view_of(data).owner->layer_closed(view_of(data));
}
const zwlr_layer_surface_v1_listener kLayerListener = {.configure = on_layer_configure,
                                                       .closed = on_layer_closed};

// xdg toplevels, where there is no layer shell.
void on_wm_ping(void*, xdg_wm_base* base, std::uint32_t serial) {
  xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBaseListener = {.ping = on_wm_ping};

void on_toplevel_configure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                           wl_array*) {
  view_of(data).next_width = width;
  view_of(data).next_height = height;
}
void on_toplevel_close(void* data, xdg_toplevel*) {
  view_of(data).owner->view_closed();
}
const xdg_toplevel_listener kToplevelListener = {.configure = on_toplevel_configure,
                                                 .close = on_toplevel_close,
                                                 .configure_bounds = nullptr,  // version 4
                                                 .wm_capabilities = nullptr};  // version 5

void on_xdg_configure(void* data, xdg_surface* xdg, std::uint32_t serial) {
  OutputView& view = view_of(data);
  xdg_surface_ack_configure(xdg, serial);
  int width = view.next_width;
  int height = view.next_height;
  // No size given: the client picks, and full screen that is the output's.
  if (width <= 0 || height <= 0) {
    width = view.mode_width / view.scale;
    height = view.mode_height / view.scale;
  }
  if (width <= 0 || height <= 0) {
    width = 640;
    height = 480;
  }
  view.width = width;
  view.height = height;
  view.configured = true;
  view.owner->view_configured(view);
}
const xdg_surface_listener kXdgSurfaceListener = {.configure = on_xdg_configure};

// The scene's frame callback.
void on_frame_done(void* data, wl_callback*, std::uint32_t) {
  saver_of(data)->scene_frame_done();
}
const wl_callback_listener kFrameListener = {.done = on_frame_done};

// The compositor's answer after a layer surface was closed.
void on_closing_done(void* data, wl_callback*, std::uint32_t) {
  saver_of(data)->closing_answered();
}
const wl_callback_listener kClosingListener = {.done = on_closing_done};

// Input.
void on_seat_capabilities(void* data, wl_seat*, std::uint32_t caps) {
  saver_of(data)->seat_capabilities(caps);
}
void on_seat_name(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {.capabilities = on_seat_capabilities, .name = on_seat_name};

void on_pointer_enter(void*, wl_pointer* pointer, std::uint32_t serial, wl_surface*, wl_fixed_t,
                      wl_fixed_t) {
  // No cursor surface: the pointer is invisible over the saver.
  wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}
void on_pointer_leave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void on_pointer_motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void on_pointer_button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                       std::uint32_t state) {
  if (state == WL_POINTER_BUTTON_STATE_PRESSED) saver_of(data)->button_pressed();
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
// Keys already held when the saver's surface gets the keyboard were pressed
// before it came up; they do not end it.
void on_key_enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void on_key_leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void on_key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
            std::uint32_t state) {
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED) saver_of(data)->key_pressed();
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
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface,
        std::uint32_t offered, std::uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

}  // namespace

WaylandSaver::WaylandSaver(wl_display* display, Layer layer, EndProgram end)
    : m_display(display),
      m_layer(layer),
      m_end(std::move(end)),
      m_input_ends(layer == Layer::overlay) {}

WaylandSaver::~WaylandSaver() {
  if (m_frame) wl_callback_destroy(m_frame);
  if (m_closing) wl_callback_destroy(m_closing);
  for (auto& view : m_views) destroy_view(*view);
  m_buffers.reset();
  if (m_pointer) wl_pointer_destroy(m_pointer);
  if (m_keyboard) wl_keyboard_destroy(m_keyboard);
  if (m_seat) wl_seat_destroy(m_seat);
  if (m_layer_shell) zwlr_layer_shell_v1_destroy(m_layer_shell);
  if (m_wm_base) xdg_wm_base_destroy(m_wm_base);
  if (m_fractional) wp_fractional_scale_manager_v1_destroy(m_fractional);
  if (m_viewporter) wp_viewporter_destroy(m_viewporter);
  if (m_shm) wl_shm_destroy(m_shm);
  if (m_compositor) wl_compositor_destroy(m_compositor);
  if (m_registry) wl_registry_destroy(m_registry);
  wl_display_flush(m_display);
  wl_display_disconnect(m_display);
}

void WaylandSaver::add_global(wl_registry* registry, std::uint32_t name, const char* interface,
                              std::uint32_t version) {
  const std::string_view is(interface);
  if (is == wl_compositor_interface.name) {
    // Version 4 for damage in buffer pixels.
    if (version >= 4)
      m_compositor = bind<wl_compositor>(registry, name, wl_compositor_interface, version, 4);
  } else if (is == wl_shm_interface.name) {
    m_shm = bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
  } else if (is == wl_seat_interface.name) {
    if (!m_input_ends || m_seat) return;
    m_seat = bind<wl_seat>(registry, name, wl_seat_interface, version, 5);
    wl_seat_add_listener(m_seat, &kSeatListener, this);
  } else if (is == wl_output_interface.name) {
    auto view = std::make_unique<OutputView>();
    view->owner = this;
    view->name = name;
    view->output_version = std::min(version, 3u);
    view->output = bind<wl_output>(registry, name, wl_output_interface, version, 3);
    wl_output_add_listener(view->output, &kOutputListener, view.get());
    m_views.push_back(std::move(view));
    if (m_started) {
      make_surfaces(*m_views.back());
      if (!m_scene) choose_scene();
    }
  } else if (is == zwlr_layer_shell_v1_interface.name) {
    m_layer_shell =
        bind<zwlr_layer_shell_v1>(registry, name, zwlr_layer_shell_v1_interface, version, 4);
  } else if (is == xdg_wm_base_interface.name) {
    m_wm_base = bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, 3);
    xdg_wm_base_add_listener(m_wm_base, &kWmBaseListener, this);
  } else if (is == wp_viewporter_interface.name) {
    m_viewporter = bind<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1);
  } else if (is == wp_fractional_scale_manager_v1_interface.name) {
    m_fractional = bind<wp_fractional_scale_manager_v1>(
        registry, name, wp_fractional_scale_manager_v1_interface, version, 1);
  }
}

void WaylandSaver::remove_global(std::uint32_t name) {
  const auto it = std::find_if(m_views.begin(), m_views.end(),
                               [name](const auto& view) { return view->name == name; });
  if (it == m_views.end()) return;
  const bool was_scene = it->get() == m_scene;
  destroy_view(**it);
  m_views.erase(it);
  if (was_scene) {
    m_scene = nullptr;
    choose_scene();
  }
}

void WaylandSaver::seat_capabilities(std::uint32_t caps) {
  const bool pointer = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool keyboard = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (pointer && !m_pointer) {
    m_pointer = wl_seat_get_pointer(m_seat);
    wl_pointer_add_listener(m_pointer, &kPointerListener, this);
  } else if (!pointer && m_pointer) {
    wl_pointer_destroy(m_pointer);
    m_pointer = nullptr;
  }
  if (keyboard && !m_keyboard) {
    m_keyboard = wl_seat_get_keyboard(m_seat);
    wl_keyboard_add_listener(m_keyboard, &kKeyboardListener, this);
  } else if (!keyboard && m_keyboard) {
    wl_keyboard_destroy(m_keyboard);
    m_keyboard = nullptr;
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
  if (&view == m_scene && m_frame) {
    wl_callback_destroy(m_frame);
    m_frame = nullptr;
  }
  if (view.fractional) wp_fractional_scale_v1_destroy(view.fractional);
  if (view.viewport) wp_viewport_destroy(view.viewport);
  if (view.layer) zwlr_layer_surface_v1_destroy(view.layer);
  if (view.toplevel) xdg_toplevel_destroy(view.toplevel);
  if (view.xdg) xdg_surface_destroy(view.xdg);
  if (view.surface) wl_surface_destroy(view.surface);
  view.cover.reset();
  if (view.output_version >= 3) {
    wl_output_release(view.output);
  } else {
    wl_output_destroy(view.output);
  }
  view = OutputView{};
}

void WaylandSaver::choose_scene() {
  if (m_frame) {
    wl_callback_destroy(m_frame);
    m_frame = nullptr;
  }
  m_frame_pending = false;
  m_scene = m_views.empty() ? nullptr : m_views.front().get();
  m_scene_moved = true;
  if (m_scene) m_scene->cover.reset();
}

void WaylandSaver::view_configured(OutputView& view) {
  if (&view == m_scene) {
    m_scene_moved = true;
    return;
  }
  show_cover(view);
}

void WaylandSaver::layer_closed(OutputView& view) {
  // An output that goes closes its layer surface first and is then removed
  // from the registry: only a surface whose output is still there once the
  // compositor has answered was closed for the saver to end.
  view.closed = true;
  if (m_closing) return;
  m_closing = wl_display_sync(m_display);
  wl_callback_add_listener(m_closing, &kClosingListener, this);
}

void WaylandSaver::closing_answered() {
  wl_callback_destroy(m_closing);
  m_closing = nullptr;
  for (const auto& view : m_views) {
    if (view->closed) m_end(0);
  }
}

void WaylandSaver::view_closed() {
  m_end(0);
}

void WaylandSaver::show_cover(OutputView& view) {
  if (!view.configured || !view.surface) return;
  const int width = view.device_width();
  const int height = view.device_height();
  if (!view.cover || view.cover->width() != width || view.cover->height() != height) {
    // Fresh shared memory is all zero bytes: black in XRGB8888.
    auto cover = std::make_unique<ShmBuffers>(m_shm, width, height, 1);
    if (!cover->error().empty()) return;  // the output stays as it was
    view.cover = std::move(cover);
    view.set_buffer_scale();
    wl_surface_attach(view.surface, view.cover->buffers().front()->buffer, 0, 0);
    wl_surface_damage_buffer(view.surface, 0, 0, width, height);
  }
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
      m_error = "vemu: no buffer of " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels can be drawn";
      return false;
    }
    auto buffers = std::make_unique<ShmBuffers>(m_shm, width, height, 2);
    if (!buffers->error().empty()) {
      m_error = buffers->error();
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

void WaylandSaver::scene_frame_done() {
  if (m_frame) wl_callback_destroy(m_frame);
  m_frame = nullptr;
  m_frame_pending = false;
}

Canvas* WaylandSaver::frame_start() {
  m_target = nullptr;
  while (!m_gone) {
    if (follow_scene_size() && !m_frame_pending) {
      m_target = m_buffers->free_buffer();
      if (m_target) return &m_target->surface;
    }
    if (!dispatch(-1)) m_gone = true;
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
  m_damage.take_tiles(m_changed);
  for (const Surface::Area& a : m_changed) {
    wl_surface_damage_buffer(surface, a.left, a.top, a.width(), a.height());
  }
  if (m_frame) wl_callback_destroy(m_frame);
  m_frame = wl_surface_frame(surface);
  wl_callback_add_listener(m_frame, &kFrameListener, this);
  wl_surface_commit(surface);
  b->busy = true;
  m_shown = b;
  m_frame_pending = true;
}

EventPump::Status WaylandSaver::process_pending() {
  present();
  if (!m_gone && !dispatch(0)) m_gone = true;
  return m_gone ? Status::ended : Status::running;
}

EventPump::Status WaylandSaver::wait_and_process(int timeout_ms) {
  if (!m_gone && !dispatch(timeout_ms)) m_gone = true;
  return m_gone ? Status::ended : Status::running;
}

bool WaylandSaver::dispatch(int timeout_ms) {
  if (wl_display_get_error(m_display) != 0) return false;
  while (wl_display_prepare_read(m_display) != 0) {
    if (wl_display_dispatch_pending(m_display) < 0) return false;
  }
  // Everything asked so far goes out first, waiting for room if the
  // compositor has not read the last of it yet.
  while (wl_display_flush(m_display) < 0) {
    if (errno != EAGAIN) {
      wl_display_cancel_read(m_display);
      return false;
    }
    pollfd out{wl_display_get_fd(m_display), POLLOUT, 0};
    ::poll(&out, 1, -1);
  }
  pollfd in{wl_display_get_fd(m_display), POLLIN, 0};
  if (::poll(&in, 1, timeout_ms) > 0) {
    if (wl_display_read_events(m_display) < 0) return false;
  } else {
    wl_display_cancel_read(m_display);
  }
  return wl_display_dispatch_pending(m_display) >= 0;
}

std::string WaylandSaver::start() {
  m_registry = wl_display_get_registry(m_display);
  wl_registry_add_listener(m_registry, &kRegistryListener, this);
  if (wl_display_roundtrip(m_display) < 0)
    return "vemu: the Wayland compositor closed the connection";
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
  for (auto& view : m_views) make_surfaces(*view);
  choose_scene();
  const auto limit = std::chrono::steady_clock::now() + kFirstSizeLimit;
  while (!follow_scene_size()) {
    if (!m_error.empty()) return m_error;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        limit - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "vemu: the Wayland compositor put up no surface for the saver";
    if (!dispatch(static_cast<int>(left.count()))) {
      return "vemu: the Wayland compositor closed the connection";
    }
  }
  return {};
}

}  // namespace vemu
