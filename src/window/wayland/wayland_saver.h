#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "window/end_program.h"
#include "window/shell.h"
#include "window/surface.h"
#include "window/wayland/change_mask.h"
#include "window/wayland/shm_buffers.h"

struct wl_buffer;
struct wl_callback;
struct wl_compositor;
struct wl_display;
struct wl_keyboard;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wp_fractional_scale_manager_v1;
struct wp_single_pixel_buffer_manager_v1;
struct wp_viewporter;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;

namespace vemu {

struct OutputView;

// What the compositor has said since the loop last acted on it. Only the
// protocol's listeners write here, and they do nothing else; the saver reads
// it in one place (WaylandSaver::act) and clears it.
struct WaylandNews {
  struct Global {
    std::uint32_t name = 0;
    std::string interface;
    std::uint32_t version = 0;
  };
  std::vector<Global> offered;           // globals the registry announced
  std::vector<std::uint32_t> withdrawn;  // and those it took back
  bool seat_changed = false;
  std::uint32_t seat_capabilities = 0;
  bool pressed = false;             // a key or a pointer button went down
  bool keys_held_at_enter = false;  // the keyboard entered with keys down
  bool synced = false;              // the start's first round trip came back
  bool closing_answered = false;    // the round trip after a layer surface closed
  bool frame_done = false;          // the scene's frame callback
};

// The saver's window on a Wayland compositor: one surface on every output,
// the scene on the first output the compositor advertised and black on the
// others, as the X11 saver's covers are. Where the compositor offers the
// wlroots layer shell each surface is a layer surface on the overlay layer
// (or the background layer, for lock screens and wallpapers), anchored to
// all four edges over every panel; elsewhere it is an xdg toplevel set full
// screen on its output. Outputs that come later are covered too; when the
// scene's output goes, the scene moves to the first one left.
//
// As the plain Wayland clients are written: the protocol's listeners only
// record what they are told (WaylandNews, and each output's own), and act()
// does what follows from it in one place, in one order: input, closed
// surfaces, outputs gone and come, acknowledged sizes, covers. Every object
// is destroyed once, by one path, and its pointer cleared there.
//
// Frames: each is drawn in device pixels straight into a buffer the
// compositor does not hold (two of them, one shared-memory pool), which is
// a Surface of its own: its clear takes away exactly the lines of the frame
// it held before, so no pixel is copied. A commit declares as damage the
// cells the frame shown before and the one shown now drew in (ChangeMask),
// in the shape that costs the compositor least: a wlroots compositor (sway)
// repaints the bounding box of more than twenty rectangles, and is given
// whole tiles of a fixed grid; any other (weston, KWin, GNOME's Mutter)
// repaints what it is told, and is given the cells merged into bands. A
// wlroots compositor is known by the protocols only wlroots offers, which
// the registry lists before anything is drawn; a name in the environment
// could be anyone's. A frame callback gates the next frame, so an output the
// compositor does not paint costs no frames.
//
// Covers: one black buffer of a single pixel, which the viewporter scales to
// every output, whatever its size (a single-pixel buffer where the
// compositor offers them, otherwise one pixel of shared memory); only a
// compositor without the viewporter gets a black buffer of each output's
// size. An output that cannot be covered ends the saver, as one whose
// scene buffers cannot be had does: no output may show the desktop while
// the saver runs.
//
// Input: the pointer is hidden on every surface; any key press or pointer
// button press ends the program with status 0, as does the compositor's
// closing a surface. On the background layer input is left alone.
class WaylandSaver final : public EventPump {
 public:
  enum class Layer { overlay, background };

  // Takes over `display`, which must be connected; `end` ends the program.
  WaylandSaver(wl_display* display, Layer layer, EndProgram end);
  ~WaylandSaver() override;
  WaylandSaver(const WaylandSaver&) = delete;
  WaylandSaver& operator=(const WaylandSaver&) = delete;

