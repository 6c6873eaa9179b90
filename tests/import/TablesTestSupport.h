#pragma once
// What the tests of the two record stores share: record lines built field by field, a fixture
// with the four databases in a temporary program folder and the globals the stores use, the
// reflect matrices of the kinds whose rules both stores share, and generated sets with their
// records and dumps of the databases they fill.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/UnitDBUtility.h"
#include "import/ClassTablesCommon.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestInstallation.h"
#include "tools/Generator.h"

namespace tables_test {

namespace fs = std::filesystem;

// A record line of one kind: blanks, the kind in characters 1-2, CR LF at the end. Fields are
// written at their 1-based byte positions, texts given in UTF-8 and stored as Shift-JIS.
class RecordLine {
 public:
  RecordLine(std::string_view kind, std::size_t length) : text_(length, ' ') {
    text_.replace(0, 2, kind);
    text_[length - 2] = '\r';
    text_[length - 1] = '\n';
  }
  RecordLine& Put(std::size_t first, std::string_view utf8) {
    const std::string sjis = platform::Utf8ToSjis(utf8);
    EXPECT_LE(first - 1 + sjis.size(), text_.size() - 2) << "field at " << first << " runs past the record";
    text_.replace(first - 1, sjis.size(), sjis);
    return *this;
  }
  // A number right-aligned in `width` characters with leading zeros.
  RecordLine& PutNumber(std::size_t first, std::size_t width, std::int64_t value) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return Put(first, digits);
  }
  RecordLine& Kubun(char kubun) {
    text_[2] = kubun;
    return *this;
  }
  RecordLine& Made(std::string_view yyyymmdd) { return Put(4, yyyymmdd); }
  const std::string& text() const { return text_; }
  operator const std::string&() const { return text_; }
  operator std::string_view() const { return text_; }

 private:
  std::string text_;
};

// A temporary program folder with the four databases, the settings, the log and the data
// module, set as the globals the stores use. Today is 15 June 2024.
class TablesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 15, 12));
    MakeTestInstallation(tmp_.path(), config_, log_, dm_);
  }
  void TearDown() override {
    dmdKV = nullptr;
    ErrorLog = nullptr;
    Config = nullptr;
    platform::Clock::ReleaseForTest();
  }

  fs::path Db(const std::string& name) const { return fs::path(Config->DatabaseDir + name); }

  // The day's log as written when the log is freed; no later entry is kept.
  std::string LogText() {
    if (!log_) return logText_;
    const fs::path path = log_->GetLogFileName();
    ErrorLog = nullptr;
    log_.reset();
    std::string bytes;
    if (platform::ReadWholeFile(path, bytes)) logText_ = platform::SjisToUtf8(bytes);
    return logText_;
  }

  // The first column of the first row, nullopt when there is no row.
  static std::optional<platform::DbValue> Value(platform::Database& db, const std::string& sql,
                                                std::initializer_list<platform::DbValue> params = {}) {
    platform::DbStatement statement = db.Prepare(sql);
    int i = 1;
    for (const platform::DbValue& p : params) statement.Bind(i++, p);
    if (!statement.Step()) return std::nullopt;
    return statement.GetValue(0);
  }
  static std::int64_t Count(platform::Database& db, const std::string& table) {
    return Value(db, "SELECT count(*) FROM \"" + table + "\"")->AsInt64();
  }

  platform::ScopedScriptedDialogs dialogs_;
  TempDir tmp_;
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TErrorLog> log_;
  std::string logText_;
  std::unique_ptr<TdmdKV> dm_;
};

// ---- Records of the kinds both stores write ------------------------------------------------

inline std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Race 1 June 2024, course `course`, race `race`; the title carries `marker`.
inline RecordLine RARecord(char kubun, std::string_view made, int race, std::string_view marker,
                           std::string_view course = "05") {
  RecordLine r("RA", kRecordLengthRA);
  r.Kubun(kubun).Made(made).Put(12, "20240601").Put(20, course).Put(22, "0302").Put(26, Two(race)).Put(33, marker);
  return r;
}

