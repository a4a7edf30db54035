#include "render_options.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

#include "settings/settings.h"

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

// A finite real number in C notation (a period as the decimal point whatever
// the locale), the whole text.
std::optional<double> parse_real(std::string_view text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

std::string limit_text(const SettingRule& rule) {
  return std::to_string(rule.lower) + " to " + std::to_string(rule.upper);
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
      const Setting setting = arg == "--drops"      ? Setting::drop_count
                              : arg == "--fineness" ? Setting::ripple_fineness
                                                    : Setting::brightness;
      bool& seen = setting == Setting::drop_count        ? have_drops
                   : setting == Setting::ripple_fineness ? have_fineness
                                                         : have_brightness;
      if (!once(seen)) return refuse(std::string(arg) + " given twice");
      const SettingRule& rule = rule_of(setting);
      const auto v = parse_real(value);
      if (!v) return refuse(std::string(arg) + " " + quoted(value) + " is not a number");
      if (*v < rule.lower || *v > rule.upper) {
        return refuse(std::string(arg) + " " + std::string(value) + " is outside " +
                      limit_text(rule));
      }
      double& target = setting == Setting::drop_count        ? options.params.obj_count
                       : setting == Setting::ripple_fineness ? options.params.per_count
                                                             : options.params.co_level;
      target = *v;
    }
  }

  if (!have_size) return refuse("--size WxH is missing");
  if (!have_frames) return refuse("--frames N is missing");
  if (!have_output) return refuse("choose an output: --trace or --png FILE");
  result.kind = ParsedRenderArgs::Kind::run;
  return result;
}

}  // namespace vemu
