/*
 * Sorts a command line into a program's own options, settings, unknown words and others, and
 * formats the usage lines for the settings. The scan goes left to right: each argument is matched
 * to a name, its value is found, repeats are refused, and only then is a setting's value parsed.
 * The first error ends the scan.
 */
#include "app/options.h"

#include <algorithm>
#include <array>
#include <optional>

namespace vemu {

namespace {

// What one argument names: one of the program's options or a setting.
struct Named {
  std::optional<std::size_t> option;
  std::optional<Setting> setting;
  bool takes_value = false;
  std::string_view written;  // the name as typed, without "=value"
  std::optional<std::string_view> joined_value;
};

// Program options are tried before settings, so one that shares a setting's name hides it.
std::optional<Named> named_by(std::string_view arg, std::span<const OptionSpec> options) {
  // "--drops=80" splits into "--drops" and "80"; "-window-id=5" is not split, so it matches no
  // "-window-id" entry.
  const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string_view::npos;
  Named named;
  named.written = arg.substr(0, equals);
  if (equals != std::string_view::npos) named.joined_value = arg.substr(equals + 1);
  for (std::size_t i = 0; i < options.size(); ++i) {
    const OptionSpec& o = options[i];
    if (named.written == o.name || (!o.alias.empty() && named.written == o.alias)) {
      named.option = i;
      named.takes_value = o.takes_value;
      return named;
    }
  }
  if (named.written.starts_with("--")) {
    if (const std::optional<Setting> s = setting_named(named.written.substr(2))) {
      named.setting = s;
      named.takes_value = true;
      return named;
    }
  }
  return std::nullopt;
}

}  // namespace

const OptionScan::Given* OptionScan::find(std::size_t option) const {
  // The pointer refers into `given` and holds only while that vector is unchanged.
  const auto it =
      std::find_if(given.begin(), given.end(), [&](const Given& g) { return g.option == option; });
  return it == given.end() ? nullptr : &*it;
}

OptionScan scan_options(std::span<const std::string_view> args,
                        std::span<const OptionSpec> options) {
  OptionScan scan;
  std::vector<char> seen_option(options.size(), 0);
  std::array<char, kSettingCount> seen_setting{};
  auto refuse = [&](std::string error) {
    scan.error = std::move(error);
    return std::move(scan);
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const std::optional<Named> named = named_by(arg, options);
    if (!named) {
      (arg.starts_with("--") ? scan.unknown : scan.others).push_back(arg);
      continue;
    }
    const std::string name(named->written);
    std::string_view value;
    if (!named->takes_value) {
      if (named->joined_value) return refuse(name + " takes no value");
    } else if (named->joined_value) {
      value = *named->joined_value;
    } else if (i + 1 < args.size()) {
      // Advancing `i` consumes the value, so in "--size --drops" the second word is never read as
      // an option itself.
      value = args[++i];
    } else {
      return refuse(name + " needs a value");
    }

    // Name and alias share one index, so giving both spellings counts as a repeat.
    char& seen =
        named->option ? seen_option[*named->option] : seen_setting[index_of(*named->setting)];
    if (seen) return refuse(name + " given twice");
    seen = 1;

    if (named->option) {
      // The name and value are views into the caller's arguments, whose text must outlive the
      // scan.
      scan.given.push_back({*named->option, named->written, value});
      continue;
    }
    const OverrideValue parsed = parse_override(*named->setting, value);
    if (!parsed.value) return refuse(name + " " + parsed.error);
    scan.settings[*named->setting] = parsed.value;
  }
  return scan;
}

std::string setting_option_lines(std::size_t column) {
  std::string lines;
  for (const SettingRule& rule : kSettingRules) {
    std::string line = "  --" + std::string(rule.option) + " N";
    // With column 20, "  --drops N" (11 characters) gets 9 blanks; a line too long for the column
    // still gets 2.
    line.append(line.size() + 2 <= column ? column - line.size() : 2, ' ');
    line.append(rule.summary)
        .append(", ")
        .append(std::to_string(rule.lower))
        .append(" to ")
        .append(std::to_string(rule.upper))
        .append(", default ")
        .append(std::to_string(rule.fallback))
        .append("\n");
    lines += line;
  }
  return lines;
}

}  // namespace vemu
