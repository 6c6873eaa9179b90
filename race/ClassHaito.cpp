#include "race/ClassHaito.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/ProcessFormats.h"
#include "platform/Database.h"
#include "race/UnitRaceQuery.h"

namespace {

constexpr const char* kProcessSeek = "払戻クラス - 払戻データ検索";
constexpr const char* kProcessGet = "払戻クラス - 払戻金取得";
constexpr const char* kProcessText = "払戻クラス - 払戻情報本文作成";

// Per bet type: the column families, the characters of one horse or bracket number in the
// combination, how many numbers it holds, the mail label of its first place, the blanks of the
// later places' labels, and the joint of its numbers in the mail.
struct BetColumns {
  const char* kumiban;
  const char* haraimodoshi;
  int width;
  int count;
  const char* label;
  const char* blanks;
  const char* joint;
};
constexpr BetColumns kBets[9] = {
    {},
    {"単勝払戻馬番", "単勝払戻払戻金", 2, 1, "単勝", "    ", ""},
    {"複勝払戻馬番", "複勝払戻払戻金", 2, 1, "複勝", "    ", ""},
    {"枠連払戻組番", "枠連払戻払戻金", 1, 2, "枠連", "    ", "-"},
    {"馬連払戻組番", "馬連払戻払戻金", 2, 2, "馬連", "    ", "-"},
    {"ワイド払戻組番", "ワイド払戻払戻金", 2, 2, "ワイド", "      ", "-"},
    {"馬単払戻組番", "馬単払戻払戻金", 2, 2, "馬単", "    ", ">"},
    {"3連複払戻組番", "3連複払戻払戻金", 2, 3, "３連複", "      ", "-"},
    {"3連単払戻組番", "3連単払戻払戻金", 2, 3, "３連単", "      ", ">"},
};

// The refund marks per bet type (a full-width blank follows "フラグ" in their names) and the
// horses the row can mark refunded.
constexpr const char* kHenkanFlags[8] = {"単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "3連複", "3連単"};
constexpr int kHenkanUmaban = 28;

bool IsBakenShubetsu(std::uint8_t b) { return b >= 1 && b <= 8; }

// The 出走頭数 and the combination and payout of every place of bet types 1 .. lastType.
std::string PayoutColumns(int lastType) {
  std::string sql = "\"出走頭数\"";
  for (int b = 1; b <= lastType; ++b) {
    for (int n = 1; n <= kHaitoPlaces[b]; ++n) {
      sql += ", \"" + std::string(kBets[b].kumiban) + std::to_string(n) + "\", \"" + kBets[b].haraimodoshi +
             std::to_string(n) + "\"";
    }
  }
  return sql;
}

// The payouts of bet types 1 .. lastType; the refunds only with all eight types.
std::string BuildSelect(int lastType) {
  std::string sql = "SELECT " + PayoutColumns(lastType);
  if (lastType == 8) {
    // The refunds follow the payouts.
    sql += ", \"登録頭数\"";
    for (const char* bet : kHenkanFlags) sql += ", \"返還フラグ　" + std::string(bet) + "\"";
    for (int n = 1; n <= kHenkanUmaban; ++n) sql += ", \"返還馬番情報" + std::to_string(n) + "\"";
    for (int n = 1; n <= 8; ++n) sql += ", \"返還枠番情報" + std::to_string(n) + "\"";
    for (int n = 1; n <= 8; ++n) sql += ", \"返還同枠情報" + std::to_string(n) + "\"";
  }
  return sql + " FROM \"払戻\" WHERE \"開催年月日\" = ? AND \"競馬場コード\" = ? AND \"レース番号\" = ?";
}

// The 単勝 and 複勝 columns of every race of a period, each led by its key.
std::string BuildYearSelect() {
  return "SELECT \"開催年月日\", \"競馬場コード\", \"レース番号\", " + PayoutColumns(2) + " FROM \"払戻\" WHERE \"開催年月日\" BETWEEN ? AND ?";
}

// The key of a race in the years read, ordered by the two bytes of its course, its day (counted
// from before the year 0) and its number.
std::uint64_t YearKey(std::int64_t days, const char* course, std::int64_t raceNo) {
  constexpr std::int64_t kDaysBeforeYear0 = 1'000'000;
  return (static_cast<std::uint64_t>(static_cast<unsigned char>(course[0])) << 56) |
         (static_cast<std::uint64_t>(static_cast<unsigned char>(course[1])) << 48) |
         (static_cast<std::uint64_t>(days + kDaysBeforeYear0) << 8) | static_cast<std::uint64_t>(raceNo);
}

// The day of a stored date exactly as a bound date is written ("yyyy-mm-dd"); nullopt else.
std::optional<std::int64_t> StoredDay(const char* text, int size) {
  if (size != 10) return std::nullopt;
  const std::optional<platform::Date> date = platform::ParseDbDate({text, static_cast<std::size_t>(size)});
  if (!date) return std::nullopt;
  return std::chrono::sys_days(*date).time_since_epoch().count();
}

const std::string& SelectSql(int lastType) {
  static const std::string all = BuildSelect(8);
  static const std::string winAndPlace = BuildSelect(2);
  return lastType == 8 ? all : winAndPlace;
}

// Digits only, at least one, at most a horse number's worth.
std::optional<int> SmallNumber(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The numbers of a stored combination: the whole text for 単勝 and 複勝, else the fixed-width
// parts; nullopt for a part that is missing or no number.
std::optional<std::array<int, 3>> SplitKumiban(std::uint8_t b, const std::string& kumiban) {
  std::array<int, 3> numbers{};
  const BetColumns& bet = kBets[b];
  if (bet.count == 1) {
    const auto n = SmallNumber(kumiban);
    if (!n) return std::nullopt;
    numbers[0] = *n;
    return numbers;
  }
  for (int i = 0; i < bet.count; ++i) {
    const std::size_t at = static_cast<std::size_t>(i * bet.width);
    if (kumiban.size() < at + static_cast<std::size_t>(bet.width)) return std::nullopt;
    const auto n = SmallNumber(std::string_view(kumiban).substr(at, static_cast<std::size_t>(bet.width)));
    if (!n) return std::nullopt;
    numbers[static_cast<std::size_t>(i)] = *n;
  }
  return numbers;
}

// A text column of a seek into `out`, reusing its buffer: read straight from SQLite where the
// value is already what the statement's getter would give (a text, NULL); a seek reads up to 140
// columns for every race of a run. Any other value takes the getter's own conversion and errors.
void ColumnText(const platform::DbStatement& statement, int column, std::string& out) {
  sqlite3_stmt* handle = statement.Handle();
  switch (sqlite3_column_type(handle, column)) {
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const auto* text = static_cast<const char*>(sqlite3_column_blob(handle, column));
      const int size = sqlite3_column_bytes(handle, column);
      if (text == nullptr || size <= 0) {
        out.clear();
      } else {
        out.assign(text, static_cast<std::size_t>(size));
      }
      return;
    }
    case SQLITE_NULL:
      out.clear();
      return;
    default:
      out = statement.GetText(column);
      return;
  }
}

THaitoReportHook& ReportHook() {
  static THaitoReportHook hook;
  return hook;
}

}  // namespace

void SetHaitoReportHook(THaitoReportHook hook) { ReportHook() = std::move(hook); }

THaito::THaito() = default;
THaito::THaito(platform::Database& connection) : connection_(&connection) {}
THaito::~THaito() = default;

platform::Database* THaito::Connection() const {
  if (connection_ != nullptr) return connection_;
  return dmdKV != nullptr ? &dmdKV->conRace : nullptr;
}

void THaito::ReadWinAndPlaceOnly() {
  lastType_ = 2;
  statement_ = platform::DbStatement();
}

void THaito::PrepareFor(platform::Database& connection) {
  // A statement made before the connection was closed and opened again cannot be used.
  if (statement_.IsValid() && preparedSerial_ == connection.OpenSerial()) return;
  statement_ = platform::DbStatement();
  statement_ = connection.Prepare(SelectSql(lastType_));
  preparedSerial_ = connection.OpenSerial();
}

std::string THaito::RaceDetail() const {
  return RaceKeyDetail(kaisaiDate_, keibajoCode_, raceNo_);
}

void THaito::LogFailure(const std::string& process, const std::string& content, const std::string& detail) const {
  // Lookups run in loops over many races: the entry is written, never shown in a box.
  if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, process, content, detail);
}

