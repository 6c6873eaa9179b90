#pragma once
// The raw side of the simulation benchmark: the least code a careful engineer would write to
// compute the 馬連 box of the runners with 単勝 popularity 1 to 3, 100 yen a bet, over the
// same races as the engine, on the same input.
//
//   - one query over the race database read straight through SQLite with typed columns: the
//     races of the engine's filter (final results, central courses) in date, course and number
//     order, each with its 馬連 payout places (a left join on the payout table: a race without
//     a payout row is counted but not simulated) and its scratched runners as a bit mask;
//   - the odds day files O1 (単勝 popularity) and O2 (馬連 odds) of each race date read whole
//     once, the first line of each race key noted, and only the items needed cut from it.
//
// A race is simulated when it has a payout row and 馬連 is on sale: with 単勝 on sale the O2
// line's sale flag decides; without 単勝 odds the race counts by the sale rule of its date
// (馬連 from the rule date on, or more than eight entries) and has no popularity, so no bets.
// A pair is bought when both runners have popularity 1 to 3, neither is scratched, both are
// within the entries and the O2 line has an item for the pair. The runners so picked that
// finished 1st to 18th are the ones the 集計 tab counts; the query brings them as a bit mask too.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/RawKaime.h"

namespace rawsim {

struct Figures {
  std::int64_t races = 0;        // rows of the race query
  std::int64_t simulatable = 0;  // races with a payout row and 馬連 on sale
  std::int64_t points = 0;       // bets
  std::int64_t purchase = 0;     // yen
  std::int64_t payout = 0;       // yen
  std::int64_t picked = 0;       // picked runners with a final position 1 to 18 (the 集計 tab's runners)
};

// `digits` characters as a number; false in `ok` when one is no digit.
inline int Digits(const char* p, int digits, bool& ok) {
  int v = 0;
  for (int i = 0; i < digits; ++i) {
    if (p[i] < '0' || p[i] > '9') ok = false;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

inline bool AllDigits(const char* p, int digits) {
  bool ok = true;
  Digits(p, digits, ok);
  return ok;
}

// One odds day file read whole, with the first line of every race key (racecourse code at
// characters 20-21, race number at 26-27).
class DayFile {
 public:
  void Read(const std::string& path) {
    text_.clear();
    lines_.clear();
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;  // no file: no race of the day has odds of the kind
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
      text_.resize(static_cast<std::size_t>(st.st_size));
      std::size_t done = 0;
      while (done < text_.size()) {
        const ssize_t n = ::read(fd, text_.data() + done, text_.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      text_.resize(done);
    }
    ::close(fd);
    std::size_t at = 0;
    while (at < text_.size()) {
      std::size_t end = text_.find('\n', at);
      if (end == std::string::npos) end = text_.size();
      std::string_view line(text_.data() + at, end - at);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.size() >= 27) {
        bool ok = true;
        const int key = Digits(line.data() + 19, 2, ok) * 100 + Digits(line.data() + 25, 2, ok);
        if (ok && Line(key).empty()) lines_.emplace_back(key, line);
      }
      at = end + 1;
    }
  }
  // The race's line (course * 100 + race number), empty when the file has none.
  std::string_view Line(int key) const {
    for (const auto& [k, line] : lines_)
      if (k == key) return line;
    return {};
  }

 private:
  std::string text_;
  std::vector<std::pair<int, std::string_view>> lines_;
};

// The bet type's sale flag at character 40 of the line.
inline bool OnSale(std::string_view line) { return line.size() >= 40 && line[39] == '7'; }

// `jraDir`: the central odds folder (holding O1/yyyy/mmdd.DAT ...); `ruleDate`: the date from
// which 馬連 is sold whatever the entries, as ISO text. Throws std::runtime_error.
inline Figures RawUmarenBox(const std::string& raceDb, const std::string& jraDir, const std::string& ruleDate) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(raceDb.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + raceDb);
  }
  static const char* const kSql =
      "SELECT r.開催年月日, r.競馬場コード, r.レース番号, r.登録頭数,"
      " (SELECT ifnull(sum(1 << u.馬番), 0) FROM 馬毎レース情報 u WHERE u.開催年月日 = r.開催年月日"
      "  AND u.競馬場コード = r.競馬場コード AND u.レース番号 = r.レース番号 AND u.異常区分コード BETWEEN 1 AND 3),"
      " h.レース番号, h.馬連払戻組番1, h.馬連払戻払戻金1, h.馬連払戻組番2, h.馬連払戻払戻金2,"
      " h.馬連払戻組番3, h.馬連払戻払戻金3,"
      " (SELECT ifnull(sum(1 << u.馬番), 0) FROM 馬毎レース情報 u WHERE u.開催年月日 = r.開催年月日"
      "  AND u.競馬場コード = r.競馬場コード AND u.レース番号 = r.レース番号 AND u.確定着順 BETWEEN 1 AND 18)"
      " FROM レース詳細 r LEFT JOIN 払戻 h ON h.開催年月日 = r.開催年月日 AND h.競馬場コード = r.競馬場コード"
      "  AND h.レース番号 = r.レース番号"
      " WHERE r.データ区分 IN ('5', '6', '7', 'A') AND r.開催年月日 BETWEEN '1986-01-01' AND '2100-12-31'"
      "  AND r.競馬場コード <= '10' AND r.距離 BETWEEN 0 AND 9999 AND r.出走頭数 BETWEEN 0 AND 99"
      "  AND r.レース番号 BETWEEN 0 AND 12"
      " ORDER BY r.開催年月日, r.競馬場コード, r.レース番号";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, kSql, -1, &st, nullptr) != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    throw std::runtime_error(message);
  }
  Figures f;
  DayFile o1, o2;
  std::string day;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    ++f.races;
    if (sqlite3_column_type(st, 5) == SQLITE_NULL) continue;  // no payout row
    const std::string_view date(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    if (date.size() != 10) continue;
    if (date != day) {
      day = date;
      const std::string name = day.substr(0, 4) + "/" + day.substr(5, 2) + day.substr(8, 2) + ".DAT";
      o1.Read(jraDir + "O1/" + name);
      o2.Read(jraDir + "O2/" + name);
    }
    bool ok = true;
    const int course = Digits(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), 2, ok);
    const int raceNo = sqlite3_column_int(st, 2);
    const int entries = sqlite3_column_int(st, 3);
    const std::int64_t scratched = sqlite3_column_int64(st, 4);
    const std::int64_t finished = sqlite3_column_int64(st, 12);
    const std::string_view win = o1.Line(course * 100 + raceNo);
    const std::string_view pairs = OnSale(win) ? o2.Line(course * 100 + raceNo) : std::string_view();
    if (OnSale(win) ? !OnSale(pairs) : !(std::string(date) >= ruleDate || entries > 8)) continue;
    ++f.simulatable;
    if (!OnSale(win)) continue;

    // 単勝 items from character 44, 8 characters each: horse 1-2, odds 3-6, popularity 7-8.
    const int n = entries < 24 ? entries : 24;
    bool pick[25] = {};
    for (std::size_t at = 43; at + 8 <= win.size() && at < 43 + 28 * 8; at += 8) {
      const char* item = win.data() + at;
      if (item[0] < '0' || item[0] > '9' || !AllDigits(item + 2, 4)) continue;
      bool good = true;
      const int h = Digits(item, 2, good), popularity = Digits(item + 6, 2, good);
      if (good && h >= 1 && h <= n && popularity >= 1 && popularity <= 3 && (scratched >> h & 1) == 0) pick[h] = true;
    }
    for (int h = 1; h <= n; ++h) f.picked += pick[h] && (finished >> h & 1) != 0 ? 1 : 0;
    // 馬連 items from character 41, 13 characters each: horses 1-2 and 3-4, odds 5-10.
    bool priced[25][25] = {};
    for (std::size_t at = 40; at + 13 <= pairs.size() && at < 40 + 153 * 13; at += 13) {
      const char* item = pairs.data() + at;
      if (item[0] < '0' || item[0] > '9' || !AllDigits(item + 4, 6)) continue;
      bool good = true;
      const int a = Digits(item, 2, good), b = Digits(item + 2, 2, good);
      if (good && a >= 1 && a <= 24 && b >= 1 && b <= 24) priced[a][b] = true;
    }
    // The payout places: combination "aabb" and yen per 100 yen, up to the first without yen.
    std::array<std::pair<int, std::int64_t>, 3> paid{};
    for (int p = 0; p < 3; ++p) {
      const std::int64_t yen = sqlite3_column_int64(st, 7 + 2 * p);
      if (yen == 0) break;
      const char* kumiban = reinterpret_cast<const char*>(sqlite3_column_text(st, 6 + 2 * p));
      bool good = kumiban != nullptr && sqlite3_column_bytes(st, 6 + 2 * p) >= 4;
      const int key = good ? Digits(kumiban, 2, good) * 100 + Digits(kumiban + 2, 2, good) : 0;
      paid[static_cast<std::size_t>(p)] = {good ? key : -1, yen};
    }
    bench::RawBets(4, pick, pick, n, [&](int, int a, int b, int) {
      if (!priced[a][b]) return;
      ++f.points;
      f.purchase += 100;
      for (const auto& [key, yen] : paid)
        if (key == a * 100 + b) {
          f.payout += yen;
          break;
        }
    });
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  if (rc != SQLITE_DONE) throw std::runtime_error("the race query failed");
  return f;
}

}  // namespace rawsim
