#include "app/qt/end_on_sigterm.h"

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

TEST(EndOnSigterm, EndsWithStatusZero) {
  const int status = status_after_sigterm([] { end_on_sigterm(); });
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(EndOnSigterm, WithoutItSigtermKills) {
  // The check above means something only if SIGTERM would otherwise kill.
  const int status = status_after_sigterm([] {});
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
}  // namespace vemu
