/*
 * Repeats a fetch until it returns 0 or its attempts run out.
 */
#include "autobet/UnitAutoHandleFetch.h"

#include "core/UnitGeneral.h"

int FetchWithRetries(const AutoHandleFetchRetry& retry, const std::string& retryText,
                     const std::function<int()>& attempt, const std::function<void(const std::string&)>& addLog) {
  // A negative RetryCount counts as 0, so the fetch runs at least once; 2 gives three attempts.
  const int attempts = (retry.RetryCount < 0 ? 0 : retry.RetryCount) + 1;
  int result = -1;
  for (int k = 1; k <= attempts; ++k) {
    if (k >= 2 && addLog) addLog(retryText + std::to_string(k - 1) + "回目");
    result = attempt();
    if (result == 0) return 0;
    // The setting is in seconds, the wait in milliseconds.
    if (k < attempts) WaitWithMessages(retry.RetryWaitTime * 1000);
  }
  return result;
}
