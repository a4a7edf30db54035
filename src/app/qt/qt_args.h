#pragma once

namespace vemu {

// The command line Qt is given: the program's name alone. Qt acts on options
// of its own (-reverse, -style, -platform, ...) wherever they stand; every
// argument of this program is the program's, so none reaches Qt. Qt keeps
// references to both members, so this outlives the application object.
struct QtArgs {
  explicit QtArgs(char* program_name) : argv{program_name, nullptr} {}
  int argc = 1;
  char* argv[2];
};

}  // namespace vemu
