// The render tool's argument rules and trace format.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "render.h"
#include "render_options.h"
#include "settings/settings.h"
#include "trace.h"
#include "window/rgb_checksum.h"
#include "window/surface.h"

namespace vemu {
namespace {

// Checks the render tool from its command line to its trace text. Argument lists go through parse,
// whose result holds a kind (run, help or error) with either the options or a one-line message.
// The number tests compare format_g9 with printf output and with a fixed string under another
// locale; the locale is process-wide, so it must be back at C before other tests format numbers.
// The last test skips the parser, fills RenderOptions itself, renders two logs and reads one back
// line by line, checking record syntax and order.
ParsedRenderArgs parse(std::vector<std::string_view> args) {
  return parse_render_args(args);
}

TEST(RenderArgs, AcceptsTheDocumentedForms) {
  const auto p = parse({"--size", "640x360", "--frames", "12", "--trace"});
  ASSERT_EQ(p.kind, ParsedRenderArgs::Kind::run) << p.error;
  EXPECT_EQ(p.options.width, 640);
  EXPECT_EQ(p.options.height, 360);
  EXPECT_EQ(p.options.frames, 12);
  EXPECT_EQ(p.options.output, RenderOptions::Output::trace);
  EXPECT_EQ(p.options.params.obj_count, 100);
  EXPECT_EQ(p.options.params.per_count, 10);
  EXPECT_EQ(p.options.params.co_level, 128);

  const auto q = parse({"--png", "out.png", "--brightness", "255", "--drops", "120.5", "--fineness",
                        "3", "--frames", "1", "--size", "1x1"});
  ASSERT_EQ(q.kind, ParsedRenderArgs::Kind::run) << q.error;
  EXPECT_EQ(q.options.output, RenderOptions::Output::png);
  EXPECT_EQ(q.options.png_file, "out.png");
  EXPECT_EQ(q.options.params.obj_count, 120.5);
  EXPECT_EQ(q.options.params.per_count, 3);
  EXPECT_EQ(q.options.params.co_level, 255);

  EXPECT_EQ(parse({"--drops", "50", "--size", "2x2", "--frames", "1", "--trace"}).kind,
            ParsedRenderArgs::Kind::run);
  EXPECT_EQ(parse({"--help"}).kind, ParsedRenderArgs::Kind::help);

  const auto s = parse({"--sums", "--size", "4x3", "--frames", "7"});
  ASSERT_EQ(s.kind, ParsedRenderArgs::Kind::run) << s.error;
  EXPECT_EQ(s.options.output, RenderOptions::Output::sums);

  // The settings' options are read as the saver reads them, "=" included.
  for (const SettingRule& rule : kSettingRules) {
    const std::string option = "--" + std::string(rule.option);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{option + "=" + std::to_string(rule.upper)},
          std::vector<std::string>{option, std::to_string(rule.upper)}}) {
      std::vector<std::string_view> all = {"--size", "2x2", "--frames", "1", "--trace"};
      all.insert(all.end(), args.begin(), args.end());
      const auto r = parse(all);
      ASSERT_EQ(r.kind, ParsedRenderArgs::Kind::run) << args[0] << ": " << r.error;
      EXPECT_EQ(r.options.params[rule.setting], rule.upper) << args[0];
    }
  }
}