// Runner `umaban` of race 1 on 1 June 2024; the horse name carries `marker`.
inline RecordLine SERecord(char kubun, std::string_view made, int umaban, std::string_view marker,
                           std::int64_t kettoNo = 2019100001, std::string_view course = "05") {
  RecordLine r("SE", kRecordLengthSE);
  r.Kubun(kubun).Made(made).Put(12, "20240601").Put(20, course).Put(22, "0302").Put(26, "01");
  r.Put(28, "1").Put(29, Two(umaban)).PutNumber(31, 10, kettoNo).Put(41, marker);
  return r;
}

// Payouts of race `race` on 1 June 2024; 単勝 pays `win` yen.
inline RecordLine HRRecord(char kubun, std::string_view made, int race, std::int64_t win,
                           std::string_view course = "05") {
  RecordLine r("HR", kRecordLengthHR);
  r.Kubun(kubun).Made(made).Put(12, "20240601").Put(20, course).Put(22, "0302").Put(26, Two(race)).Put(28, "1816");
  // Every flag and refund character is a strict number.
  r.Put(50, "00000").Put(56, std::string(47, '0'));
  r.Put(103, "07").PutNumber(105, 9, win);
  return r;
}

// Jockey `code`; the name carries `marker`.
inline RecordLine KSRecord(char kubun, std::string_view made, int code, std::string_view marker) {
  RecordLine r("KS", kRecordLengthKS);
  r.Kubun(kubun).Made(made).PutNumber(12, 5, code).Put(42, marker);
  return r;
}

// ---- Reflect matrices ----------------------------------------------------------------------

// One case: the row stored before (by a first record of `storedKubun` made `storedMade`, none
// when storedKubun is 0), the record, and what is expected on each side: the answer and the
// row afterwards (its data kind, 0 for no row, and whether it holds the record's values).
struct RuleCase {
  const char* name;
  char storedKubun;
  const char* storedMade;
  char kubun;
  const char* made;
  struct Outcome {
    int status;
    char rowKubun;  // 0: no row
    bool newValues;
  } central, local;
};

// Makes one record of the kind for the case's slot (its own key), with old or new values.
using CaseRecord = std::function<std::string(char kubun, std::string_view made, int slot, bool newValues)>;
// The stored row of a slot: its データ区分 and the value that tells old from new values.
using CaseRow = std::function<std::optional<std::pair<std::string, std::string>>(int slot)>;

// Runs every case in its own slot inside one OpenTables/CloseTables of `kind`.
inline void RunMatrix(TTablesCommon& store, TablesSide side, std::string_view kind,
                      const std::vector<RuleCase>& cases, const CaseRecord& record, const CaseRow& row,
                      const std::string& oldValue, const std::string& newValue) {
  ASSERT_EQ(store.OpenTables(kind), 0);
  int slot = 0;
  for (const RuleCase& c : cases) {
    ++slot;
    SCOPED_TRACE(c.name);
    if (c.storedKubun != 0) {
      ASSERT_EQ(store.ReflectRecord(record(c.storedKubun, c.storedMade, slot, false)), 0);
    }
    const RuleCase::Outcome& want = side == TablesSide::Central ? c.central : c.local;
    EXPECT_EQ(store.ReflectRecord(record(c.kubun, c.made, slot, true)), want.status);
    const auto stored = row(slot);
    if (want.rowKubun == 0) {
      EXPECT_FALSE(stored.has_value());
    } else {
      EXPECT_TRUE(stored.has_value());
      if (stored) {
        EXPECT_EQ(stored->first, std::string(1, want.rowKubun));
        EXPECT_EQ(stored->second, want.newValues ? newValue : oldValue);
      }
    }
  }
  ASSERT_EQ(store.CloseTables(kind, true), 0);
}