int THaito::SeekHaraimodoshi(const std::string& keibajoCode, std::uint8_t raceNo, platform::Date kaisaiDate) {
  keibajoCode_ = keibajoCode;
  raceNo_ = raceNo;
  kaisaiDate_ = kaisaiDate;
  hasRow_ = false;
  splitTypes_ = 0;
  henkan_ = {};
  try {
    platform::Database* connection = Connection();
    if (connection == nullptr) throw std::logic_error("the payout lookup has no database connection");
    if (lastType_ != 8 && kaisaiDate.ok() && keibajoCode.size() == 2) {
      const int found = SeekInYear(*connection);
      if (found <= 0) return found;
    }
    PrepareFor(*connection);
    statement_.Reset();
    statement_.Bind(1, platform::DbValue(kaisaiDate)).Bind(2, keibajoCode).Bind(3, static_cast<int>(raceNo));
    if (!statement_.Step()) return -902;
    // Straight into the row: no question reads it before hasRow_ is set below. Bet types a seek
    // does not read are empty.
    for (int b = lastType_ + 1; b <= writtenType_; ++b) row_[static_cast<std::size_t>(b)] = {};
    writtenType_ = lastType_;
    const std::int32_t shusso = statement_.GetInt32(0);
    int column = 1;
    for (int b = 1; b <= lastType_; ++b) {
      for (int n = 0; n < kHaitoPlaces[b]; ++n) {
        Place& place = row_[static_cast<std::size_t>(b)][static_cast<std::size_t>(n)];
        ColumnText(statement_, column++, place.Kumiban);
        place.Yen = statement_.GetInt32(column++);
      }
    }
    Henkan henkan;
    if (lastType_ == 8) {
      const std::int32_t toroku = statement_.GetInt32(column++);
      henkan.TorokuTosu = static_cast<std::uint8_t>(toroku >= 0 && toroku <= 255 ? toroku : 0);
      for (std::size_t b = 1; b <= 8; ++b) henkan.Flag[b] = statement_.GetInt32(column++) == 1;
      for (std::size_t n = 1; n <= kHenkanUmaban; ++n) henkan.Umaban[n] = statement_.GetInt32(column++) == 1;
      for (std::size_t n = 1; n <= 8; ++n) henkan.Wakuban[n] = statement_.GetInt32(column++) == 1;
      for (std::size_t n = 1; n <= 8; ++n) henkan.Dowaku[n] = statement_.GetInt32(column++) == 1;
    }
    statement_.Reset();
    henkan_ = henkan;
    shussoTosu_ = static_cast<std::uint8_t>(shusso >= 0 && shusso <= 255 ? shusso : 0);
    hasRow_ = true;
    return 0;
  } catch (const std::exception& e) {
    if (statement_.IsValid()) statement_.Reset();
    LogFailure(kProcessSeek, e.what(), RaceDetail());
    return -999;
  }
}

