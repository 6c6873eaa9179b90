#pragma once
// The live-data fetches of the automatic run with their retries: at most RetryCount + 1
// attempts, a line before every attempt after the first, and a wait that lets window messages
// through after every failed attempt but the last. The wait goes through the clock, so tests
// move the clock instead of waiting.

#include <functional>
#include <string>

struct AutoHandleFetchRetry {
  int RetryCount = 1;      // attempts after the first
  int RetryWaitTime = 3;   // seconds between two attempts
};

// The last attempt's result (0 success). `retryText` is the line's head, for example
// "中央競馬　速報データ取得のリトライ "; the line goes to `addLog` with the time.
int FetchWithRetries(const AutoHandleFetchRetry& retry, const std::string& retryText,
                     const std::function<int()>& attempt, const std::function<void(const std::string&)>& addLog);