  // Finds the compositor's interfaces, puts up the surfaces and waits for the
  // scene's first size, all of it within a time limit (a compositor that
  // takes the connection and never answers must not keep the saver, and its
  // single-instance lock, waiting for ever). Empty when the saver can run,
  // otherwise one line saying why not.
  std::string start();

  const WindowMeasures& measures() const { return m_measures; }

  // The free buffer the frame is drawn in; nullptr once the saver cannot go
  // on (error() says why).
  Canvas* frame_start() override;
  Status process_pending() override;
  Status wait_and_process(int timeout_ms) override;

  // Empty while the saver runs; otherwise why it stopped, in one line: the
  // connection lost, or an output that cannot be covered or drawn on.
  const std::string& error() const { return m_error; }

 private:
  // Sends the compositor everything asked so far (waiting at most flush_ms
  // for room; -1: for ever), waits up to timeout_ms (-1: for ever) for what
  // it sends, dispatches that to the listeners and acts on it. False, with
  // error() set, once the connection is gone.
  bool dispatch(int timeout_ms, int flush_ms = -1);
  // Does what the news asks for; see the class comment.
  void act();
  void bind(const WaylandNews::Global& global);
  void follow_seat(std::uint32_t capabilities);
  bool held_keys_were_pressed_here() const;
  void make_surfaces(OutputView& view);
  void destroy_view(OutputView& view);
  void choose_scene();
  // Takes the size and scale the compositor gave the view's surface.
  void follow_view(OutputView& view);
  void show_cover(OutputView& view);
  // Follows the scene output's latest size; false when it has none yet.
  bool follow_scene_size();
  void present();
  // Notes the first reason the saver cannot go on.
  void fail(std::string why);
  void tear_down();

  wl_display* m_display;
  Layer m_layer;
  EndProgram m_end;
  bool m_input_ends;
  WaylandNews m_news;

  wl_registry* m_registry = nullptr;
  wl_compositor* m_compositor = nullptr;
  wl_shm* m_shm = nullptr;
  wl_seat* m_seat = nullptr;
  wl_keyboard* m_keyboard = nullptr;
  wl_pointer* m_pointer = nullptr;
  zwlr_layer_shell_v1* m_layer_shell = nullptr;
  xdg_wm_base* m_wm_base = nullptr;
  wp_viewporter* m_viewporter = nullptr;
  wp_fractional_scale_manager_v1* m_fractional = nullptr;
  wp_single_pixel_buffer_manager_v1* m_single_pixel = nullptr;
  wl_callback* m_sync = nullptr;
  wl_callback* m_closing = nullptr;
  bool m_started = false;
  // When start() put the saver up; and whether the seat's keyboard came after.
  std::optional<std::chrono::steady_clock::time_point> m_up_since;
  bool m_keyboard_came_later = false;

  // In the order the compositor advertised the outputs.
  std::vector<std::unique_ptr<OutputView>> m_views;
  OutputView* m_scene = nullptr;
  // The scene's size changed, or it moved: the next frame follows.
  bool m_scene_moved = true;

  // The black pixel every cover shows, where the viewporter scales it.
  wl_buffer* m_black = nullptr;
  std::unique_ptr<ShmBuffers> m_black_memory;

  WindowMeasures m_measures;
  std::unique_ptr<ShmBuffers> m_buffers;
  // The buffer this frame is drawn in, and the one the scene's surface shows
  // (nullptr: none of them, as after a resize or a move).
  ShmBuffers::Buffer* m_target = nullptr;
  ShmBuffers::Buffer* m_shown = nullptr;
  std::vector<Surface::Area> m_changed;
  // What this commit declares as damaged.
  ChangeMask m_damage;
  wl_callback* m_frame = nullptr;
  bool m_frame_pending = false;
  // A wlroots compositor: damage as tiles.
  bool m_collapses_damage = false;
  std::string m_error;
};

}  // namespace vemu
