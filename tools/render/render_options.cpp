#include "render_options.h"

#include <charconv>
#include <optional>
#include <system_error>

#include "settings/overrides.h"

namespace vemu {

namespace {

// Decimal digits only, no sign or blank, within [low, high].
std::optional<long> parse_whole(std::string_view text, long low, long high) {
  if (text.empty()) return std::nullopt;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
  }
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::string quoted(std::string_view text) {
  // Built piece by piece: GCC 12 at -O3 takes "\"" + string for an
  // overlapping copy and warns.
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  out += text;
  out += '"';
  return out;
}

ParsedRenderArgs refuse(std::string message) {
  ParsedRenderArgs result;
  result.kind = ParsedRenderArgs::Kind::error;
  result.error = "vemu-render: " + std::move(message);
  return result;
}

}  // namespace

ParsedRenderArgs parse_render_args(std::span<const std::string_view> args) {
  ParsedRenderArgs result;
  RenderOptions& options = result.options;
  bool have_size = false;
  bool have_frames = false;
  bool have_output = false;
  bool have_drops = false;
  bool have_fineness = false;
  bool have_brightness = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      result.kind = ParsedRenderArgs::Kind::help;
      return result;
    }
    if (arg == "--trace") {
      if (have_output) return refuse("choose one output: --trace or --png FILE");
      have_output = true;
      options.output = RenderOptions::Output::trace;
      continue;
    }

    const bool takes_value = arg == "--size" || arg == "--frames" || arg == "--drops" ||
                             arg == "--fineness" || arg == "--brightness" || arg == "--png";
    if (!takes_value)
      return refuse("unknown argument " + quoted(arg) + "; " + std::string(kRenderUsage));
    if (i + 1 >= args.size()) return refuse(std::string(arg) + " needs a value");
    const std::string_view value = args[++i];

    auto once = [&](bool& seen) {
      const bool first = !seen;
      seen = true;
      return first;
    };

    if (arg == "--size") {
      if (!once(have_size)) return refuse("--size given twice");
      const auto cross = value.find('x');
      std::optional<long> w;
      std::optional<long> h;
      if (cross != std::string_view::npos) {
        w = parse_whole(value.substr(0, cross), 1, kMaxRenderSide);
        h = parse_whole(value.substr(cross + 1), 1, kMaxRenderSide);
      }
      if (!w || !h) {
        return refuse("--size " + quoted(value) + " is not WxH with whole sides of 1 to " +
                      std::to_string(kMaxRenderSide));
      }
      options.width = static_cast<int>(*w);
      options.height = static_cast<int>(*h);
    } else if (arg == "--frames") {
      if (!once(have_frames)) return refuse("--frames given twice");
      const auto n = parse_whole(value, 1, kMaxRenderFrames);
      if (!n) {
        return refuse("--frames " + quoted(value) + " is not a whole number of 1 to " +
                      std::to_string(kMaxRenderFrames));
      }
      options.frames = *n;
    } else if (arg == "--png") {
      if (have_output) return refuse("choose one output: --trace or --png FILE");
      have_output = true;
      if (value.empty()) return refuse("--png needs a file name");
      options.output = RenderOptions::Output::png;
      options.png_file = std::string(value);
    } else {
      const Setting setting = *setting_named(arg.substr(2));
      bool& seen = setting == Setting::drop_count        ? have_drops
                   : setting == Setting::ripple_fineness ? have_fineness
                                                         : have_brightness;
      if (!once(seen)) return refuse(std::string(arg) + " given twice");
      const OverrideValue v = parse_override(setting, value);
      if (!v.value) return refuse(std::string(arg) + " " + v.error);
      options.params[setting] = *v.value;
    }
  }

  if (!have_size) return refuse("--size WxH is missing");
  if (!have_frames) return refuse("--frames N is missing");
  if (!have_output) return refuse("choose an output: --trace or --png FILE");
  result.kind = ParsedRenderArgs::Kind::run;
  return result;
}

}  // namespace vemu
