// vemu-render: the saver's animation without a window, as a trace of every
// drawing operation and random number, as a PNG of the last frame, or as the
// checksum of every frame's pixels.
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "app/printable.h"
#include "render.h"
#include "render_options.h"
#include "trace.h"
#include "window/surface.h"

#ifdef VEMU_RENDER_PNG
#include "png_output.h"
#endif

namespace {

constexpr int kUsageError = 2;

int run_png(const vemu::RenderOptions& options) {
#ifdef VEMU_RENDER_PNG
  vemu::Surface surface(options.width, options.height);
  vemu::Pcg32Random rnd;
  vemu::render_frames(options, surface, rnd, nullptr);
  const std::string error = vemu::save_png(surface, options.png_file);
  if (!error.empty()) {
    // It names the file as given.
    std::fprintf(stderr, "%s\n", vemu::error_line("vemu-render", error).c_str());
    return 1;
  }
  return 0;
#else
  (void)options;
  std::fputs("vemu-render: --png is not available in this build (built without Qt)\n", stderr);
  return kUsageError;
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  // Past a file size limit a write then fails and is reported, rather than
  // the signal ending the program with half a file.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const vemu::ParsedRenderArgs parsed = vemu::parse_render_args(args);
  switch (parsed.kind) {
    case vemu::ParsedRenderArgs::Kind::help:
      std::printf("%s\n", vemu::render_usage().c_str());
      return 0;
    case vemu::ParsedRenderArgs::Kind::error:
      std::fprintf(stderr, "%s\n", parsed.error.c_str());
      return kUsageError;
    case vemu::ParsedRenderArgs::Kind::run:
      break;
  }

  if (parsed.options.output == vemu::RenderOptions::Output::png) return run_png(parsed.options);

#ifdef _WIN32
  // The same bytes as everywhere else: no line feed turns into CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (parsed.options.output == vemu::RenderOptions::Output::sums) {
    if (!vemu::render_sums(parsed.options, stdout)) {
      std::fputs("vemu-render: cannot write the checksums to standard output\n", stderr);
      return 1;
    }
    return 0;
  }
  vemu::TraceLog log(stdout);
  vemu::render_trace(parsed.options, log);
  if (!log.flush()) {
    std::fputs("vemu-render: cannot write the trace to standard output\n", stderr);
    return 1;
  }
  return 0;
}
