#include "render_options.h"

#include <array>
#include <charconv>
#include <optional>
#include <system_error>

#include "app/options.h"
#include "app/printable.h"
#include "settings/settings.h"

namespace vemu {

namespace {

// Decimal digits only, no sign or blank, within [low, high].
std::optional<long> parse_whole(std::string_view text, long low, long high) {
  if (text.empty()) return std::nullopt;
  // from_chars would accept a leading minus itself, so the digits are checked beforehand.
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
  }
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for long sets ec and is refused, not clamped.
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

// The message quotes what was typed; it stays one line, as vemu's do.
ParsedRenderArgs refuse(const std::string& message) {
  ParsedRenderArgs result;
  result.kind = ParsedRenderArgs::Kind::error;
  result.error = error_line("vemu-render", message);
  return result;
}

enum RenderOption : std::size_t { kSize, kFrames, kTrace, kPng, kSums };
constexpr std::array<OptionSpec, 5> kRenderOptions{{
    {.name = "--size", .takes_value = true},
    {.name = "--frames", .takes_value = true},
    {.name = "--trace"},
    {.name = "--png", .takes_value = true},
    {.name = "--sums"},
}};
constexpr std::string_view kOutputs = "--trace, --png FILE or --sums";

}  // namespace

std::string render_usage() {
  std::string usage = "usage: vemu-render --size WxH --frames N";
  for (const SettingRule& rule : kSettingRules)
    usage.append(" [--").append(rule.option).append(" N]");
  return usage + " (--trace | --png FILE | --sums)";
}

ParsedRenderArgs parse_render_args(std::span<const std::string_view> args) {
  ParsedRenderArgs result;
  for (std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      result.kind = ParsedRenderArgs::Kind::help;
      return result;
    }
  }
  const OptionScan scan = scan_options(args, kRenderOptions);
  if (!scan.error.empty()) return refuse(scan.error);
  if (!scan.unknown.empty() || !scan.others.empty()) {
    const std::string_view first =
        !scan.unknown.empty() ? scan.unknown.front() : scan.others.front();
    // Shortened as vemu shortens an argument it passes over, so that the
    // usage after it stays in the line.
    return refuse("unknown argument " + quoted(printable(first)) + "; " + render_usage());
  }
  const int outputs =
      (scan.find(kTrace) ? 1 : 0) + (scan.find(kPng) ? 1 : 0) + (scan.find(kSums) ? 1 : 0);
  if (outputs > 1) return refuse("choose one output: " + std::string(kOutputs));

  RenderOptions& options = result.options;
  options.params = scan.settings.applied_to(SceneParams{});
  const OptionScan::Given* size = scan.find(kSize);
  if (!size) return refuse("--size WxH is missing");
  const auto cross = size->value.find('x');
  std::optional<long> w;
  std::optional<long> h;
  if (cross != std::string_view::npos) {
    w = parse_whole(size->value.substr(0, cross), 1, kMaxRenderSide);
    h = parse_whole(size->value.substr(cross + 1), 1, kMaxRenderSide);
  }
  if (!w || !h) {
    return refuse("--size " + quoted(size->value) + " is not WxH with whole sides of 1 to " +
                  std::to_string(kMaxRenderSide));
  }
  options.width = static_cast<int>(*w);
  options.height = static_cast<int>(*h);

  const OptionScan::Given* frames = scan.find(kFrames);
  if (!frames) return refuse("--frames N is missing");
  const auto n = parse_whole(frames->value, 1, kMaxRenderFrames);
  if (!n) {
    return refuse("--frames " + quoted(frames->value) + " is not a whole number of 1 to " +
                  std::to_string(kMaxRenderFrames));
  }
  options.frames = *n;

  if (const OptionScan::Given* png = scan.find(kPng)) {
    if (png->value.empty()) return refuse("--png needs a file name");
    options.output = RenderOptions::Output::png;
    options.png_file = std::string(png->value);
  } else if (scan.find(kTrace)) {
    options.output = RenderOptions::Output::trace;
  } else if (scan.find(kSums)) {
    options.output = RenderOptions::Output::sums;
  } else {
    return refuse("choose an output: " + std::string(kOutputs));
  }
  result.kind = ParsedRenderArgs::Kind::run;
  return result;
}

}  // namespace vemu
