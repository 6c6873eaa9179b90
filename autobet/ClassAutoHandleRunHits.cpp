// The hit judgement of the automatic run: this run's lines of the day's vote history against
// the race's payouts.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>

#include "autobet/UnitAutoHandleJokenList.h"
#include "autobet/UnitAutoHandleMail.h"
#include "autobet/UnitAutoHandleTohyoText.h"
#include "voting/UnitIpatUtility.h"
#include "autobet/ClassAutoHandleRun.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "platform/Database.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "platform/AtomicFile.h"
#include "race/ClassHaito.h"

namespace {

// Width of one leg's block in the selection text: character b * 18 + i belongs to block b and
// stands for number i + 1.
constexpr std::size_t kBlock = 18;

// Empty fields are kept, so "a,,b" gives three fields and the column numbers used in JudgeHits
// stay fixed. An empty line gives one empty field.
std::vector<std::string> SplitComma(const std::string& line) {
  std::vector<std::string> f;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    f.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return f;
    start = comma + 1;
  }
}

// The horse of the first "1" of block `b` (0 when none).
std::uint8_t FirstOf(const std::string& flags, std::size_t b) {
  // The second bound makes a selection text that is too short read as having no mark.
  for (std::size_t i = 0; i < kBlock && b * kBlock + i < flags.size(); ++i) {
    if (flags[b * kBlock + i] == '1') return static_cast<std::uint8_t>(i + 1);
  }
  return 0;
}

// The combination in the order the payout row keeps it: unordered bet types ascending.
std::array<std::uint8_t, 3> Normalised(std::uint8_t type, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  // For types 3 to 5 the third place is zeroed, since the merged path passes the partner there as
  // well: (7, 3, 3) becomes (3, 7, 0). Type 7 sorts all three, (9, 2, 5) to (2, 5, 9); the other
  // types keep the order given.
  std::array<std::uint8_t, 3> u{a, b, c};
  if (type >= 3 && type <= 5) {
    u[2] = 0;
    if (u[0] > u[1]) std::swap(u[0], u[1]);
  } else if (type == 7) {
    std::sort(u.begin(), u.end());
  }
  return u;
}

// The zero-padded yyyymmdd form serves both to build the history path and to compare with the day
// column, so its width must stay fixed.
std::string DayText(platform::Date d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return buf;
}

}  // namespace

// Type 8 with first 3, second 5, partners "1,7" and 12500 yen gives "3>5>1,7 (12500)円". Types 1
// and 2 ignore the second horse and the partners.
std::string MakeMergedHitLine(const std::string& first, const std::string& second, const std::string& partners,
                              std::uint8_t type, std::int64_t amount) {
  std::string text;
  switch (type) {
    case 1:
    case 2: text = first; break;
    case 6: text = first + ">" + partners; break;
    case 7: text = first + "-" + second + "-" + partners; break;
    case 8: text = first + ">" + second + ">" + partners; break;
    default: text = first + "-" + partners; break;
  }
  return text + " (" + std::to_string(amount) + ")円";
}

std::int64_t HitsOfTohyoLine(THaito& haito, std::uint8_t type, const std::string& hoshiki, const std::string& flags,
                             std::int64_t kuchisu, std::vector<std::string>& hitLines) {
  std::int64_t paid = 0;
  const std::uint8_t first = FirstOf(flags, 0), second = FirstOf(flags, 1);
  // The amount is added to the text as the hit line's end: " (" + yen + ")円".
  const auto add = [&](std::uint8_t a, std::uint8_t b, std::uint8_t c, const std::function<std::string(std::int64_t)>& line) {
    const auto u = Normalised(type, a, b, c);
    // The payout is per unit: 1250 yen on 3 units adds 3750 to the sum and to the hit line. Zero
    // or less means the combination did not pay and leaves no line.
    const std::int64_t yen = haito.GetHaraimodoshi(type, u[0], u[1], u[2]);
    if (yen <= 0) return;
    paid += yen * kuchisu;
    hitLines.push_back(line(yen * kuchisu));
  };
  // Method "0" is a single combination, one mark per block; other methods are treated as merged
  // lines.
  if (hoshiki == "0") {
    const std::uint8_t third = FirstOf(flags, 2);
    add(first, second, third, [&](std::int64_t amount) { return MakeKaimeAmountLine(type, first, second, third, amount); });
    return paid;
  }
  // In a merged line the third block holds the partners, while the first two blocks give only
  // their first mark. Without a mark in the third block nothing is looked up and the result is 0.
  std::string list;
  std::vector<std::uint8_t> thirds;
  for (std::size_t i = 0; i < kBlock && 2 * kBlock + i < flags.size(); ++i) {
    if (flags[2 * kBlock + i] != '1') continue;
    thirds.push_back(static_cast<std::uint8_t>(i + 1));
    list += (list.empty() ? "" : ",") + std::to_string(i + 1);
  }
  for (const std::uint8_t n : thirds) {
    // Two-place bets have no second fixed horse, so the partner takes second place. Type 5 with
    // first 4 and partners 2 and 9 is looked up as (2, 4, 0) and (4, 9, 0).
    const bool pair = type >= 3 && type <= 6;
    add(first, pair ? n : second, n, [&](std::int64_t amount) {
      // The line shows the whole partner list, not just the paying one, so two paying partners
      // give two lines that differ only in their amounts.
      return MakeMergedHitLine(std::to_string(first), std::to_string(second), list, type, amount);
    });
  }
  return paid;
}

