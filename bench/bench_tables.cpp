// The central record store on runner records, the bulk of a year's import (about 48,000 SE
// records): each record is cut into its fields, searched on the primary key, its horse entered
// into UM対象, and the row appended or replaced, committing every 500 records as the import
// window does. Reported as records per second, for new rows and for replacing stored ones.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/UnitDBUtility.h"
#include "import/ClassTablesJV.h"
#include "platform/CodePage.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 2000;
constexpr int kCommitEvery = 500;

std::string Digits(long long value, std::size_t width) {
  std::string text = std::to_string(value);
  return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
}

// A runner record of a plausible shape: ten courses of twelve races of sixteen runners.
std::string Runner(const std::string& date, char kubun, int n) {
  std::string r(555, ' ');
  auto put = [&r](std::size_t first, const std::string& bytes) { r.replace(first - 1, bytes.size(), bytes); };
  put(1, std::string("SE") + kubun + "20240601" + date + Digits(n / 192 % 10 + 1, 2) + "0102" +
             Digits(n / 16 % 12 + 1, 2));
  put(28, std::to_string(n % 8 + 1) + Digits(n % 16 + 1, 2) + Digits(2019100000 + n, 10));
  put(41, platform::Utf8ToSjis("テストノウマ" + std::to_string(n % 100)));
  put(80, "1");
  put(91, platform::Utf8ToSjis("山田"));
  put(289, "570");
  put(297, "01234");
  put(307, platform::Utf8ToSjis("武豊"));
  put(325, "480+ 12");
  put(333, "0101");
  put(339, "1345");
  r[553] = '\r';
  r[554] = '\n';
  return r;
}

class Store {
 public:
  Store() {
    std::string pattern = (fs::temp_directory_path() / "fenlow-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    folder_ = pattern;
    config_ = std::make_unique<TConfig>(folder_, folder_ / "user");
    Config = config_.get();
    dm_ = std::make_unique<TdmdKV>();
    dmdKV = dm_.get();
    CreateDatabaseFile(Config->DatabaseDir + Config->RaceDbFile, DatabaseKind::Race);
    CreateDatabaseFile(Config->DatabaseDir + Config->HorseDbFile, DatabaseKind::Horse);
    dm_->conRace.Open(Config->DatabaseDir + Config->RaceDbFile);
    dm_->conHorse.Open(Config->DatabaseDir + Config->HorseDbFile);
    store_ = std::make_unique<TJVTables>();
  }
  ~Store() {
    store_.reset();
    dmdKV = nullptr;
    dm_.reset();
    Config = nullptr;
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // One file of records, committed every kCommitEvery records.
  void Import(const std::vector<std::string>& records) {
    if (store_->OpenTables("SE") != 0) throw std::runtime_error("OpenTables failed");
    int sinceCommit = 0;
    for (const std::string& record : records) {
      if (store_->ReflectRecord(record) != 0) throw std::runtime_error("a record failed");
      if (++sinceCommit == kCommitEvery) {
        store_->CloseTables("SE", true);
        store_->OpenTables("SE");
        sinceCommit = 0;
      }
    }
    store_->CloseTables("SE", true);
  }

 private:
  fs::path folder_;
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TdmdKV> dm_;
  std::unique_ptr<TJVTables> store_;
};

void BM_RunnersAppended(benchmark::State& state) {
  Store store;
  int day = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new race date per turn, so that every record appends a row.
    const std::string date = "2023" + Digits(day / 28 % 12 + 1, 2) + Digits(day % 28 + 1, 2);
    ++day;
    std::vector<std::string> records;
    records.reserve(kRecords);
    for (int n = 0; n < kRecords; ++n) records.push_back(Runner(date, '7', n));
    state.ResumeTiming();
    store.Import(records);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RunnersAppended)->Unit(benchmark::kMillisecond);

void BM_RunnersReplaced(benchmark::State& state) {
  Store store;
  std::vector<std::string> records;
  for (int n = 0; n < kRecords; ++n) records.push_back(Runner("20240601", '7', n));
  store.Import(records);
  for (auto _ : state) store.Import(records);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RunnersReplaced)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
