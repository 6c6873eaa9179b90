// The import's heaviest database work: appending runner rows to a table shaped like
// 馬毎レース情報 (60 columns, a four-column key and a second index), committing every 500 rows.
// The same rows go in once through the keyed cursor (Append, set every field by name, Post)
// and once through hand-written sqlite3 calls with one prepared INSERT, on connections with
// the same settings, so that the cost of the layer shows as the ratio of the two rates.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Database.h"
#include "platform/DatabaseTable.h"

namespace {

using namespace std::chrono;

enum class Kind { Integer, Real, Text, Date };

struct ColumnDef {
  const char* name;
  Kind kind;
};

// The runner table's columns, key columns among them.
const std::vector<ColumnDef>& Columns() {
  // The order here is the order everywhere: a Row holds its values by the same index, and the
  // hand-written INSERT binds column c as parameter c + 1. The list is built once, on the first
  // call.
  static const std::vector<ColumnDef> columns = {
      {"データ区分", Kind::Text}, {"データ作成年月日", Kind::Date}, {"開催年月日", Kind::Date},
      {"競馬場コード", Kind::Text}, {"開催回", Kind::Integer}, {"開催日目", Kind::Integer},
      {"レース番号", Kind::Integer}, {"枠番", Kind::Integer}, {"馬番", Kind::Integer},
      {"血統登録番号", Kind::Integer}, {"馬名", Kind::Text}, {"馬記号コード", Kind::Integer},
      {"性別コード", Kind::Integer}, {"品種コード", Kind::Text}, {"毛色コード", Kind::Integer},
      {"馬齢", Kind::Integer}, {"東西所属コード", Kind::Integer}, {"調教師コード", Kind::Integer},
      {"調教師名略称", Kind::Text}, {"馬主コード", Kind::Integer}, {"馬主名法人格無", Kind::Text},
      {"服色標示", Kind::Text}, {"負担重量", Kind::Real}, {"変更前負担重量", Kind::Real},
      {"ブリンカー使用区分", Kind::Integer}, {"騎手コード", Kind::Integer}, {"変更前騎手コード", Kind::Integer},
      {"騎手名略称", Kind::Text}, {"変更前騎手名略称", Kind::Text}, {"騎手見習コード", Kind::Integer},
      {"馬体重", Kind::Text}, {"増減符号", Kind::Text}, {"増減差", Kind::Text},
      {"異常区分コード", Kind::Integer}, {"入線順位", Kind::Integer}, {"確定着順", Kind::Integer},
      {"同着区分", Kind::Integer}, {"走破タイム", Kind::Integer}, {"着差コード", Kind::Text},
      {"＋着差コード", Kind::Text}, {"＋＋着差コード", Kind::Text}, {"コーナーでの順位1", Kind::Integer},
      {"コーナーでの順位2", Kind::Integer}, {"コーナーでの順位3", Kind::Integer},
      {"コーナーでの順位4", Kind::Integer}, {"単勝オッズ", Kind::Integer}, {"単勝人気順", Kind::Integer},
      {"獲得本賞金", Kind::Integer}, {"獲得付加賞金", Kind::Integer}, {"後４ハロンタイム", Kind::Integer},
      {"後３ハロンタイム", Kind::Integer}, {"1着馬血統登録番号1", Kind::Integer}, {"1着馬馬名1", Kind::Text},
      {"1着馬血統登録番号2", Kind::Integer}, {"1着馬馬名2", Kind::Text}, {"タイム差", Kind::Integer},
      {"今回レース脚質判定", Kind::Integer}, {"マイニング予想走破タイム", Kind::Integer},
      {"予備1", Kind::Text}, {"予備2", Kind::Text},
  };
  return columns;
}

// SQLite gives a column declared DATE numeric affinity, but text such as 2000-01-02 is no
// well-formed number, so it stays stored as text.
const char* SqlType(Kind kind) {
  switch (kind) {
    case Kind::Integer:
      return "INTEGER";
    case Kind::Real:
      return "REAL";
    case Kind::Text:
      return "TEXT";
    case Kind::Date:
      return "DATE";
  }
  return "";
}

std::string CreateSql() {
  std::string sql = "CREATE TABLE \"馬毎レース情報\" (";
  // Each column ends with a comma, the last one too, because the PRIMARY KEY clause always
  // follows.
  for (const ColumnDef& c : Columns()) sql += platform::QuoteIdentifier(c.name) + " " + SqlType(c.kind) + ", ";
  sql += "PRIMARY KEY (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"馬番\"));";
  // A second statement in the same string, so whatever runs this SQL must accept several
  // statements at once, as sqlite3_exec does.
  sql += "CREATE INDEX \"SeisekiKey\" ON \"馬毎レース情報\" (\"血統登録番号\", \"開催年月日\" DESC)";
  return sql;
}

// One runner's values, by column; each column uses the member its kind names.
struct Value {
  std::int64_t integer = 0;
  double real = 0;
  std::string text;
  platform::Date date;
};
using Row = std::vector<Value>;

// Builds the rows from a fixed seed, so every run inserts identical data. Values are drawn first
// by column kind, then the columns that need a particular shape are overwritten by name.
std::vector<Row> MakeRows(int count) {
  static const char* const kNames[] = {"サクラバクシンオー", "トウカイテイオー", "ナリタブライアン", "メジロマックイーン",
                                       "エアグルーヴ", "ダイワスカーレット", "ウオッカ", "キタサンブラック"};
  std::uint64_t seed = 20240107;
  const auto next = [&seed](std::uint64_t range) {
    // The multiplication wraps modulo 2^64, which is well defined for unsigned integers. The low
    // bits of such a generator repeat quickly, so only the top 31 are used; they also fit a signed
    // 64-bit result without turning negative.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::int64_t>((seed >> 33) % range);
  };
  std::vector<Row> rows;
  rows.reserve(static_cast<std::size_t>(count));
  const auto& columns = Columns();
  for (int r = 0; r < count; ++r) {
    // Sixteen runners make a race, twelve races a course and three courses a day, so the four key
    // columns together never repeat. Row 1000 is race index 62: day 62 / 36 = 1, or 2 January
    // 2000, course 1 + 5 % 3 = "03", race 62 % 12 + 1 = 3, horse 1000 % 16 + 1 = 9.
    const int raceIndex = r / 16;
    const platform::Date day{local_days{year{2000} / 1 / 1} + days{raceIndex / 36}};
    Row row(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string name = columns[c].name;
      Value& v = row[c];
      switch (columns[c].kind) {
        case Kind::Integer:
          v.integer = next(100000);
          break;
        case Kind::Real:
          // Gives 48.0 to 62.9 in steps of 0.1.
          v.real = 48.0 + static_cast<double>(next(150)) / 10.0;
          break;
        case Kind::Text:
          // Each character of these names takes three bytes in UTF-8, so a cut at a multiple of
          // three never splits one. The draw asks for 2 to 8 characters; a name shorter than that
          // is kept whole.
          v.text = std::string(kNames[next(8)]).substr(0, 3 * (2 + next(7)));
          break;
        case Kind::Date:
          v.date = day;
          break;
      }
      if (name == "競馬場コード") {
        char code[3];
        // The result is 01, 02 or 03, which with its terminator exactly fills the buffer.
        std::snprintf(code, sizeof code, "%02d", 1 + (raceIndex / 12) % 3);
        v.text = code;
      } else if (name == "レース番号") {
        v.integer = raceIndex % 12 + 1;
      } else if (name == "馬番") {
        v.integer = r % 16 + 1;
      } else if (name == "血統登録番号") {
        // Only 8000 different numbers are possible, so in a large set the second index has to hold
        // many rows under the same number.
        v.integer = 2015100000 + next(8000);
      } else if (name == "獲得本賞金") {
        v.integer = 3'000'000'000LL + next(1'000'000);  // money above 2^31
      } else if (name == "データ区分") {
        v.text = "7";
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

constexpr int kCommitEvery = 500;

class TempFile {
 public:
  // Only a name is made here; the database open creates the file. The process id keeps parallel
  // runs apart and the counter keeps the files of one run apart.
  TempFile() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("fenlow-bench-db-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".mdb");
  }
  ~TempFile() {
    // In WAL mode SQLite keeps two side files next to the database. Removing a file that does not
    // exist is no error, so it does not matter whether they are still there.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path_.string() + suffix);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The layer: one cursor on the table with its key, rows appended and posted field by field.
double InsertThroughLayer(const std::vector<Row>& rows) {
  // Declared first so that it is destroyed last: the table and the database go before their file
  // is deleted.
  TempFile file;
  platform::Database db;
  db.Open(file.path(), platform::DbOpenMode::CreateIfMissing);
  db.Execute(CreateSql());
  platform::DbTable table;
  table.Open(db, "馬毎レース情報", platform::DbIndex::PrimaryKey());
  const auto& columns = Columns();

  // The clock starts once the file, the table and the cursor are ready, and stops after the last
  // commit, before anything is closed.
  const auto start = steady_clock::now();
  db.BeginTrans();
  int inTransaction = 0;
  for (const Row& row : rows) {
    table.Append();
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const Value& v = row[c];
      switch (columns[c].kind) {
        case Kind::Integer:
          table.Set(columns[c].name, v.integer);
          break;
        case Kind::Real:
          table.Set(columns[c].name, v.real);
          break;
        case Kind::Text:
          table.Set(columns[c].name, v.text);
          break;
        case Kind::Date:
          table.Set(columns[c].name, v.date);
          break;
      }
    }
    table.Post();
    if (++inTransaction == kCommitEvery) {
      db.CommitTrans();
      db.BeginTrans();
      inTransaction = 0;
    }
  }
  // Commits the remainder. When the row count is a multiple of 500, as 48000 is, this transaction
  // is empty but still has to be ended.
  db.CommitTrans();
  return duration<double>(steady_clock::now() - start).count();
}

// Accepts the success codes of both kinds of call: OK from open, exec and prepare, ROW or DONE
// from a step.
void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}

// Hand-written: one prepared INSERT of every column, bound by number, on a connection set up
// as the layer sets up its own.
double InsertThroughSqlite(const std::vector<Row>& rows) {
  TempFile file;
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(file.path().c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
        db);
  // With WAL, NORMAL syncs at checkpoints instead of at every commit, so this setting weighs
  // heavily on the rate and must match the layer's for a fair ratio.
  Check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF",
                     nullptr, nullptr, nullptr),
        db);
  Check(sqlite3_exec(db, CreateSql().c_str(), nullptr, nullptr, nullptr), db);
  const auto& columns = Columns();
  std::string names, marks;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    names += (c == 0 ? "" : ", ") + platform::QuoteIdentifier(columns[c].name);
    marks += c == 0 ? "?" : ", ?";
  }
  const std::string sql = "INSERT INTO \"馬毎レース情報\" (" + names + ") VALUES (" + marks + ")";
  sqlite3_stmt *insert = nullptr, *begin = nullptr, *commit = nullptr;
  Check(sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr), db);
  Check(sqlite3_prepare_v3(db, "BEGIN IMMEDIATE", -1, SQLITE_PREPARE_PERSISTENT, &begin, nullptr), db);
  Check(sqlite3_prepare_v3(db, "COMMIT", -1, SQLITE_PREPARE_PERSISTENT, &commit, nullptr), db);
  const auto run = [db](sqlite3_stmt* s) {
    Check(sqlite3_step(s), db);
    // A statement must be reset before it can be bound or run again. Reset keeps the old bindings,
    // which does no harm because every column is bound anew for each row.
    sqlite3_reset(s);
  };

  const auto start = steady_clock::now();
  run(begin);
  int inTransaction = 0;
  char date[16];
  for (const Row& row : rows) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const Value& v = row[c];
      const int p = static_cast<int>(c) + 1;
      switch (columns[c].kind) {
        case Kind::Integer:
          sqlite3_bind_int64(insert, p, v.integer);
          break;
        case Kind::Real:
          sqlite3_bind_double(insert, p, v.real);
          break;
        case Kind::Text:
          // SQLite keeps only the pointer here; the text belongs to the rows, which stay unchanged
          // until the statement has run.
          sqlite3_bind_text(insert, p, v.text.data(), static_cast<int>(v.text.size()), SQLITE_STATIC);
          break;
        case Kind::Date:
          std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(v.date.year()),
                        static_cast<unsigned>(v.date.month()), static_cast<unsigned>(v.date.day()));
          // SQLite must take its own copy, because the next date column writes into the same
          // buffer before the INSERT runs.
          sqlite3_bind_text(insert, p, date, -1, SQLITE_TRANSIENT);
          break;
      }
    }
    run(insert);
    if (++inTransaction == kCommitEvery) {
      run(commit);
      run(begin);
      inTransaction = 0;
    }
  }
  run(commit);
  // Read before the cleanup, so that finalizing and closing, which may checkpoint the WAL, are not
  // counted.
  const double seconds = duration<double>(steady_clock::now() - start).count();
  sqlite3_finalize(insert);
  sqlite3_finalize(begin);
  sqlite3_finalize(commit);
  // The statements have to be finalized first, or sqlite3_close refuses with SQLITE_BUSY.
  sqlite3_close(db);
  return seconds;
}

