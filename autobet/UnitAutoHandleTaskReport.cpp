/*
 * Turns a race's data into Japanese text lines: fixed-width tables, a report of removed bets, a
 * check for absent index data and blog text. MakeRaceTables takes title, rule length and header
 * from kTables and gets the matching rows from EntryLine, the two being tied together only by the
 * table number. Columns line up because names are padded by Shift-JIS bytes and numbers are
 * printed with fixed widths. Nothing is kept here between calls; results are returned, logged or
 * appended to the caller's list, and AddBlogKeito also reads that list to see whether its heading
 * is already there.
 */
#include "autobet/UnitAutoHandleTaskReport.h"

#include <cstdio>

#include "autobet/UnitAutoHandleTohyoText.h"
#include "core/ClassConfig.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "race/ClassRace.h"
#include "race/ClassTempKaime.h"
#include "race/UnitRaceQuery.h"

namespace {

// Text beyond 63 bytes is cut off without notice, so this suits single numbers and short bet
// notation, not names. The arguments reach a C variadic function: pass plain numbers or c_str(),
// with types that match the format.
template <class... Args>
std::string Format(const char* format, Args... args) {
  char text[64];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// The number of dashes is stored rather than measured, so a change to a table's columns needs a
// new count here.
struct Table {
  const char* name;
  std::size_t dashes;
  const char* header;
};

// The position is the table number that EntryLine branches on: 0 runners, 1 sire and dam-sire, 2
// indices. Reordering the rows here without changing those branches would put data under the wrong
// header.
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

// One block takes 51 columns while the name fits its 18 bytes and the numbers fit their widths, so
// the dam-sire block that follows starts in the same column on each row.
std::string Stats(const std::string& name, const _KettoSeiseki& s) {
  return " " + PadSjisBytes(name, 18) + "  " + Format("%5d", static_cast<int>(s.Runs)) + " " +
         Format("%5.1f", s.ShoRitsu) + " " + Format("%5.1f", s.RentaiRitsu) + " " + Format("%5.1f", s.FukushoRitsu) +
         " " + Format("%6.1f", s.TanKaishu);
}

// h is both the printed horse number and the index into race.Member; the caller keeps it in range.
std::string EntryLine(const TRace& race, int table, int h) {
  const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
  std::string line = Format("%2d", static_cast<int>(m.Wakuban)) + " " + Format("%02d", h) + " " + PadSjisBytes(m.Bamei, 18) +
                     " " + SexCodeToName(static_cast<std::uint8_t>(m.SeibetsuCode)) + Format("%2d", static_cast<int>(m.Barei));
  if (table == 0) {
    // The front of Kako supplies the previous run. A horse without past runs gets 0 for both
    // values, which PrevValue prints as "--".
    const _SeisekiCell* prev = m.Kako.empty() ? nullptr : &m.Kako.front();
    line += " 　" + Format("%2d", static_cast<int>(m.Ninki)) + " " + Format("%6.1f", race.OddsTansho(h).Odds / 10.0) +
            "   " + PrevValue(prev ? prev->Ninki : 0) + "   " + PrevValue(prev ? prev->Chakujun : 0) + " " + m.KishuName +
            " " + m.ChokyoshiName + " " + m.SeisanshaName;
  } else if (table == 1) {
    line += Stats(m.ChichiName, m.ChichiSeiseki) + Stats(m.HahaChichiName, m.HahaChichiSeiseki);
  } else {
    // Nine blanks stand in for an absent time so that the columns after it don't shift left.
    line += " " + (m.DmTime.empty() ? std::string(9, ' ') : FormatMinSecText(m.DmTime)) + "   " +
            Format("%4.1f", m.TmValue);
    // Index slots count from 1, so element 0 is not read. The sixth slot is followed by a wider
    // gap that sets the combined index apart.
    for (int s = 1; s <= 6; ++s) {
      line += " " + Format("%5.1f", m.GaibuSisu[static_cast<std::size_t>(s)]) + " " +
              Format("%2d", static_cast<int>(m.GaibuSisuRank[static_cast<std::size_t>(s)])) + "位" + (s < 6 ? "  " : "　  ");
    }
    line += Format("%5.1f", m.MatomeSisu) + " " + Format("%2d", static_cast<int>(m.MatomeSisuRank)) + "位";
  }
  return line;
}

}  // namespace

std::vector<std::string> MakeRaceTables(const TRace& race, const std::string& prefix) {
  std::vector<std::string> lines;
  for (int table = 0; table < 3; ++table) {
    const Table& t = kTables[table];
    const std::string dashes(t.dashes, '-');
    lines.push_back("【" + prefix + t.name + "】");
    lines.push_back(dashes);
    lines.push_back(t.header);
    lines.push_back(dashes);
    // Both limits are needed: element 0 of Member is skipped, and a registered count larger than
    // the vector must not lead past its end. With 18 registered and a size of 17, the last row is
    // horse 16.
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
    // Each branch yields nine columns (6+3, 5+4, 8+1), so the odds start at the same place
    // whatever the bet type. The precision also cuts longer notation to the field width.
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
    // A slot without a kubun is not configured and is no reason for a message; a non-zero loaded
    // flag means the race has its data.
    if (kubun.empty() || race.GaibuSisuLoaded[static_cast<std::size_t>(s)] != 0) continue;
    // The heading is written only at the first missing index, so an empty result tells the caller
    // that nothing is missing.
    if (text.empty()) text = "【指数存在チェック】\r\n";
    Config->GetGaibuSisuName(s, name);
    text += name + "がありませんでした。\r\n";
  }
  return text;
}

namespace {

// Course name, race number "%.2d", the detailed track name without its full-width blanks and
// the distance "%.4d".
std::string BlogRaceText(const TRace& race, const char* raceMark, const char* metre) {
  std::string track = TrackCodeToDetailName(race.TrackCode);
  // Erases by the literal's byte length, since a full-width blank takes several bytes and removing
  // only one would leave broken text. Each pass removes one blank, so the loop ends.
  for (std::size_t p; (p = track.find("　")) != std::string::npos;) track.erase(p, std::string("　").size());
  return CourseCodeToName(race.KeibajoCode) + Format("%02d", static_cast<int>(race.RaceNo)) + raceMark + track +
         Format("%04d", static_cast<int>(race.Kyori)) + metre;
}

}  // namespace

void AddBlogPickHeading(const TRace& race, std::vector<std::string>& list) {
  list.emplace_back();
  list.push_back("【" + BlogRaceText(race, "R　", "m ") + JokenCodeToName(race.JokenCode) + "】");
}

// umaban indexes race.Member without a check, so it must be below the vector's size. The
// percentages are all the sire's, not the horse's own.
void AddBlogPick(const TRace& race, int umaban, std::vector<std::string>& list) {
  const _MemberInfo& m = race.Member[static_cast<std::size_t>(umaban)];
  const _KettoSeiseki& s = m.ChichiSeiseki;
  list.push_back(Format("%02d", umaban) + "番：" + m.Bamei);
  list.push_back("父　：" + m.ChichiName);
  list.push_back("勝　率：" + Format("%5.1f", s.ShoRitsu) + "％");
  list.push_back("連対率：" + Format("%5.1f", s.RentaiRitsu) + "％");
  list.push_back("複勝率：" + Format("%5.1f", s.FukushoRitsu) + "％");
  list.push_back("単勝回収率：" + Format("%6.1f", s.TanKaishu) + "％");
  list.push_back("複勝回収率：" + Format("%6.1f", s.FukuKaishu) + "％");
  list.emplace_back();
}

void AddBlogKeito(const TRace& race, platform::Date runDay, const std::string& keitoUrl, const std::string& horseSiteUrl,
                  std::vector<std::string>& list) {
  for (int h = 1; h <= race.TorokuTosu && h < static_cast<int>(race.Member.size()); ++h) {
    const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
    if (m.KeitoName != "インリアリティ") continue;
    // The empty list is the only sign that the heading is still due. Passing the same list for
    // race after race gives one heading in total; a list that already holds other text gets none.
    if (list.empty()) {
      // iso_encoding numbers Monday 1 to Sunday 7, and WeekdayToName is given that numbering;
      // c_encoding would hand it 0 for Sunday.
      const std::chrono::weekday wd{std::chrono::sys_days{runDay}};
      list.push_back("がんばれ！ゴドルフィンアラビアン！" + Format("%02u", static_cast<unsigned>(runDay.month())) + "月" +
                     Format("%02u", static_cast<unsigned>(runDay.day())) + "日" + WeekdayToName(static_cast<int>(wd.iso_encoding())) +
                     "に末裔が出走します！");
      list.push_back("「三大始祖」ゴドルフィンアラビアンの日本国内のシェア、");
      list.push_back("非常に数少ない現役馬の情報や成績はコチラをご覧ください。");
      list.push_back(keitoUrl);
      list.emplace_back();
      list.push_back("◆◆◆◆◆　出走情報　◆◆◆◆◆");
    }
    list.push_back("・" + BlogRaceText(race, "Ｒ", "ｍ　") + Format("%2d", h) + "番");
    list.push_back("　" + m.Bamei + "が出走！");
    // Nothing is inserted between the address and "horse/", so horseSiteUrl has to end with a
    // slash.
    list.push_back(horseSiteUrl + "horse/" + std::to_string(m.KettoTorokuBango) + "/");
  }
}