// Works in a fixed order: refresh the live data, bring the vote history up to date, find the
// payouts, then match this run's lines and add them up. Leaving early keeps TekichuHantei unset,
// except when the missing-history limit closes the race, so HitPass calls again at its next pass.
int TAutoHandleRun::JudgeHits(std::size_t index) {
  _RaceKanriWork& r = Races.Races[index];
  if (r.JokenCount == 0) return 0;
  // Grown to the size of the race list on first use, because the counters are indexed like the
  // list; new entries start at 0.
  if (missingHistory_.size() < Races.Races.size()) missingHistory_.resize(Races.Races.size());
  const std::string name = CourseCodeToName(r.KeibajoCode) + std::to_string(r.RaceNo) + "R";
  const bool central = IsCentral(r.KeibajoCode);
  log_.AddLog(name + " 的中判定", true, false);
  log_.AddLog("速報データの取得", true, true);
  if (RefreshSokuho && RefreshSokuho(central) != 0) {
    log_.AddLog("的中判定時の速報データ取得エラー", true, true);
    return -900;
  }
  // The day's vote history: the raw vote logs are distributed first.
  log_.AddLog("投票ログ読込開始", true, true);
  const std::filesystem::path folder = std::filesystem::path(Config != nullptr ? Config->ProgramDir : ".") / "TohyoLog";
  std::vector<std::string> history;
  {
    const std::string day = DayText(RunDay);
    // Central and local bets have separate day files, under a year folder and a month folder cut
    // from the same day text.
    const std::filesystem::path file =
        folder / day.substr(0, 4) / day.substr(4, 2) / ((central ? "skjra" : "sknar") + day + ".txt");
    std::string bytes;
    // A raw log that cannot be removed is told once, on the run's screen as well; its records
    // are in the history and the logs after it still go on.
    TTohyoLogDistribution distribution;
    distribution.Unremovable = [this](const std::string&, const std::string& message) {
      log_.AddLog(message, true, true);
    };
    // The order of the tests matters: the distribution has to finish before the history file is
    // looked for and read.
    if (distribution.Run(folder.string()) != 0 || !std::filesystem::exists(file) ||
        !platform::ReadWholeFile(file, bytes) || bytes.empty()) {
      log_.AddLog("投票ログ読込失敗", true, true);
      return -902;
    }
    history = SplitTohyoLogLines(bytes);
  }
  log_.AddLog("投票ログ読込終了", true, true);
  try {
    std::unique_ptr<THaito> haito = RaceDb != nullptr ? std::make_unique<THaito>(*RaceDb) : std::make_unique<THaito>();
    log_.AddLog("配当データ読込開始", true, true);
    // A race still waiting for its payouts leaves here, before the missing-history counter, so a
    // late result does not use up its passes.
    if (haito->SeekHaraimodoshi(r.KeibajoCode, r.RaceNo, RunDay) != 0) {
      log_.AddLog("配当データ無し", true, true);
      return -902;
    }
    log_.AddLog("配当データ読込終了", true, true);
    // Cleared only once payouts exist; until then the lines of the race judged before remain.
    HitLines.clear();
    std::int64_t payout = 0;
    bool matched = false;
    char start[8];
    // The padding restores the leading zero the number lost: 90507 becomes "090507", as compared
    // with the history field.
    std::snprintf(start, sizeof start, "%06d", static_cast<int>(StartTime));
    for (const std::string& line : history) {
      const std::vector<std::string> f = SplitComma(line);
      // Characters 12 to 17 of the first field must equal the start time, which keeps bets of
      // another run on the same day out. Thirteen fields are required because f[12] is read below.
      if (f.size() < 13 || f[0].size() < 19 || f[0].substr(12, 6) != start) continue;
      // The race number is compared as a number, so "05" matches race 5, while the course code
      // must match as text.
      if (f[5] != DayText(RunDay) || f[6] != r.KeibajoCode || std::atoi(f[7].c_str()) != r.RaceNo) continue;
      // Set for losing lines as well: a race whose bets all lost is judged with a payout of 0, not
      // treated as missing from the history.
      matched = true;
      payout += HitsOfTohyoLine(*haito, static_cast<std::uint8_t>(std::atoi(f[8].c_str())), f[9], f[10],
                                std::atoll(f[12].c_str()), HitLines);
    }
    if (!matched) {
      log_.AddLog("投票ログに一致するレコードが見つからないため、このレースをスキップ", true, true);
      // The payouts are there and the run's lines are not: they never will be once a few passes
      // have gone by, and the race must not hold the run open for ever.
      if (++missingHistory_[index] >= kMissingHistoryPasses) {
        r.TekichuHantei = true;
        log_.AddLog("※" + name + "は投票ログに購入記録が見つからないため的中判定を打ち切りました", true, false);
      }
      return -902;
    }
    // Added before the mail is composed, because its cumulative payout line includes this race.
    HaraimodoshiTotal += payout;
    if (MailEnabled && MailTekichuHantei && SendMail) {
      log_.AddLog("的中判定メール送信準備", true, true);
      log_.AddLog("本文構成（ヘッダ）", true, true);
      std::string body = TAutoHandleMail::MakeRaceHeader(r.KeibajoCode, r.RaceNo, r.TrackCode, r.Kyori);
      log_.AddLog("本文構成（成績情報）", true, true);
      body += ResultBlocks(r, *haito, false);
      log_.AddLog("本文構成（的中情報）", true, true);
      if (payout > 0) {
        body += "\r\n\r\n○ 的中あり";
        if (MailNaiyoKubun == 0) {
          body += "\r\n";
          for (const std::string& hit : HitLines) body += hit + "\r\n";
        }
      } else {
        body += "\r\n\r\n× 的中なし";
      }
      log_.AddLog("本文構成（フッタ）", true, true);
      body += "\r\n\r\n" + MakeAmountLine("払戻計", payout) + "\r\n" + MakeAmountLine("投票累計", KonyuTotal) + "\r\n" +
              MakeAmountLine("払戻累計", HaraimodoshiTotal);
      log_.AddLog("メール送信実行", true, true);
      SendMail(3, MailRaceName(r), body);
    }
    r.TekichuHantei = true;
    log_.AddLog(name + " 的中判定完了", true, false);
    return 0;
  } catch (const std::exception& e) {
    log_.AddLog("的中判定処理中にエラー発生", true, true);
    if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, "自動投票 - 的中判定", e.what(), "");
    return -999;
  }
}

