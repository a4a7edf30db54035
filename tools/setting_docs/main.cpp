// vemu-setting-docs: the settings' lines of the manual page, of
// XScreenSaver's hack description and of the scripts' settings table, from
// the settings' table, so that a setting is described where it is defined.
//   vemu-setting-docs TEMPLATE OUTPUT
// copies TEMPLATE to OUTPUT with each line that is exactly one of the marks
// below replaced by the lines it stands for:
//   %SETTINGS_SYNOPSIS%   the manual page's list of the options
//   %SETTINGS_OPTIONS%    the manual page's paragraph for each option
//   %SETTINGS_SLIDERS%    the hack description's slider for each option
//   %SETTINGS_TABLE%      a line "OPTION SECTION KEY" for each setting, for
//                         the scripts that write settings files
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace {

// Dashes in a manual page are hyphens unless escaped.
std::string roff(std::string_view text) {
  std::string out;
  for (char ch : text) {
    if (ch == '-' || ch == '\\') out += '\\';
    out += ch;
  }
  return out;
}

std::string xml(std::string_view text) {
  std::string out;
  for (char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

std::string capitalised(std::string_view text) {
  std::string out(text);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z')
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

std::string synopsis() {
  std::string lines;
  for (std::size_t i = 0; i < vemu::kSettingCount; ++i) {
    const vemu::SettingRule& rule = vemu::kSettingRules[i];
    lines += ".B " + roff("--" + std::string(rule.option)) + "\n";
    lines += std::string(".IR n ") + (i + 1 < vemu::kSettingCount ? "," : ".") + "\n";
  }
  return lines;
}

std::string options() {
  std::string lines;
  for (const vemu::SettingRule& rule : vemu::kSettingRules) {
    lines += ".TP\n.BI " + roff("--" + std::string(rule.option)) + " \" n\"\n";
    lines += roff(capitalised(rule.summary)) + ": " + std::to_string(rule.lower) + " to " +
             std::to_string(rule.upper) + " (default " + std::to_string(rule.fallback) + ").\n";
  }
  return lines;
}

std::string sliders() {
  std::string lines;
  for (std::size_t i = 0; i < vemu::kSettingCount; ++i) {
    const vemu::SettingRule& rule = vemu::kSettingRules[i];
    const std::string option(rule.option);
    if (i > 0) lines += "\n";
    lines += "  <number id=\"" + option + "\" type=\"slider\" arg=\"--" + option + " %\"\n";
    lines += "          _label=\"" + xml(rule.slider_label) + "\" _low-label=\"" +
             xml(rule.slider_low) + "\" _high-label=\"" + xml(rule.slider_high) + "\"\n";
    lines += "          low=\"" + std::to_string(rule.lower) + "\" high=\"" +
             std::to_string(rule.upper) + "\" default=\"" + std::to_string(rule.fallback) +
             "\"/>\n";
  }
  return lines;
}

std::string table() {
  std::string lines;
  for (const vemu::SettingRule& rule : vemu::kSettingRules) {
    lines += std::string(rule.option) + " " + std::string(rule.section) + " " +
             std::string(rule.key) + "\n";
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: vemu-setting-docs TEMPLATE OUTPUT\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vemu-setting-docs: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream out;
  for (std::string line; std::getline(in, line);) {
    if (line == "%SETTINGS_SYNOPSIS%") {
      out << synopsis();
    } else if (line == "%SETTINGS_OPTIONS%") {
      out << options();
    } else if (line == "%SETTINGS_SLIDERS%") {
      out << sliders();
    } else if (line == "%SETTINGS_TABLE%") {
      out << table();
    } else {
      out << line << '\n';
    }
  }
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << out.str();
  file.close();
  if (!file) {
    std::fprintf(stderr, "vemu-setting-docs: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