const THaito::SplitPlaces& THaito::SplitOf(std::uint8_t bakenShubetsu) const {
  SplitPlaces& split = split_[bakenShubetsu];
  const auto bit = static_cast<std::uint16_t>(1u << bakenShubetsu);
  if ((splitTypes_ & bit) == 0) {
    for (std::size_t n = 0; n < static_cast<std::size_t>(kHaitoPlaces[bakenShubetsu]); ++n) {
      const auto numbers = SplitKumiban(bakenShubetsu, row_[bakenShubetsu][n].Kumiban);
      split[n] = numbers ? Split{*numbers, true} : Split{};
    }
    splitTypes_ = static_cast<std::uint16_t>(splitTypes_ | bit);
  }
  return split;
}

// 0 or -902 from the years read; 1 when the race must be sought by its own row.
int THaito::SeekInYear(platform::Database& connection) {
  // A closed connection: the race's own seek says so.
  if (connection.Handle() == nullptr) return 1;
  // Another opening of the connection or a write through it since: read again.
  const std::int64_t changes = sqlite3_total_changes64(connection.Handle());
  if (yearConnection_ != &connection || yearSerial_ != connection.OpenSerial() || yearChanges_ != changes ||
      !yearStatement_.IsValid()) {
    years_.clear();
    yearStatement_ = platform::DbStatement();
    yearConnection_ = &connection;
    yearSerial_ = connection.OpenSerial();
    yearChanges_ = changes;
  }
  const int year = static_cast<int>(kaisaiDate_.year());
  auto block = years_.find(year);
  if (block == years_.end()) {
    YearBlock read;
    try {
      static const std::string sql = BuildYearSelect();
      if (!yearStatement_.IsValid()) yearStatement_ = connection.Prepare(sql);
      ReadYear(year, read);
    } catch (const std::exception&) {
      // The race's own row may still be readable: its seek says what fails.
      if (yearStatement_.IsValid()) yearStatement_.Reset();
      return 1;
    }
    block = years_.emplace(year, std::move(read)).first;
  }
  const std::vector<std::uint64_t>& keys = block->second.Keys;
  const std::uint64_t key =
      YearKey(std::chrono::sys_days(kaisaiDate_).time_since_epoch().count(), keibajoCode_.data(), raceNo_);
  const auto at = std::lower_bound(keys.begin(), keys.end(), key);
  if (at == keys.end() || *at != key) return -902;
  const YearRace& found = block->second.Races[static_cast<std::size_t>(at - keys.begin())];
  if (!found.Kept) return 1;
  // Bet types above 複勝 stay empty in this mode.
  for (int b = 3; b <= writtenType_; ++b) row_[static_cast<std::size_t>(b)] = {};
  writtenType_ = 2;
  std::size_t place = 0;
  for (std::size_t b = 1; b <= 2; ++b) {
    for (std::size_t n = 0; n < static_cast<std::size_t>(kHaitoPlaces[b]); ++n, ++place) {
      const YearPlace& kept = found.Places[place];
      row_[b][n].Kumiban.assign(kept.Kumiban.data(), kept.Size);
      row_[b][n].Yen = kept.Yen;
    }
  }
  const std::int32_t shusso = found.ShussoTosu;
  shussoTosu_ = static_cast<std::uint8_t>(shusso >= 0 && shusso <= 255 ? shusso : 0);
  hasRow_ = true;
  return 0;
}

