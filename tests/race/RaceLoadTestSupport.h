#pragma once
// A program folder with its four databases for the race loaders' tests: rows written straight
// into the tables for hand-made races, and generated data sets brought in through the import's
// record stores as the import window feeds them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "import/ClassTablesJV.h"
#include "import/ClassTablesNV.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "race/ClassRace.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestInstallation.h"
#include "tools/Generator.h"

namespace race_test {

namespace fs = std::filesystem;
using Row = std::map<std::string, platform::DbValue>;

inline platform::Date Ymd(int y, unsigned m, unsigned d) {
  return platform::Date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

// Every stored file of a data-link root (<root>/stored/<data kind>/<file>) through `store`,
// in the order of their names' time stamps, one transaction per file; `only` (when given)
// keeps the folder of that data kind, `except` passes it over.
inline std::vector<std::string> ImportStored(TTablesCommon& store, const fs::path& root, const std::string& only = {},
                                             const std::string& except = {}) {
  std::vector<fs::path> files;
  for (const auto& kind : fs::directory_iterator(root / "stored")) {
    const std::string name = kind.path().filename().string();
    if ((!only.empty() && name != only) || name == except) continue;
    for (const auto& file : fs::directory_iterator(kind.path())) files.push_back(file.path());
  }
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().string().substr(0, 14) + a.string() < b.filename().string().substr(0, 14) + b.string();
  });
  std::vector<std::string> failures;
  for (const fs::path& path : files) {
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes) || bytes.size() < 2) continue;
    const std::string kind = bytes.substr(0, 2);
    const int opened = store.OpenTables(kind);
    if (opened == kTablesNotHandled) continue;
    if (opened != kTablesOk) {
      failures.push_back(path.string() + ": OpenTables " + std::to_string(opened));
      continue;
    }
    for (std::size_t start = 0; start < bytes.size();) {
      std::size_t end = bytes.find("\r\n", start);
      end = end == std::string::npos ? bytes.size() : end + 2;
      const int status = store.ReflectRecord(std::string_view(bytes).substr(start, end - start));
      start = end;
      if (status == kTablesNotHandled) break;
      if (status != kTablesOk && status != kTablesStoredNewer) failures.push_back(path.string() + ": " + std::to_string(status));
    }
    if (store.CloseTables(kind, true) != kTablesOk) failures.push_back(path.string() + ": CloseTables");
  }
  return failures;
}

// A generated central root whole: the breeding data first, so that the horses find their sire
// lines when they are stored, then the rest. The failures of both passes.
inline std::vector<std::string> ImportCentralRoot(const fs::path& root) {
  std::vector<std::string> failures;
  {
    TJVTables breeding;
    failures = ImportStored(breeding, root, "BLDN");
  }
  TJVTables store;
  store.SetKeitoInfo();
  for (std::string& f : ImportStored(store, root, {}, "BLDN")) failures.push_back(std::move(f));
  return failures;
}

// A small central set of one meeting a day without odds or variations, generated into `links`
// with its index day files in `indexData`, and imported whole. Answers the set's manifest; a
// failed import fails the calling test.
inline gen::Manifest GenerateAndImportCentral(const fs::path& links, const fs::path& indexData, std::uint64_t seed,
                                              int days) {
  gen::GeneratorOptions o;
  o.root = links;
  o.seed = seed;
  o.days = days;
  o.centralCourses = 1;
  o.local = false;
  o.oddsDays = 0;
  o.variations = false;
  o.indexDataDir = indexData;
  gen::Manifest m = gen::Generator(o).Run();
  const std::vector<std::string> failures = ImportCentralRoot(gen::Generator::CentralRoot(links));
  EXPECT_TRUE(failures.empty()) << failures.front();
  return m;
}

class RaceDbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 10, 0, 0));
    MakeTestInstallation(tmp_.path(), config_, log_, dm_);
    race_ = std::make_unique<TRace>(0, 2);
  }
  void TearDown() override {
    race_.reset();
    dm_.reset();
    dmdKV = nullptr;
    ErrorLog = nullptr;
    Config = nullptr;
    platform::Clock::ReleaseForTest();
  }

  // The day's log as text; the log is closed for it.
  std::string LogText() {
    const fs::path path = log_->GetLogFileName();
    ErrorLog = nullptr;
    log_.reset();
    std::string bytes;
    platform::ReadWholeFile(path, bytes);
    return platform::SjisToUtf8(bytes);
  }

  // A row of `table` with the given columns; the others keep their defaults.
  static void Insert(TKVTable& table, const Row& row) {
    table.Open();
    table.Append();
    for (const auto& [column, value] : row) table.SetValue(column, value);
    table.Post();
    table.Close();
  }
  // A race on 1 June 2024 at `course`, race `number`, with `entries` entries; `extra` adds or
  // replaces columns.
  void AddRace(const std::string& course, int number, int entries, const Row& extra = {}) {
    Row row{{"データ区分", "7"},        {"開催年月日", Ymd(2024, 6, 1)}, {"競馬場コード", course},
            {"レース番号", number},     {"競走名本題", "テスト特別"},   {"距離", 1600},
            {"トラックコード", 11},     {"登録頭数", entries},          {"出走頭数", entries},
            {"発走時刻", "1540"},       {"芝馬場状態コード", "1"},       {"ダート馬場状態コード", "0"}};
    for (const auto& [k, v] : extra) row[k] = v;
    Insert(dm_->tblRA, row);
  }
  // Runner `umaban` of that race.
  void AddRunner(const std::string& course, int number, int umaban, const Row& extra = {}) {
    Row row{{"データ区分", "7"},
            {"開催年月日", Ymd(2024, 6, 1)},
            {"競馬場コード", course},
            {"レース番号", number},
            {"枠番", (umaban + 1) / 2 > 8 ? 8 : (umaban + 1) / 2},
            {"馬番", umaban},
            {"血統登録番号", 2020100000 + umaban},
            {"馬名", "テストホース" + std::to_string(umaban)},
            {"確定着順", umaban},
            {"単勝人気順", umaban},
            {"馬体重", "480"},
            {"増減符号", "+"},
            {"増減差", "4"}};
    for (const auto& [k, v] : extra) row[k] = v;
    Insert(dm_->tblSE, row);
  }
  void Key(const std::string& course, int number, platform::Date date = Ymd(2024, 6, 1)) {
    race_->SetRace(course, static_cast<std::uint8_t>(number), date);
  }

  platform::ScopedScriptedDialogs dialogs_;
  TempDir tmp_{"fenlow-race-load"};
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TErrorLog> log_;
  std::unique_ptr<TdmdKV> dm_;
  std::unique_ptr<TRace> race_;
};

}  // namespace race_test
