#pragma once
// What the statistics benchmarks share: a progress nobody watches, and a program folder with
// its databases in a temporary folder.

#include <chrono>
#include <memory>
#include <string>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "statistics/ClassShukeiAll.h"
#include "statistics/ClassShukeiProgress.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestInstallation.h"

using QuietProgress = TShukeiSilentProgress;

// The central aggregation of a method over every race of a set, with the sire lines, by going.
inline TShukeiCondition WholeSetCondition(int method) {
  TShukeiCondition c;
  c.Method = method;
  c.Keito = true;
  c.BabaBetsu = true;
  c.From = platform::Date{std::chrono::year{1990}, std::chrono::January, std::chrono::day{1}};
  c.To = platform::Date{std::chrono::year{2030}, std::chrono::January, std::chrono::day{1}};
  return c;
}

struct BenchInstallation {
  explicit BenchInstallation(const char* name) : dir(name) { MakeTestInstallation(dir.path(), config, log, dm); }
  TempDir dir;
  std::unique_ptr<TConfig> config;
  std::unique_ptr<TErrorLog> log;
  std::unique_ptr<TdmdKV> dm;
  int years = 0;
};
