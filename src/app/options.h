#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/overrides.h"

namespace vemu {

// One option of a program, besides the settings' own.
struct OptionSpec {
  std::string_view name;        // "--size"
  std::string_view alias = {};  // another spelling of it: "-window-id", "-h"
  bool takes_value = false;
};

// A command line read against a program's options and the settings' own, one
// "--WORD N" for each row of the settings' table (--drops N). The rules are
// the same for every program that reads options:
// - an option's value is the next argument, whatever it looks like, or what
//   follows "=" in "--drops=N" (only the "--" spellings take "=");
// - an option may be given once; a missing value, a value given to a switch,
//   a second time or a setting's value it cannot use refuse the command line;
// - an argument that starts with "--" and is no option is kept as unknown,
//   every other argument as other: the program decides what they mean.
struct OptionScan {
  struct Given {
    std::size_t option;        // the index among the program's options
    std::string_view written;  // its name as given: "-window-id"
    std::string_view value;    // for an option that takes one
  };
  std::vector<Given> given;  // the program's options, in the order given
  SettingOverrides settings;
  std::vector<std::string_view> unknown;
  std::vector<std::string_view> others;
  // When refused: one line without the program's name, such as
  // "--drops 300 is outside 50 to 200" or "--size given twice".
  std::string error;

  // The option at `option` among the program's options, if it was given.
  const Given* find(std::size_t option) const;
};

OptionScan scan_options(std::span<const std::string_view> args,
                        std::span<const OptionSpec> options);

// The settings' option lines of a usage text: "  --drops N" and the setting's
// summary, limits and default, one line each, the summaries starting in
// column `column` (0-based).
std::string setting_option_lines(std::size_t column);

}  // namespace vemu