// Race details and runners: the same rule, with the local differences.
inline const std::vector<RuleCase>& RaceRuleCases() {
  static const std::vector<RuleCase> cases = {
      // name                          stored    made        rec  made         central            local
      {"new row",                         0, "",        '7', "20240601", {0, '7', true},    {0, '7', true}},
      {"new, kind 9 adds nothing",        0, "",        '9', "20240601", {0, 0, false},     {0, 0, false}},
      {"new, kind 0 adds nothing",        0, "",        '0', "20240601", {0, 0, false},     {0, 0, false}},
      {"new, kind 1 ignored",             0, "",        '1', "20240601", {0, 0, false},     {0, 0, false}},
      {"new, kind B",                     0, "",        'B', "20240601", {0, 0, false},     {0, 'B', true}},
      {"new, kind A",                     0, "",        'A', "20240601", {0, 'A', true},    {0, 'A', true}},
      {"new, blank creation date",        0, "",        '7', "        ", {0, '7', true},    {0, '7', true}},
      {"equal date replaces",           '7', "20240601", '7', "20240601", {0, '7', true},    {0, '7', true}},
      {"older loses",                   '7', "20240602", '7', "20240601", {-907, '7', false}, {-907, '7', false}},
      {"zero date loses",               '7', "20240601", '7', "00000000", {-907, '7', false}, {-907, '7', false}},
      {"kind 9 updates",                '7', "20240601", '9', "20240602", {0, '9', true},    {0, '9', true}},
      {"kind 0 deletes",                '7', "20240601", '0', "20240602", {0, 0, false},     {0, 0, false}},
      {"older kind 0 loses",            '7', "20240602", '0', "20240601", {-907, '7', false}, {-907, '7', false}},
      {"kind 1 over a row ignored",     '7', "20240601", '1', "20240602", {0, '7', false},   {0, '7', false}},
      {"kind B over a row",             '7', "20240601", 'B', "20240602", {0, '7', false},   {0, 'B', true}},
      {"A over 7",                      '7', "20240601", 'A', "20240601", {-907, '7', false}, {0, 'A', true}},
      {"A over A",                      'A', "20240601", 'A', "20240602", {0, 'A', true},    {0, 'A', true}},
      {"older 7 over A",                'A', "20240602", '7', "20240601", {-907, 'A', false}, {0, '7', true}},
      {"other letter updates",          '7', "20240601", 'C', "20240602", {0, 'C', true},    {0, 'C', true}},
  };
  return cases;
}

// Runners: as race details, except that local racing ignores no data kind at all.
inline std::vector<RuleCase> RunnerRuleCases() {
  std::vector<RuleCase> cases = RaceRuleCases();
  for (RuleCase& c : cases) {
    if (std::string_view(c.name) == "new, kind 1 ignored") c.local = {0, '1', true};
    if (std::string_view(c.name) == "kind 1 over a row ignored") c.local = {0, '1', true};
  }
  return cases;
}

// Payouts: the same on both sides.
inline const std::vector<RuleCase>& PayoutRuleCases() {
  static const std::vector<RuleCase> cases = {
      {"new row",                        0, "",        '1', "20240601", {0, '1', true},      {0, '1', true}},
      {"new, kind 9 adds nothing",       0, "",        '9', "20240601", {0, 0, false},       {0, 0, false}},
      {"new, kind 0 adds nothing",       0, "",        '0', "20240601", {0, 0, false},       {0, 0, false}},
      {"new, letter appended",           0, "",        'A', "20240601", {0, 'A', true},      {0, 'A', true}},
      {"equal date replaces",          '1', "20240601", '2', "20240601", {0, '2', true},      {0, '2', true}},
      {"older loses",                  '1', "20240602", '2', "20240601", {-907, '1', false},  {-907, '1', false}},
      {"kind 9 deletes",               '1', "20240601", '9', "20240602", {0, 0, false},       {0, 0, false}},
      {"kind 0 deletes",               '1', "20240601", '0', "20240602", {0, 0, false},       {0, 0, false}},
      {"older kind 9 loses",           '1', "20240602", '9', "20240601", {-907, '1', false},  {-907, '1', false}},
      {"letter over a row fails",      '1', "20240601", 'A', "20240602", {-900, '1', false},  {-900, '1', false}},
  };
  return cases;
}

// Horses, breeding horses, sire lines (digit required) and jockeys, breeders (any character).
inline std::vector<RuleCase> MasterRuleCases(bool letterFails) {
  const RuleCase::Outcome letter = letterFails ? RuleCase::Outcome{-900, '1', false} : RuleCase::Outcome{0, 'A', true};
  return {
      {"new row",                        0, "",        '1', "20240601", {0, '1', true},     {0, '1', true}},
      {"new, kind 0 adds nothing",       0, "",        '0', "20240601", {0, 0, false},      {0, 0, false}},
      {"new, letter appended",           0, "",        'A', "20240601", {0, 'A', true},     {0, 'A', true}},
      {"equal date replaces",          '1', "20240601", '2', "20240601", {0, '2', true},     {0, '2', true}},
      {"older loses",                  '1', "20240602", '2', "20240601", {-907, '1', false}, {-907, '1', false}},
      {"zero date loses",              '1', "20240601", '2', "00000000", {-907, '1', false}, {-907, '1', false}},
      {"kind 0 deletes",               '1', "20240601", '0', "20240602", {0, 0, false},      {0, 0, false}},
      {"older kind 0 loses",           '1', "20240602", '0', "20240601", {-907, '1', false}, {-907, '1', false}},
      {"letter over a row",            '1', "20240601", 'A', "20240602", letter,             letter},
  };
}

