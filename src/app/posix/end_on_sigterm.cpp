#include "app/posix/end_on_sigterm.h"

#include <signal.h>

namespace vemu {
namespace {

// Only async-signal-safe calls. SIGTERM stays blocked while the handler
// runs, so the raised signal is delivered, with its default action, the
// moment the handler returns.
void end_by_signal(int signal_number) {
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

void end_on_sigterm() {
  struct sigaction action {};
  action.sa_handler = end_by_signal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace vemu
