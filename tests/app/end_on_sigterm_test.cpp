#include "app/posix/end_on_sigterm.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vemu {
namespace {

// Runs `body` in a child process that is sent SIGTERM while it blocks, and
// returns its wait status.
template <typename Body>
int status_after_sigterm(Body body) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    body();
    (void)!::write(ready[1], "r", 1);
    for (;;) ::pause();  // the wait a saver sits in between frames
  }
  ::close(ready[1]);
  char byte;
  (void)!::read(ready[0], &byte, 1);
  ::close(ready[0]);
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

// Hosts take a saver that died of their SIGTERM as stopped cleanly; an
// exit of its own, even with status 0, is logged as abnormal.
TEST(EndOnSigterm, EndsByTheSignalItself) {
  const int status = status_after_sigterm([] { end_on_sigterm(); });
  ASSERT_TRUE(WIFSIGNALED(status)) << "exited with status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// SIGTERM's default would pass the test above on its own: the handler must be
// in place before the wait, and still end the process by the signal.
TEST(EndOnSigterm, HandlerIsInstalled) {
  const int status = status_after_sigterm([] {
    end_on_sigterm();
    struct sigaction current {};
    ::sigaction(SIGTERM, nullptr, &current);
    if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN) ::_exit(3);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "exited with status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
}  // namespace vemu