// ---- Matrices of the shared kinds, run by both stores' tests --------------------------------

inline std::optional<std::pair<std::string, std::string>> RowOf(platform::Database& db, const std::string& sql,
                                                                 std::initializer_list<platform::DbValue> key) {
  platform::DbStatement statement = db.Prepare(sql);
  int i = 1;
  for (const platform::DbValue& p : key) statement.Bind(i++, p);
  if (!statement.Step()) return std::nullopt;
  return std::make_pair(statement.GetText(0), statement.GetText(1));
}

inline void RunRaceMatrix(TTablesCommon& store, TablesSide side, TdmdKV& dm, std::string_view course) {
  const std::string c(course);
  RunMatrix(
      store, side, "RA", RaceRuleCases(),
      [c](char kubun, std::string_view made, int slot, bool newValues) {
        return RARecord(kubun, made, slot, newValues ? "新競走" : "旧競走", c).text();
      },
      [&dm, c](int slot) {
        return RowOf(dm.conRace,
                     "SELECT データ区分, 競走名本題 FROM レース詳細 WHERE 開催年月日 = '2024-06-01' AND 競馬場コード = ?1 "
                     "AND レース番号 = ?2",
                     {c, slot});
      },
      "旧競走", "新競走");
}

inline void RunRunnerMatrix(TTablesCommon& store, TablesSide side, TdmdKV& dm, std::string_view course) {
  const std::string c(course);
  RunMatrix(
      store, side, "SE", RunnerRuleCases(),
      [c](char kubun, std::string_view made, int slot, bool newValues) {
        return SERecord(kubun, made, slot, newValues ? "シンウマ" : "キュウウマ", 2019100000 + slot, c).text();
      },
      [&dm, c](int slot) {
        return RowOf(dm.conRace,
                     "SELECT データ区分, 馬名 FROM 馬毎レース情報 WHERE 開催年月日 = '2024-06-01' AND 競馬場コード = ?1 "
                     "AND レース番号 = 1 AND 馬番 = ?2",
                     {c, slot});
      },
      "キュウウマ", "シンウマ");
}

inline void RunPayoutMatrix(TTablesCommon& store, TablesSide side, TdmdKV& dm, std::string_view course) {
  const std::string c(course);
  RunMatrix(
      store, side, "HR", PayoutRuleCases(),
      [c](char kubun, std::string_view made, int slot, bool newValues) {
        return HRRecord(kubun, made, slot, newValues ? 230 : 150, c).text();
      },
      [&dm, c](int slot) {
        return RowOf(dm.conRace,
                     "SELECT データ区分, 単勝払戻払戻金1 FROM 払戻 WHERE 開催年月日 = '2024-06-01' AND 競馬場コード = ?1 "
                     "AND レース番号 = ?2",
                     {c, slot});
      },
      "150", "230");
}

inline void RunJockeyMatrix(TTablesCommon& store, TablesSide side, TdmdKV& dm) {
  RunMatrix(
      store, side, "KS", MasterRuleCases(false),
      [](char kubun, std::string_view made, int slot, bool newValues) {
        return KSRecord(kubun, made, 100 + slot, newValues ? "新騎手" : "旧騎手").text();
      },
      [&dm](int slot) {
        return RowOf(dm.conMaster, "SELECT データ区分, 騎手名 FROM 騎手マスタ WHERE 騎手コード = ?1", {100 + slot});
      },
      "旧騎手", "新騎手");
}

// ---- Generated sets, their records and the databases they fill -----------------------------