void THaito::ReadYear(int year, YearBlock& block) {
  std::vector<std::uint64_t> keys;
  std::vector<YearRace> races;
  const std::chrono::year y{year};
  yearStatement_.Reset();
  yearStatement_.Bind(1, platform::DbValue(platform::Date{y, std::chrono::January, std::chrono::day{1}}))
      .Bind(2, platform::DbValue(platform::Date{y, std::chrono::December, std::chrono::day{31}}));
  sqlite3_stmt* handle = yearStatement_.Handle();
  std::string text;
  while (yearStatement_.Step()) {
    // Rows a seek's key can never equal are left out: a date written otherwise, a course of
    // another length, a race number that is not a whole number of a byte.
    if (sqlite3_column_type(handle, 0) != SQLITE_TEXT || sqlite3_column_type(handle, 1) != SQLITE_TEXT ||
        sqlite3_column_type(handle, 2) != SQLITE_INTEGER) {
      continue;
    }
    const auto* date = static_cast<const char*>(sqlite3_column_blob(handle, 0));
    const auto day = StoredDay(date, sqlite3_column_bytes(handle, 0));
    const auto* course = static_cast<const char*>(sqlite3_column_blob(handle, 1));
    const sqlite3_int64 raceNo = sqlite3_column_int64(handle, 2);
    if (!day || sqlite3_column_bytes(handle, 1) != 2 || raceNo < 0 || raceNo > 255) continue;
    keys.push_back(YearKey(*day, course, raceNo));
    YearRace& race = races.emplace_back();
    try {
      race.ShussoTosu = yearStatement_.GetInt32(3);
      int column = 4;
      for (YearPlace& place : race.Places) {
        ColumnText(yearStatement_, column++, text);
        if (text.size() > place.Kumiban.size()) throw std::length_error("long combination");
        std::copy(text.begin(), text.end(), place.Kumiban.begin());
        place.Size = static_cast<std::uint8_t>(text.size());
        place.Yen = yearStatement_.GetInt32(column++);
      }
      race.Kept = true;
    } catch (const std::exception&) {
      // Sought by its own row, which reports the failure as it always has.
      race.Kept = false;
    }
  }
  yearStatement_.Reset();
  // The table gives them by day: put them in the order of their keys.
  std::vector<std::size_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  block.Keys.reserve(order.size());
  block.Races.reserve(order.size());
  for (std::size_t i : order) {
    block.Keys.push_back(keys[i]);
    block.Races.push_back(races[i]);
  }
}

