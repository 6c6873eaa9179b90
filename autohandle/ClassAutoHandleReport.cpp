/*
 * Turns race data and dropped bets into fixed-width text. One routine builds three tables of the
 * runners, choosing the columns by table index and formatting them with small helpers that hold
 * names and figures to set widths. Another logs the bets removed because of their payout, and a
 * third words the external indices a race has no data for. None of them keeps state between calls.
 */
#include "autohandle/ClassAutoHandleReport.h"

#include <cstdio>

#include "autobet/UnitAutoHandleTohyoText.h"
#include "core/ClassConfig.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "race/ClassRace.h"
#include "race/ClassTempKaime.h"
#include "race/UnitRaceQuery.h"

namespace {

// The arguments pass through C varargs, so only plain numbers and char pointers may be given; a
// std::string needs c_str(). Text beyond 63 bytes is cut.
template <class... Args>
std::string Format(const char* format, Args... args) {
  char text[64];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

struct Table {
  const char* name;
  std::size_t dashes;
  const char* header;
};

// The order matters: EntryLine picks its columns by the same index, so a table moved or added here
// needs the matching branch there and the loop count in MakeRaceTables.
constexpr Table kTables[] = {
    {"出馬表情報", 112, "枠 馬 馬名               性齢 人気   単勝 前人 前着 騎手     調教師　 生産者"},
    {"父と母父の成績情報", 132,
     "枠 馬 馬名               性齢 父                 出走数  勝率  連率  複率 単回率 母父               出走数  勝率  連率  "
     "複率 単回率"},
    {"指数系の情報", 132,
     "枠 馬 馬名               性齢 タイム型  対戦型 外部指数１  外部指数２  外部指数３  外部指数４  外部指数５  外部指数６  "
     "カスタム指数"},
};

// "--" for a previous run's value of 0.
std::string PrevValue(int v) { return v == 0 ? std::string("--") : Format("%2d", v); }

// Cutting to 18 Shift-JIS bytes before padding to 18 keeps a long name from pushing the figures
// out of their columns.
std::string Stats(const std::string& name, const _KettoSeiseki& s) {
  return " " + PadSjis(CutSjisBytes(name, 18), 18) + "  " + Format("%5d", static_cast<int>(s.Runs)) + " " +
         Format("%5.1f", s.ShoRitsu) + " " + Format("%5.1f", s.RentaiRitsu) + " " + Format("%5.1f", s.FukushoRitsu) +
         " " + Format("%6.1f", s.TanKaishu);
}

// The horse number `h` is also the index into Member and must lie inside it; the caller checks
// this.
std::string EntryLine(const TRace& race, int table, int h) {
  const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
  std::string line = Format("%2d", static_cast<int>(m.Wakuban)) + " " + Format("%02d", h) + " " + PadSjis(m.Bamei, 18) +
                     " " + SexCodeToName(static_cast<std::uint8_t>(m.SeibetsuCode)) + Format("%2d", static_cast<int>(m.Barei));
  if (table == 0) {
    // A horse without past runs has no front element to read; null leads to 0 and so to "--" in
    // both columns.
    const _SeisekiCell* prev = m.Kako.empty() ? nullptr : &m.Kako.front();
    // Odds are held in tenths: 35 prints as 3.5.
    line += " 　" + Format("%2d", static_cast<int>(m.Ninki)) + " " + Format("%6.1f", race.OddsTansho(h).Odds / 10.0) +
            "   " + PrevValue(prev ? prev->Ninki : 0) + "   " + PrevValue(prev ? prev->Chakujun : 0) + " " + m.KishuName +
            " " + m.ChokyoshiName + " " + m.SeisanshaName;
  } else if (table == 1) {
    line += Stats(m.ChichiName, m.ChichiSeiseki) + Stats(m.HahaChichiName, m.HahaChichiSeiseki);
  } else {
    // Nine blanks stand in for a missing time, so the columns after it stay in line.
    line += " " + (m.DmTime.empty() ? std::string(9, ' ') : FormatMinSecText(m.DmTime)) + "   " +
            Format("%4.1f", m.TmValue);
    for (int s = 1; s <= 6; ++s) {
      line += " " + Format("%5.1f", m.GaibuSisu[static_cast<std::size_t>(s)]) + " " +
              Format("%2d", static_cast<int>(m.GaibuSisuRank[static_cast<std::size_t>(s)])) + "位" + (s < 6 ? "  " : "　  ");
    }
    line += Format("%5.1f", m.MatomeSisu) + " " + Format("%2d", static_cast<int>(m.MatomeSisuRank)) + "位";
  }
  return line;
}

}  // namespace

// Each table is a title, a rule, the header, a rule, the runners and a closing rule. With 16
// runners that is 21 lines a table, and 65 in all with the two blank separators.
std::vector<std::string> MakeRaceTables(const TRace& race, const std::string& prefix) {
  std::vector<std::string> lines;
  for (int table = 0; table < 3; ++table) {
    const Table& t = kTables[table];
    const std::string dashes(t.dashes, '-');
    lines.push_back("【" + prefix + t.name + "】");
    lines.push_back(dashes);
    lines.push_back(t.header);
    lines.push_back(dashes);
    // Both limits are needed: the registered count may exceed the entries held in Member.
    for (int h = 1; h <= race.TorokuTosu && h < static_cast<int>(race.Member.size()); ++h) {
      lines.push_back(EntryLine(race, table, h));
    }
    lines.push_back(dashes);
    if (table < 2) lines.emplace_back();
  }
  return lines;
}

void LogTorigamiReport(TAutoHandleLog& log, const TTempKaime& temp) {
  if (temp.ByebyeCount() == 0) return;
  log.AddLog(std::string(40, '-'), true, false);
  log.AddLog("トリガミ回避機能により以下の買い目が削除されました", true, false);
  for (std::int32_t i = 0; i < temp.ByebyeCount(); ++i) {
    const _TempKaimeRec& k = temp.ByebyeKaime(i);
    const std::string kaime = FormatKaime(k.BakenShubetsu, k.Uma1, k.Uma2, k.Uma3);
    std::string horses;
    // Each branch cuts and right-aligns the bet to its own width, then fills up to nine characters
    // (6+3, 5+4, 8+1), so the odds line up.
    if (k.BakenShubetsu <= 2) {
      horses = Format("%6.6s", kaime.c_str()) + "   ";
    } else if (k.BakenShubetsu <= 6) {
      horses = Format("%5.5s", kaime.c_str()) + "    ";
    } else {
      horses = Format("%8.8s", kaime.c_str()) + " ";
    }
    log.AddLog(KakeshikiToName(k.BakenShubetsu) + horses + Format("%9.1f", k.Odds.Value()), false, true);
  }
  log.AddLog(std::string(40, '-'), true, false);
}

std::string MakeSisuCheckText(const TRace& race) {
  std::string text;
  if (Config == nullptr) return text;
  for (int s = 1; s <= 6; ++s) {
    std::string kubun, name;
    Config->GetGaibuSisuKubun(s, kubun);
    // A slot with no configured kind is not in use and is not reported as missing.
    if (kubun.empty() || race.GaibuSisuLoaded[static_cast<std::size_t>(s)] != 0) continue;
    // The heading is added with the first missing index, so an empty result means there is nothing
    // to report.
    if (text.empty()) text = "【指数存在チェック】\r\n";
    Config->GetGaibuSisuName(s, name);
    text += name + "がありませんでした。\r\n";
  }
  return text;
}
