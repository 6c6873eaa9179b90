// The start-up's protection of the secrets in memory, checked in a child process so that the
// test program itself stays dumpable for debuggers.

#include "platform/CoreDumps.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(CoreDumpsTest, ProcessIsNotDumpableAndWritesNoCore) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Each failed check sets its own bit of the exit code.
    int failed = platform::KeepSecretsOutOfCoreDumps() ? 0 : 1;
    if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) failed |= 2;
    rlimit core{};
    if (getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0 || core.rlim_max != 0) failed |= 4;
    _exit(failed);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: refused, 2: still dumpable, 4: core limit not zero";
}

}  // namespace
