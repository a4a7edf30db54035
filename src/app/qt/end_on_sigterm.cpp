#include "app/qt/end_on_sigterm.h"

#include <signal.h>
#include <unistd.h>

namespace vemu {
namespace {

// _exit is async-signal-safe, so the handler can end the process itself and
// need not wake the event loop.
void end_now(int) {
  ::_exit(0);
}

}  // namespace

void end_on_sigterm() {
  struct sigaction action {};
  action.sa_handler = end_now;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace vemu