TEST(RenderArgs, RefusesWithOneLine) {
  const std::vector<std::vector<std::string_view>> bad = {
      {},
      {"--size", "640x360", "--frames", "10"},         // no output
      {"--size", "640x360", "--trace"},                // no frame count
      {"--frames", "10", "--trace"},                   // no size
      {"--size", "640", "--frames", "10", "--trace"},  // malformed size
      {"--size", "640x", "--frames", "10", "--trace"},
      {"--size", "0x360", "--frames", "10", "--trace"},
      {"--size", "-640x360", "--frames", "10", "--trace"},
      {"--size", "640x360x2", "--frames", "10", "--trace"},
      {"--size", "99999x360", "--frames", "10", "--trace"},
      {"--size", "640x360", "--frames", "0", "--trace"},  // malformed count
      {"--size", "640x360", "--frames", "2.5", "--trace"},
      {"--size", "640x360", "--frames", "ten", "--trace"},
      {"--size", "640x360", "--frames", "10", "--trace", "--drops", "49.9"},  // limits
      {"--size", "640x360", "--frames", "10", "--trace", "--drops", "201"},
      {"--size", "640x360", "--frames", "10", "--trace", "--fineness", "2"},
      {"--size", "640x360", "--frames", "10", "--trace", "--fineness", "40.5"},
      {"--size", "640x360", "--frames", "10", "--trace", "--brightness", "63"},
      {"--size", "640x360", "--frames", "10", "--trace", "--brightness", "nan"},
      {"--size", "640x360", "--frames", "10", "--trace", "--brightness", "1e999"},
      {"--size", "640x360", "--frames", "10", "--trace", "--drops", "100abc"},
      {"--size", "640x360", "--frames", "10", "--trace", "--png", "x.png"},  // two outputs
      {"--size", "640x360", "--frames", "10", "--sums", "--png", "x.png"},
      {"--size", "640x360", "--frames", "10", "--trace", "--sums"},
      {"--size", "640x360", "--frames", "10", "--sums=1"},
      {"--size", "640x360", "--frames", "10", "--png"},                     // missing value
      {"--size", "640x360", "--frames", "10", "--trace", "--colour", "1"},  // unknown
      {"--size", "640x360", "--size", "64x36", "--frames", "10", "--trace"},
      {"--size", "640x360", "--frames", "10", "--trace", "--drops=60", "--drops", "60"},
      {"--size", "640x360", "--frames", "10", "--trace", "stray"},
      {"--size", "640x360", "--frames", "10", "--trace=1"},
  };
  for (const auto& args : bad) {
    std::string joined;
    for (auto a : args) joined += std::string(a) + " ";
    SCOPED_TRACE(joined);
    const auto p = parse(args);
    EXPECT_EQ(p.kind, ParsedRenderArgs::Kind::error);
    EXPECT_EQ(p.error.rfind("vemu-render: ", 0), 0u) << p.error;
    EXPECT_EQ(p.error.find('\n'), std::string::npos);
  }
}

TEST(TraceFormat, NumbersAreWrittenAsPercent9gInTheCLocale) {
  // Includes negative zero, the smallest normal and subnormal floats, and values on both sides of
  // the switch to exponent form. 123456789 is stored as 123456792, which just fits nine digits.
  std::vector<float> values = {0.0f,   -0.0f,   1.0f,         -300.0f,         0.1f,
                               1e-30f, 3.4e38f, 123456789.0f, 1.17549435e-38f, 1e-45f,
                               0.5f,   2.5e-5f, 59.9f,        16777216.0f};
  std::uint32_t bits = 12345;
  for (int i = 0; i < 20000; ++i) {
    // Unsigned overflow wraps, and the fixed start gives the same bit patterns on every run. Read
    // as floats they spread over signs and exponents far more widely than evenly spaced numbers
    // would; infinities and NaNs are dropped below.
    bits = bits * 1664525u + 1013904223u;
    float v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
  }
  for (float v : values) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.9g", static_cast<double>(v));
    ASSERT_EQ(format_g9(v), expected);
  }
}

TEST(TraceFormat, DoesNotFollowTheLocale) {
  // A locale with a decimal comma, where the system has one.
  const char* set = nullptr;
  // A null result means the locale is not installed and the current one is unchanged, so the next
  // name is tried.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"}) {
    set = std::setlocale(LC_ALL, name);
    if (set != nullptr) break;
  }
  // The text is made under the chosen locale but compared only after C is restored, so a failed
  // check cannot leave the locale changed.
  const std::string text = format_g9(0.5f);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(text, "0.5");
}

