/*
 * Ends the process with _Exit, skipping atexit handlers and static destructors.
 */
#include "window/end_program.h"

#include <cstdlib>

namespace vemu {

void end_process(int status) {
  std::_Exit(status);
}

}  // namespace vemu
