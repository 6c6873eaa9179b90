#pragma once
// The practice betting service itself behind the race card's votes: a small race database of
// the real schema, the service's ledger and fault script, the test clock; and the bets of the
// ledger and of the raw vote logs, to hold them against each other.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "voting/ClassTohyoKaime.h"
#include "voting/UnitIpatUtility.h"
#include "core/DatabaseSchema.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "import/UnitNVLinkRakuten.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/PracticeBetting.h"
#include "tests/voting/VoteTestSupport.h"

namespace {

using platform::practice::Code;

const platform::Date kRaceDay{std::chrono::year{2024}, std::chrono::May, std::chrono::day{26}};
constexpr std::int64_t kIpatLimit = 1'000'000;
constexpr std::int64_t kRakutenLimit = 500'000;

// n different single 馬連 lines of 1 to 5 units: Tokyo R11 (central) or Urawa R3 (local), then
// the empty end of the list.
inline std::vector<std::string> Lines(bool ipat, int n) {
  std::vector<std::string> lines;
  const int horses = ipat ? 15 : 14;
  for (int a = 1; a <= horses && static_cast<int>(lines.size()) < n; ++a) {
    for (int b = a + 1; b <= horses && static_cast<int>(lines.size()) < n; ++b) {
      const auto units = static_cast<std::int32_t>(lines.size() % 5 + 1);
      const auto u1 = static_cast<std::uint8_t>(a), u2 = static_cast<std::uint8_t>(b);
      lines.push_back(ipat ? MakeIpatKaimeLine(kRaceDay, "05", 11, 4, u1, u2, 0, units)
                           : MakeRakutenKaimeLine(kRaceDay, "42", 3, 4, u1, u2, 0, units));
    }
  }
  lines.resize(ipat ? 2700 : 3000);
  return lines;
}

// A bet as both the ledger and the raw vote log show it: the three 18-character places in the
// central order, then the units.
inline std::string BetKey(const std::string& line) {
  if (line.size() == kIpatLineLength) return line.substr(11, 54) + "/" + line.substr(65, 5);
  // Single-combination local lines keep their place order.
  return line.substr(11, 18) + line.substr(35, 18) + line.substr(59, 18) + "/" + line.substr(83, 5);
}

inline std::multiset<std::string> BetKeys(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::multiset<std::string> keys;
  for (std::size_t i = from; i < to; ++i) keys.insert(BetKey(lines[i]));
  return keys;
}

inline std::int64_t Amount(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::int64_t sum = 0;
  for (std::size_t i = from; i < to; ++i) {
    sum += 100 * (lines[i].size() == kIpatLineLength ? IpatLineKuchisu(lines[i]) : RakutenLineKuchisu(lines[i]));
  }
  return sum;
}

class VoteE2E : public VoteTest {
 protected:
  // A new start of the program: the window's vote table is new, a Rakuten login is gone.
  void Restart() {
    t_ = TTohyoKaime{};
    rakuten::RakutenLogout();
    Config->RakutenLoginDone = false;
  }
  void SetUp() override {
    VoteTest::SetUp();  // 2024-05-26 14:30:15
    platform::Database db;
    db.Open(RaceDb(), platform::DbOpenMode::CreateIfMissing);
    for (const std::string& sql : CreateStatements(DatabaseKind::Race)) db.Execute(sql);
    // Tokyo R11 at 15:40, sixteen runners, horse 16 scratched; Urawa R3 at 20:10, fourteen.
    AddRace(db, "05", 11, "1540", 16, 16);
    AddRace(db, "42", 3, "2010", 14, 0);
    db.Close();
    WriteFile(Betting() / "accounts.ini",
              "[IPAT1]\r\nInetId=AB12CD34\r\nKanyushaNo=12345678\r\nPin=9876\r\nPars=5555\r\nLimit=" +
                  std::to_string(kIpatLimit) + "\r\n[Rakuten1]\r\nId=raku\r\nPassword=secret-pass\r\nPin=4321\r\nLimit=" +
                  std::to_string(kRakutenLimit) + "\r\n");
    practice_ = std::make_unique<platform::PracticeBetting>(Betting(), std::vector{RaceDb()}, tmp_.path() / "key");
    platform::SetBettingService(practice_.get());
  }
  void TearDown() override {
    platform::SetBettingService(nullptr);
    practice_.reset();
    VoteTest::TearDown();
  }

