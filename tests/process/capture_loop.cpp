// Captures the root window again and again, as fast as the server answers, as
// another client taking screenshots would: each capture is one GetImage
// request, which the server handles whole, between two of the saver's
// requests. Prints a checksum of each capture's pixels, one a line.
//   vemu-test-capture COUNT
// The same checksum of a binary PPM image on standard input, to compare with:
//   vemu-test-capture --sum < IMAGE.ppm
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "window/rgb_checksum.h"

namespace {

using Sum = vemu::RgbChecksum;

int sum_ppm() {
  int width = 0, height = 0, top = 0;
  if (std::scanf("P6 %d %d %d", &width, &height, &top) != 3 || top != 255) return 1;
  std::fgetc(stdin);  // the one white-space byte before the pixels
  Sum sum;
  for (long i = 0; i < 3L * width * height; ++i) {
    const int byte = std::fgetc(stdin);
    if (byte == EOF) return 1;
    sum.add(static_cast<std::uint8_t>(byte));
  }
  std::printf("%s\n", sum.text().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--sum") == 0) return sum_ppm();
  if (argc != 2) {
    std::fprintf(stderr, "usage: vemu-test-capture COUNT | --sum < IMAGE.ppm\n");
    return 2;
  }
  const int count = std::atoi(argv[1]);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "vemu-test-capture: cannot open the display\n");
    return 1;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const auto request = [&] {
    return xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, screen->width_in_pixels,
                         screen->height_in_pixels, 0xffffffffu);
  };
  const std::size_t pixels =
      static_cast<std::size_t>(screen->width_in_pixels) * screen->height_in_pixels;
  std::vector<std::uint64_t> sums;
  sums.reserve(static_cast<std::size_t>(count));
  // The next request is always sent before the last reply is read, so that
  // one lies waiting at the server whenever it turns to this client.
  xcb_get_image_cookie_t next = request();
  for (int i = 0; i < count; ++i) {
    xcb_get_image_reply_t* image = xcb_get_image_reply(c, next, nullptr);
    if (i + 1 < count) next = request();
    if (image == nullptr ||
        static_cast<std::size_t>(xcb_get_image_data_length(image)) < pixels * 4) {
      std::fprintf(stderr, "vemu-test-capture: the server sent no 32-bit image\n");
      return 1;
    }
    const std::uint8_t* p = xcb_get_image_data(image);
    Sum sum;
    for (std::size_t px = 0; px < pixels; ++px) {
      // 0x00RRGGBB, least significant byte first.
      sum.add_pixel(p[px * 4 + 2], p[px * 4 + 1], p[px * 4 + 0]);
    }
    std::free(image);
    sums.push_back(sum.value);
  }
  xcb_disconnect(c);
  for (const std::uint64_t s : sums) std::printf("%s\n", Sum{s}.text().c_str());
  return 0;
}