// Keeps one set of rows, so benchmarks asking for the same count share it and generation stays
// outside their timing. Another count replaces the contents behind any reference returned earlier.
const std::vector<Row>& RowsFor(int count) {
  static std::vector<Row> rows;
  if (static_cast<int>(rows.size()) != count) rows = MakeRows(count);
  return rows;
}

void BM_AppendRunners_Layer(benchmark::State& state) {
  const auto& rows = RowsFor(static_cast<int>(state.range(0)));
  // Only the seconds returned by the insert function count as the iteration's time, which leaves
  // out the setup of each fresh database.
  for (auto _ : state) state.SetIterationTime(InsertThroughLayer(rows));
  // The counter holds the rows of one iteration; the library multiplies by the iterations and
  // divides by the time. 48000 rows in 0.5 s show as 96000 per second.
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AppendRunners_Layer)->Arg(48000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AppendRunners_Sqlite(benchmark::State& state) {
  const auto& rows = RowsFor(static_cast<int>(state.range(0)));
  for (auto _ : state) state.SetIterationTime(InsertThroughSqlite(rows));
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AppendRunners_Sqlite)->Arg(48000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both, alternating, so that the ratio compares runs made under the same machine load. The
// layer is expected to reach at least 0.8 of the hand-written rate.
void BM_AppendRunners_LayerVsSqlite(benchmark::State& state) {
  const auto& rows = RowsFor(static_cast<int>(state.range(0)));
  double layer = 0, raw = 0, elapsed = 0;
  bool layerFirst = true;
  for (auto _ : state) {
    if (layerFirst) {
      layer += InsertThroughLayer(rows);
      raw += InsertThroughSqlite(rows);
    } else {
      raw += InsertThroughSqlite(rows);
      layer += InsertThroughLayer(rows);
    }
    layerFirst = !layerFirst;
    // Both sums run over all iterations, so the previous total is subtracted: from 1.0 s to 2.1 s,
    // this iteration took 1.1 s.
    state.SetIterationTime(layer + raw - elapsed);
    elapsed = layer + raw;
  }
  const double n = static_cast<double>(rows.size()) * static_cast<double>(state.iterations());
  state.counters["layer_rows_per_s"] = n / layer;
  state.counters["sqlite_rows_per_s"] = n / raw;
  // The row count cancels out, so the ratio of the rates is the inverse ratio of the times: 4 s
  // raw against 5 s for the layer gives 0.8.
  state.counters["layer_to_sqlite"] = raw / layer;
}
// An even number of iterations lets each side go first equally often, four times here.
BENCHMARK(BM_AppendRunners_LayerVsSqlite)->Arg(48000)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
