#pragma once
// A distribution of the raw vote logs killed as a crash would kill it: in a child process that
// ends right after its appends, before the raw log is removed.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "voting/UnitIpatUtility.h"

inline void KillDistributionAfterAppend(const std::filesystem::path& folder) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TTohyoLogDistribution killed;
    killed.AfterAppend = [](const std::string&) { _exit(0); };
    killed.Run(folder.string());
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