// One race day of one central and one local course without stored odds, made in a folder of
// its own; `adjust` sets what a test program wants otherwise.
struct GeneratedSet {
  GeneratedSet(const std::string& prefix, std::uint64_t seed,
               const std::function<void(gen::GeneratorOptions&)>& adjust = {})
      : dir(prefix) {
    gen::GeneratorOptions o;
    o.root = dir.path();
    o.seed = seed;
    o.days = 1;
    o.centralCourses = 1;
    o.localCourses = 1;
    o.oddsDays = 0;
    if (adjust) adjust(o);
    manifest = gen::Generator(o).Run();
  }
  TempDir dir;
  gen::Manifest manifest;
};

// The CR LF lines of a file, each with its CR LF.
inline std::vector<std::string> RecordsOf(const fs::path& path) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) throw std::runtime_error("cannot read " + path.string());
  std::vector<std::string> records;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find("\r\n", start);
    end = end == std::string::npos ? bytes.size() : end + 2;
    records.push_back(bytes.substr(start, end - start));
    start = end;
  }
  return records;
}

inline std::vector<std::string> RecordsOfKind(const fs::path& path, std::string_view kind) {
  std::vector<std::string> out;
  for (const std::string& r : RecordsOf(path)) {
    if (r.compare(0, kind.size(), kind) == 0) out.push_back(r);
  }
  return out;
}

// The manifest's fields of a record, by 1-based byte position.
inline std::string Digits(std::string_view record, std::size_t first, std::size_t width) {
  return std::string(record.substr(first - 1, width));
}
inline std::string Number(std::string_view record, std::size_t first, std::size_t width) {
  return std::to_string(std::stoll(Digits(record, first, width)));
}
// The manifest's key of a record: race (date, course, race number), runner (race-馬番), or the
// master code as a plain number.
inline std::string RaceKey(std::string_view r) { return Digits(r, 12, 8) + Digits(r, 20, 2) + Digits(r, 26, 2); }
inline std::string KeyOf(std::string_view kind, std::string_view r) {
  if (kind == "RA" || kind == "HR") return RaceKey(r);
  if (kind == "SE") return RaceKey(r) + "-" + Number(r, 29, 2);
  if (kind == "KS") return Number(r, 12, 5);
  if (kind == "BR") return Number(r, 12, 8);
  return Number(r, 12, 10);  // UM, NU, HN, BT
}

inline std::int64_t RowCount(platform::Database& db, const std::string& table) {
  platform::DbStatement s = db.Prepare("SELECT count(*) FROM \"" + table + "\"");
  s.Step();
  const std::int64_t n = s.GetInt64(0);
  s.Reset();
  return n;
}

// Every row of every table of the three record databases, in key order, one line a row: two
// imports that end alike give equal dumps.
inline std::string DumpRecordDatabases(TdmdKV& dm) {
  std::string out;
  for (platform::Database* db : {&dm.conHorse, &dm.conRace, &dm.conMaster}) {
    std::vector<std::string> tables;
    platform::DbStatement list = db->Prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (list.Step()) tables.push_back(list.GetText(0));
    for (const std::string& table : tables) {
      const auto& columns = db->Columns(table);
      std::vector<std::string> key;
      for (const auto& c : columns)
        if (c.primaryKeyOrder > 0) key.resize(std::max<std::size_t>(key.size(), c.primaryKeyOrder));
      for (const auto& c : columns)
        if (c.primaryKeyOrder > 0) key[static_cast<std::size_t>(c.primaryKeyOrder - 1)] = "\"" + c.name + "\"";
      std::string order;
      for (const std::string& k : key) order += (order.empty() ? "" : ", ") + k;
      // Tables without a key: every column, so that the order does not depend on the rowid.
      if (order.empty()) {
        for (std::size_t i = 1; i <= columns.size(); ++i) order += (i > 1 ? ", " : "") + std::to_string(i);
      }
      out += "## " + table + "\n";
      platform::DbStatement rows = db->Prepare("SELECT * FROM \"" + table + "\" ORDER BY " + order);
      while (rows.Step()) {
        for (int i = 0; i < rows.ColumnCount(); ++i) {
          out += rows.IsNull(i) ? std::string("<null>") : rows.GetValue(i).AsText();
          out += '\t';
        }
        out += '\n';
      }
    }
  }
  return out;
}

}  // namespace tables_test