  static void AddRace(platform::Database& db, const char* course, int race, const char* post, int runners,
                      int scratched) {
    db.Prepare("INSERT INTO \"レース詳細\" (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"発走時刻\") "
               "VALUES (?1, ?2, ?3, ?4)")
        .Bind(1, "2024-05-26").Bind(2, course).Bind(3, race).Bind(4, post).Run();
    for (int h = 1; h <= runners; ++h) {
      db.Prepare("INSERT INTO \"馬毎レース情報\" (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"馬番\", "
                 "\"枠番\", \"異常区分コード\") VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
          .Bind(1, "2024-05-26").Bind(2, course).Bind(3, race).Bind(4, h).Bind(5, (h + 1) / 2)
          .Bind(6, h == scratched ? 1 : 0).Run();
    }
  }
  // The 単勝 of horse 3 pays `win` yen and the 馬連 1-3 pays `quinella` yen per 100 yen.
  void AddPayout(const char* course, int race, int win, int quinella) {
    platform::Database db;
    db.Open(RaceDb());
    db.Prepare("INSERT INTO \"払戻\" (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"単勝払戻馬番1\", "
               "\"単勝払戻払戻金1\", \"馬連払戻組番1\", \"馬連払戻払戻金1\") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .Bind(1, "2024-05-26").Bind(2, course).Bind(3, race).Bind(4, "03").Bind(5, win).Bind(6, "0103")
        .Bind(7, quinella).Run();
    db.Close();
  }
  static void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  void Faults(const std::string& lines) { WriteFile(Betting() / "faults.ini", "[Faults]\r\n" + lines); }
  // A second IPAT account of the service (its ledger's account 2), held as account set `set`
  // beside the one marked in use.
  static inline const _IpatAccount kSecondIpat{"サブ口座", "EF56GH78", "87654321", "1357", "2468"};
  void AddSecondIpatAccount(int set) {
    std::string accounts;
    platform::ReadWholeFile(Betting() / "accounts.ini", accounts);
    if (!accounts.empty() && accounts.back() != '\n') accounts += "\r\n";
    WriteFile(Betting() / "accounts.ini", accounts + "[IPAT2]\r\nInetId=" + kSecondIpat.InetID + "\r\nKanyushaNo=" +
                                              kSecondIpat.KanyushaNo + "\r\nPin=" + kSecondIpat.AnshoNo + "\r\nPars=" +
                                              kSecondIpat.ParsNo + "\r\nLimit=" + std::to_string(kIpatLimit) + "\r\n");
    Config->IpatAccounts[set] = kSecondIpat;
  }

  std::filesystem::path Betting() const { return tmp_.path() / "Betting"; }
  std::filesystem::path RaceDb() const { return tmp_.path() / "race.mdb"; }

  // The ledger's lines as fields.
  std::vector<std::vector<std::string>> Ledger() const {
    std::string bytes;
    platform::ReadWholeFile(Betting() / "ledger.csv", bytes);
    std::vector<std::vector<std::string>> rows;
    for (std::size_t start = 0; start < bytes.size();) {
      const std::size_t end = bytes.find("\r\n", start);
      rows.push_back(Fields(bytes.substr(start, end - start)));
      start = end == std::string::npos ? bytes.size() : end + 2;
    }
    return rows;
  }
  std::multiset<std::string> LedgerKeys() const {
    std::multiset<std::string> keys;
    for (const auto& f : Ledger()) keys.insert(f.at(6) + "/" + std::string(5 - f.at(8).size(), '0') + f.at(8));
    return keys;
  }
  // Every record of every raw vote log, as fields.
  std::vector<std::vector<std::string>> LogRecords() const {
    std::vector<std::vector<std::string>> out;
    for (const auto& file : VoteLogs()) {
      for (const std::string& r : Records(file)) out.push_back(Fields(r));
    }
    return out;
  }
  std::multiset<std::string> LogKeys() const {
    std::multiset<std::string> keys;
    for (const auto& f : LogRecords()) keys.insert(f.at(10) + "/" + f.at(12));
    return keys;
  }

  void Vote(bool ipat, const std::vector<std::string>& lines) {
    if (ipat) {
      t_.ExecIpatTohyo(lines, kRaceDay);
    } else {
      t_.ExecRakutenTohyo(lines, kRaceDay);
    }
  }
  // The lines from `from` on, as a new list: what the user sends again after a stop.
  static std::vector<std::string> From(const std::vector<std::string>& lines, std::size_t from) {
    std::vector<std::string> rest(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
    rest.resize(lines.size());
    return rest;
  }

  std::unique_ptr<platform::PracticeBetting> practice_;
  TTohyoKaime t_;
};

inline const char* Name(bool ipat) { return ipat ? "IPAT" : "Rakuten"; }

}  // namespace
