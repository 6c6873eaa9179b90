/*
 * Makes the process undumpable and zeroes its core limit, trying the second even if the first
 * fails.
 */
#include "platform/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace platform {

bool KeepSecretsOutOfCoreDumps() {
  const bool notDumpable = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
  const rlimit none{0, 0};
  const bool noCore = setrlimit(RLIMIT_CORE, &none) == 0;
  return notDumpable && noCore;
}

}  // namespace platform