TEST(Trace, RecordsFollowTheFormatAndRepeat) {
  RenderOptions options;
  options.width = 800;
  options.height = 600;
  // A drop just under depth 60 lands in its 31st frame, so drops from the first ten frames have
  // landed by frame 40 and ripples can be expected.
  options.frames = 40;
  TraceLog first;
  render_trace(options, first);
  TraceLog second;
  render_trace(options, second);
  // Equal text requires both renders to begin from the same generator state and share nothing that
  // the first one changes.
  EXPECT_EQ(first.text(), second.text());

  const std::regex num(R"([-+0-9.e]+)");
  // An exponent must carry a sign, as in 2.5e-05; inf and nan do not match.
  const std::string n = R"(-?[0-9.]+(e[-+][0-9]+)?)";
  const std::string rgb = R"( 0 [0-9]{1,3} [0-9]{1,3})";
  // Red is fixed at 0, and so is the third number of lineby, because streaks are vertical. The
  // pattern needs no anchors, since regex_match must consume the whole line.
  const std::regex record("frame [0-9]+|rnd " + n + "|clear|lineby " + n + " " + n + " 0 " + n +
                          rgb + "|line " + n + " " + n + " " + n + " " + n + rgb + "|lineto " + n +
                          " " + n + rgb);
  std::istringstream in(first.text());
  std::string line;
  long frames = 0;
  int rnd_in_first_frame = 0;
  int ripples = 0;
  std::string previous;
  while (std::getline(in, line)) {
    ASSERT_TRUE(std::regex_match(line, record)) << line;
    if (line.rfind("frame ", 0) == 0) {
      ++frames;
      EXPECT_EQ(line, "frame " + std::to_string(frames));
    }
    if (frames == 1 && line.rfind("rnd ", 0) == 0) ++rnd_in_first_frame;
    // The trailing space keeps lineby and lineto out. An outline opens with one line record in
    // each frame it is drawn, so this counts outlines, not separate ripples.
    if (line.rfind("line ", 0) == 0) ++ripples;
    // The random numbers of a frame all come before its clear.
    if (line.rfind("rnd ", 0) == 0) {
      EXPECT_TRUE(previous.rfind("rnd ", 0) == 0 || previous.rfind("frame ", 0) == 0) << previous;
    }
    previous = line;
  }
  EXPECT_EQ(frames, 40);
  // Five attempts, each drawing two numbers for a free slot.
  EXPECT_EQ(rnd_in_first_frame, 10);
  EXPECT_GT(ripples, 0);
  EXPECT_EQ(first.text().rfind("frame 1\nrnd ", 0), 0u);
  // The first drop of all starts half a window above the top edge.
  EXPECT_NE(first.text().find("\nlineby ", 0), std::string::npos);
  // At height 600 a new drop has h = -z, so its y is 600 * -z / z + 300 = -300; the 0 after it is
  // the streak's horizontal offset.
  EXPECT_NE(first.text().find(" -300 0 "), std::string::npos);
}

// Line k of --sums is frame k as a run of k frames alone draws it (what --png
// saves), not the frame before or after, at sizes odd and even.
TEST(Sums, LineKIsTheKthFrameDrawnAlone) {
  for (const auto& [width, height, frames] : {std::tuple{64, 48, 40}, std::tuple{33, 17, 12}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    RenderOptions options;
    options.width = width;
    options.height = height;
    options.frames = frames;
    options.output = RenderOptions::Output::sums;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(render_sums(options, out));
    std::rewind(out);
    std::vector<std::string> lines;
    char buffer[64];
    while (std::fgets(buffer, sizeof buffer, out)) lines.emplace_back(buffer);
    std::fclose(out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(frames));
    std::vector<std::string> distinct;
    for (long k = 1; k <= frames; ++k) {
      RenderOptions alone = options;
      alone.frames = k;
      Surface surface(width, height);
      Pcg32Random rnd;
      render_frames(alone, surface, rnd, nullptr);
      const std::string sum = RgbChecksum{surface_checksum(surface)}.text();
      EXPECT_EQ(lines[static_cast<std::size_t>(k - 1)], std::to_string(k) + " " + sum + "\n");
      if (std::find(distinct.begin(), distinct.end(), sum) == distinct.end())
        distinct.push_back(sum);
    }
    // The frames change: a checksum that ignored the pixels would not.
    EXPECT_GT(distinct.size(), static_cast<std::size_t>(frames / 2));
  }
}

}  // namespace
}  // namespace vemu
