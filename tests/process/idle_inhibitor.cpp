// vemu-test-inhibitor: a window that holds the screen awake, as a video
// player does: a small xdg toplevel, shown (compositors apply an inhibitor
// only while its surface is visible), with a zwp_idle_inhibitor_v1 on its
// surface. It prints "held" once the window is up and runs until it is
// killed; the inhibitor goes with the connection.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "idle-inhibit-unstable-v1.h"
#include "xdg-shell.h"

namespace {

constexpr int kSide = 64;

wl_compositor* g_compositor = nullptr;
wl_shm* g_shm = nullptr;
xdg_wm_base* g_wm_base = nullptr;
zwp_idle_inhibit_manager_v1* g_inhibit = nullptr;
bool g_configured = false;

void on_global(void*, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t) {
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    g_compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    g_shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    g_wm_base =
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  } else if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0) {
    g_inhibit = static_cast<zwp_idle_inhibit_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
  }
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {.global = on_global,
                                                .global_remove = on_global_remove};

void on_ping(void*, xdg_wm_base* base, std::uint32_t serial) {
  xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBaseListener = {.ping = on_ping};

void on_configure(void*, xdg_surface* surface, std::uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  g_configured = true;
}
const xdg_surface_listener kSurfaceListener = {.configure = on_configure};

// A white buffer of the window's size.
wl_buffer* white_buffer() {
  const int stride = kSide * 4;
  const int size = stride * kSide;
  const int fd = memfd_create("vemu-test-inhibitor", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
  void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) return nullptr;
  std::memset(pixels, 0xff, size);
  munmap(pixels, size);
  wl_shm_pool* pool = wl_shm_create_pool(g_shm, fd, size);
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, kSide, kSide, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fputs("vemu-test-inhibitor: no Wayland display\n", stderr);
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, nullptr);
  wl_display_roundtrip(display);
  if (!g_compositor || !g_shm || !g_wm_base || !g_inhibit) {
    std::fputs("vemu-test-inhibitor: the compositor lacks xdg-shell or idle inhibitors\n", stderr);
    return 1;
  }
  xdg_wm_base_add_listener(g_wm_base, &kWmBaseListener, nullptr);
  wl_surface* surface = wl_compositor_create_surface(g_compositor);
  xdg_surface* xdg = xdg_wm_base_get_xdg_surface(g_wm_base, surface);
  xdg_surface_add_listener(xdg, &kSurfaceListener, nullptr);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg);
  xdg_toplevel_set_title(toplevel, "vemu-test-inhibitor");
  zwp_idle_inhibit_manager_v1_create_inhibitor(g_inhibit, surface);
  wl_surface_commit(surface);
  while (!g_configured) {
    if (wl_display_dispatch(display) < 0) return 1;
  }
  wl_buffer* buffer = white_buffer();
  if (!buffer) return 1;
  wl_surface_attach(surface, buffer, 0, 0);
  wl_surface_damage_buffer(surface, 0, 0, kSide, kSide);
  wl_surface_commit(surface);
  wl_display_roundtrip(display);
  std::puts("held");
  std::fflush(stdout);
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
