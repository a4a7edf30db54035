#pragma once

#include <span>
#include <string>
#include <string_view>

#include "settings/scene_params.h"

namespace vemu {

struct RenderOptions {
  enum class Output { trace, png, sums };

  int width = 0;
  int height = 0;
  long frames = 0;
  SceneParams params;  // the stored defaults, or the settings' options (--drops)
  Output output = Output::trace;
  std::string png_file;
};

// The largest side --size accepts, which keeps a --png buffer to 256 MiB.
inline constexpr int kMaxRenderSide = 8192;
inline constexpr long kMaxRenderFrames = 100000000;

// "usage: vemu-render --size WxH --frames N [--drops N] ... (--trace | --png FILE | --sums)",
// one line with every setting's option.
std::string render_usage();

struct ParsedRenderArgs {
  enum class Kind { run, help, error };

  Kind kind = Kind::error;
  RenderOptions options;
  std::string error;  // one line, for Kind::error
};

// The arguments after the program's name.
ParsedRenderArgs parse_render_args(std::span<const std::string_view> args);

}  // namespace vemu