// Also writes progress lines to the log, and expects `haito` to be positioned on the race already
// by SeekHaraimodoshi.
std::string TAutoHandleRun::ResultBlocks(const _RaceKanriWork& r, THaito& haito, bool keepSeparators) {
  std::string text;
  if (MailSeisekiInfoPay) {
    log_.AddLog("本文構成（払戻情報）", true, true);
    log_.AddLog("全賭式", true, true);
    std::string pay;
    haito.MakeHaraimodoshiText(99, pay);
    text += "\r\n\r\n" + pay;
  } else if (keepSeparators) {
    text += "\r\n\r\n";
  }
  if (MailSeisekiInfoChakujun) {
    log_.AddLog("本文構成（着順情報）", true, true);
    platform::Database* db = RaceDb;
    // Falls back to the program's race connection if it is open. Without either, the
    // finishing-order block is built from an empty list.
    if (db == nullptr && dmdKV != nullptr && dmdKV->conRace.IsOpen()) db = &dmdKV->conRace;
    const auto log = [this](const std::string& line) { log_.AddLog(line, true, false); };
    const int starters = haito.GetShussoTosu();
    text += "\r\n\r\n" + (db != nullptr ? ReadChakujunText(*db, r.KeibajoCode, r.RaceNo, RunDay, starters, log)
                                        : ChakujunText(starters, std::vector<std::pair<int, std::string>>{}));
  } else if (keepSeparators) {
    text += "\r\n\r\n";
  }
  return text;
}

// A failed refresh, missing payouts or an exception leaves MailAllSeiseki set, so the mail is
// tried again at the next hit pass.
void TAutoHandleRun::SendResultInfoMail(std::size_t index) {
  _RaceKanriWork& r = Races.Races[index];
  const std::string name = CourseCodeToName(r.KeibajoCode) + std::to_string(r.RaceNo) + "R";
  const bool central = IsCentral(r.KeibajoCode);
  log_.AddLog(name + " 成績メールの送信", true, false);
  log_.AddLog("速報データの取得", true, true);
  if (RefreshSokuho && RefreshSokuho(central) != 0) {
    log_.AddLog("成績メール送信時の速報データ取得エラー", true, true);
    return;
  }
  try {
    std::unique_ptr<THaito> haito = RaceDb != nullptr ? std::make_unique<THaito>(*RaceDb) : std::make_unique<THaito>();
    // Leaves without a log line of its own, as payouts that are not there yet are normal between
    // the race and its result.
    if (haito->SeekHaraimodoshi(r.KeibajoCode, r.RaceNo, RunDay) != 0) return;
    const std::string body =
        TAutoHandleMail::MakeRaceHeader(r.KeibajoCode, r.RaceNo, r.TrackCode, r.Kyori) + ResultBlocks(r, *haito, true);
    if (SendMail) SendMail(4, "", body);
    // Cleared after the send, so an exception from the hook keeps the mail pending. It is cleared
    // without a hook too, which stops further fetches for this race.
    r.MailAllSeiseki = false;
    log_.AddLog(name + " 成績メール送信完了", true, false);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, "自動投票 - メール送信", e.what(), "");
  }
}