std::optional<std::int32_t> THaito::TryGetHaraimodoshi(std::uint8_t bakenShubetsu, std::uint8_t uma1,
                                                       std::uint8_t uma2, std::uint8_t uma3) {
  const auto fail = [&](const std::string& content) -> std::optional<std::int32_t> {
    LogFailure(kProcessGet, content,
               RaceDetail() + "\r\n式別 = " + std::to_string(bakenShubetsu) + "\r\n馬番 = " + std::to_string(uma1) + "," +
                   std::to_string(uma2) + "," + std::to_string(uma3));
    return std::nullopt;
  };
  if (!IsBakenShubetsu(bakenShubetsu)) return fail("式別が正しくありません");
  if (!hasRow_) return fail("払戻データが検索されていません");
  const std::array<int, 3> wanted{uma1, uma2, uma3};
  const int count = kBets[bakenShubetsu].count;
  const SplitPlaces& split = SplitOf(bakenShubetsu);
  for (std::size_t n = 0; n < kHaitoMaxPlaces; ++n) {
    const Place& place = row_[bakenShubetsu][n];
    if (place.Yen == 0) break;
    // A combination that is no number matches no bet (not even one of horse 0).
    if (!split[n].IsNumber) continue;
    bool same = true;
    for (int i = 0; i < count; ++i) same = same && split[n].Numbers[static_cast<std::size_t>(i)] == wanted[static_cast<std::size_t>(i)];
    if (same) return place.Yen;
  }
  return 0;
}

std::vector<THaito::Paid> THaito::GetPaidList(std::uint8_t bakenShubetsu) const {
  if (!IsBakenShubetsu(bakenShubetsu)) throw std::runtime_error("式別が正しくありません");
  if (!hasRow_) throw std::runtime_error("払戻データが検索されていません");
  std::vector<Paid> list;
  const SplitPlaces& split = SplitOf(bakenShubetsu);
  for (std::size_t n = 0; n < kHaitoMaxPlaces; ++n) {
    const Place& place = row_[bakenShubetsu][n];
    if (TrimBlanks(place.Kumiban).empty()) break;
    if (!split[n].IsNumber) throw std::runtime_error("組番が数値ではありません（" + place.Kumiban + "）");
    if (split[n].Numbers[0] == 0) break;
    list.push_back({split[n].Numbers, place.Yen});
  }
  return list;
}

std::int32_t THaito::GetHaraimodoshi(std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2,
                                     std::uint8_t uma3) {
  return TryGetHaraimodoshi(bakenShubetsu, uma1, uma2, uma3).value_or(0);
}

int THaito::MakeHaraimodoshiText(std::uint8_t bakenShubetsu, std::string& text) {
  if (bakenShubetsu != kHaitoAllBakenShubetsu && !IsBakenShubetsu(bakenShubetsu)) {
    text.clear();
    return 0;
  }
  try {
    if (!hasRow_) throw std::runtime_error("払戻データが検索されていません");
    std::string out = bakenShubetsu == kHaitoAllBakenShubetsu ? "[払戻金]" : "";
    for (std::uint8_t b = 1; b <= 8; ++b) {
      if (bakenShubetsu != kHaitoAllBakenShubetsu && b != bakenShubetsu) continue;
      const BetColumns& bet = kBets[b];
      const SplitPlaces& split = SplitOf(b);
      for (int n = 0; n < kHaitoPlaces[b]; ++n) {
        const Place& place = row_[b][static_cast<std::size_t>(n)];
        if (place.Yen == 0) break;
        const Split& numbers = split[static_cast<std::size_t>(n)];
        if (!numbers.IsNumber) throw std::runtime_error("組番が数値ではありません（" + place.Kumiban + "）");
        out += "\r\n";
        out += n == 0 ? bet.label : bet.blanks;
        out += ' ';
        for (int i = 0; i < bet.count; ++i) {
          if (i > 0) out += bet.joint;
          out += std::to_string(numbers.Numbers[static_cast<std::size_t>(i)]);
        }
        out += ' ';
        out += FormatThousands(place.Yen);
        out += "円";
      }
    }
    text = std::move(out);
    return 0;
  } catch (const std::exception& e) {
    text.clear();
    LogFailure(kProcessText, e.what(), RaceDetail());
    const std::string line = std::string("本文構成（払戻情報）処理時エラー（") + e.what() + "）";
    if (ReportHook()) ReportHook()(line);
    return -999;
  }
}
