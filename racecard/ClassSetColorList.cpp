/*
 * Assigns sire and dam-sire lines to the horses of UM or NU and paints the rows of a line in its
 * colours. UpdateKeito loads the line data, collects the horses through SelectHorses, then looks
 * up both lines horse by horse and writes them back in a single transaction. UpdateColor finds its
 * rows by the line ID and name stored there, so it has an effect only on horses that already carry
 * a line. Messages and progress go out through optional callbacks, and the counters and horse list
 * describe the latest UpdateKeito run.
 */
#include "racecard/ClassSetColorList.h"

#include <exception>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "import/ClassKeitoInfo.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/RunPace.h"
#include "race/UnitRaceQuery.h"

namespace {

constexpr const char* kTurnTo = "★ターントゥ系";
constexpr const char* kMrP = "★ミスタープロスペクター系";
constexpr const char* kNorthern = "★ノーザンダンサー系";
constexpr const char* kNasrullah = "★ナスルーラ系";
constexpr const char* kBlandford = "★ブランドフォード系";

constexpr std::int32_t kTurnToBack = 0xE16941;
constexpr std::int32_t kMrPBack = 0x00A5FF;
constexpr std::int32_t kNorthernBack = 0x32CD32;
constexpr std::int32_t kNasrullahBack = 0xE22B8A;
constexpr std::int32_t kBlandfordBack = 0x00FFFF;

// The text padded with blanks to `bytes` Shift-JIS bytes ("%-18s" of the Shift-JIS text).
std::string PadSjis(const std::string& utf8, std::size_t bytes) {
  // Counts the width by decoding the UTF-8 text. Unlike PadSjisBytes, this never cuts: a text
  // already at or over `bytes` is returned whole.
  std::size_t width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // The shift leaves the payload bits of the lead byte: for three bytes 0xFF >> 4 is 0x0F, for
    // two 0xFF >> 3 is 0x1F.
    char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    width += SjisCharWidth(cp);
    i += len;
  }
  return width >= bytes ? utf8 : utf8 + std::string(bytes - width, ' ');
}

// Today minus `years` years (29 February falls back to the 28th).
platform::Date YearsBefore(platform::Date today, int years) {
  std::chrono::year_month_day d{today.year() - std::chrono::years(years), today.month(), today.day()};
  // Taking years off a date keeps month and day, so 29 February can land in a year that lacks it.
  // Such a date is not ok(), and the 28th stands in.
  if (!d.ok()) d = std::chrono::year_month_day{d.year(), d.month(), std::chrono::day(28)};
  return d;
}

}  // namespace

// `key` serves twice: as text for the Key field and pasted into the names of the TConfig members.
// A key without matching BackColor and FontColor members does not compile.
#define FENLOW_LINE(tab, name, key, id, caption, back, white) \
  TKeitoLine { tab, name, #key, id, caption, back, white, &TConfig::BackColor##key, &TConfig::FontColor##key }

// Name and KeitoID are both compared with the database columns in UpdateColor, so a change to
// either one stops the colours from reaching rows stored under the old pair.
const std::array<TKeitoLine, 27> kKeitoLines = {
    FENLOW_LINE(kTurnTo, "ブライアンズタイム", BriansTime, "0101080201010101", "1985年生　シェア約１％", kTurnToBack, true),
    FENLOW_LINE(kTurnTo, "ヘイロー", Halo, "01010802010102", "1969年生　シェア約２％", kTurnToBack, true),
    FENLOW_LINE(kTurnTo, "サンデーサイレンス", SundaySilence, "0101080201010201", "1986年生　シェア約１６％", kTurnToBack, true),
    FENLOW_LINE(kTurnTo, "グラスワンダー", GrassWonder, "0101080201010102", "1995年生　シェア約４％", kTurnToBack, true),
    FENLOW_LINE(kTurnTo, "シンボリクリスエス", SymboliKrisS, "0101080201010103", "1999年生　シェア約３％", kTurnToBack, true),
    FENLOW_LINE(kTurnTo, "ゴールドアリュール", GoldAllure, "010108020101020105", "1999年生　シェア約２％", kTurnToBack, true),
    FENLOW_LINE(kTurnTo, "ネオユニヴァース", NeoUniverse, "010108020101020106", "2000年生　シェア約１％", kTurnToBack, true),
    FENLOW_LINE(kTurnTo, "ディープインパクト", DeepImpact, "010108020101020107", "2002年生　シェア約１６％", kTurnToBack, true),
    FENLOW_LINE(kMrP, "ミスタープロスペクター", MrProspector, "0101090101", "1970年生　シェア約０％", kMrPBack, false),
    FENLOW_LINE(kMrP, "ファピアノ", Fappiano, "010109010101", "1977年生　シェア約２％", kMrPBack, false),
    FENLOW_LINE(kMrP, "フォーティナイナー", FortyNiner, "010109010108", "1985年生　シェア約３％", kMrPBack, false),
    FENLOW_LINE(kMrP, "キングマンボ", Kingmambo, "010109010111", "1990年生　シェア約２％", kMrPBack, false),
    FENLOW_LINE(kMrP, "シーキングザゴールド", SeekingTheGold, "010109010109", "1985年生　シェア約１％", kMrPBack, false),
    FENLOW_LINE(kMrP, "キングカメハメハ", KingKamehameha, "01010901011101", "2001年生　シェア約１６％", kMrPBack, false),
    FENLOW_LINE(kMrP, "ゴーンウエスト", GoneWest, "010109010106", "1984年生　シェア約０％", kMrPBack, false),
    FENLOW_LINE(kNorthern, "グリーンデザート", GreenDesert, "01010803010501", "1983年生　シェア約１％", kNorthernBack, false),
    FENLOW_LINE(kNorthern, "ノーザンダンサー", NorthernDancer, "0101080301", "1961年生　シェア約２％", kNorthernBack, false),
    FENLOW_LINE(kNorthern, "ヴァイスリージェント", ViceRegent, "010108030102", "1967年生　シェア約１％", kNorthernBack, false),
    FENLOW_LINE(kNorthern, "ダンジグ", Danzig, "010108030105", "1977年生　シェア約２％", kNorthernBack, false),
    FENLOW_LINE(kNorthern, "サドラーズウェルズ", SadlersWells, "010108030108", "1981年生　シェア約２％", kNorthernBack, false),
    FENLOW_LINE(kNorthern, "ストームキャット", StormCat, "01010803010701", "1983年生　シェア約８％", kNorthernBack, false),
    FENLOW_LINE(kNorthern, "デインヒル", Danehill, "01010803010502", "1986年生　シェア約２％", kNorthernBack, false),
    FENLOW_LINE(kNasrullah, "エーピーインディ", APIndy, "01010801030101", "1989年生　シェア約４％", kNasrullahBack, true),
    FENLOW_LINE(kNasrullah, "ブラッシンググルーム", BlushingGroom, "010108010401", "1974年生　シェア約０％", kNasrullahBack, true),
    FENLOW_LINE(kNasrullah, "カロ", Caro, "01010801010101", "1967年生　シェア約０％", kNasrullahBack, true),
    FENLOW_LINE(kNasrullah, "サクラバクシンオー", SakuraBakushinO, "01010801020101", "1989年生　シェア約１％", kNasrullahBack, true),
    FENLOW_LINE(kBlandford, "ブランドフォード", Blandford, "010105", "1919年生　シェア約１％", kBlandfordBack, false),
};
#undef FENLOW_LINE

const std::array<const char*, 5> kKeitoTabs = {kTurnTo, kMrP, kNorthern, kNasrullah, kBlandford};

// The order differs from kKeitoLines (Halo is first here, second there), so entries have to be
// matched by Key and not by index. The spelling must equal the macro's `key`.
const std::array<const char*, 27> kSampleColorOrder = {
    "Halo",           "BriansTime",     "GrassWonder",  "SymboliKrisS",  "SundaySilence", "GoldAllure",
    "NeoUniverse",    "DeepImpact",     "MrProspector", "Fappiano",      "GoneWest",      "FortyNiner",
    "SeekingTheGold", "Kingmambo",      "KingKamehameha", "NorthernDancer", "ViceRegent",  "Danzig",
    "SadlersWells",   "GreenDesert",    "StormCat",     "Danehill",      "Caro",          "BlushingGroom",
    "SakuraBakushinO", "APIndy",        "Blandford"};

void TSetColorList::Message(const std::string& line) {
  if (AddMessage) AddMessage(line);
}

std::vector<_KyosobaMasterInfo> TSetColorList::SelectHorses(bool nar, bool noKeitoOnly, int nYearsAgo) {
  std::vector<_KyosobaMasterInfo> horses;
  const platform::Date cutoff = YearsBefore(platform::Clock::Today(), nYearsAgo);
  try {
    // The column numbers used below, 0 to 14, follow this list. A column inserted in the middle
    // shifts all those after it.
    platform::DbStatement st = dmdKV->conHorse.Prepare(
        std::string("SELECT 血統登録番号, 馬名, 競走馬抹消区分, 競走馬登録年月日, 繁殖登録番号父, 繁殖登録番号父父, "
                    "繁殖登録番号母父, 繁殖登録番号父父父, 繁殖登録番号母父父, 馬名父, 馬名母父, 系統ID, 系統名, "
                    "母父系統ID, 母父系統名 FROM ") +
        (nar ? "NU" : "UM"));
    // Reads a breeding number whether the column holds text or an integer. NULL, blanks,
    // non-digits and more than 18 digits give 0, which UpdateKeito takes as no known ancestor.
    // Eighteen digits still fit 64 bits, so stoll cannot overflow.
    const auto number = [&](int col) -> std::int64_t {
      if (st.IsNull(col)) return 0;
      const platform::DbValue v = st.GetValue(col);
      if (v.type() == platform::DbValue::Type::Text) {
        const std::string t(TrimBlanks(st.GetText(col)));
        if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos || t.size() > 18) return 0;
        return std::stoll(t);
      }
      return st.GetInt64(col);
    };
    while (st.Step()) {
      _KyosobaMasterInfo h;
      h.KeitoID = st.GetText(11);
      h.MFKeitoID = st.GetText(13);
      // Skipped only when both lines are present. A horse lacking one of them stays in, and
      // UpdateKeito tests the two sides again separately.
      if (noKeitoOnly && !h.KeitoID.empty() && !h.MFKeitoID.empty()) continue;
      const auto registered = st.GetDate(3);
      // Leaves out horses marked "1" that were registered before the cutoff. One registered on the
      // cutoff day itself, or without a date, stays in.
      if (TrimBlanks(st.GetText(2)) == "1" && registered && *registered < cutoff) continue;
      h.KettoTorokuNo = st.GetInt32(0);
      h.Bamei = st.GetText(1);
      h.HanshokuNoF = number(4);
      h.HanshokuNoFF = number(5);
      h.HanshokuNoMF = number(6);
      h.HanshokuNoFFF = number(7);
      h.HanshokuNoMFF = number(8);
      h.BameiF = st.GetText(9);
      h.BameiMF = st.GetText(10);
      h.KeitoName = st.GetText(12);
      h.MFKeitoName = st.GetText(14);
      horses.push_back(std::move(h));
    }
  } catch (const std::exception& e) {
    // A failure in mid-read is logged, and the horses gathered up to then are still returned and
    // processed.
    if (ErrorLog != nullptr)
      ErrorLog->WriteError(-999, nar ? "SelectNUInfo" : "SelectUMInfo", ExceptionClassName(e) + " " + e.what(), "");
  }
  return horses;
}

int TSetColorList::UpdateKeito(bool nar, bool noKeitoOnly, int nYearsAgo) {
  // Cleared before anything can fail, so that a run ending in -900 does not leave the previous
  // run's horses and counts behind.
  horses_.clear();
  sireCount_ = damSireCount_ = 0;
  platform::Database& db = dmdKV->conHorse;
  try {
    Message("系統の更新を開始します。");
    Message("系統情報の読み込み開始");
    TKeitoInfo keito;
    keito.SetKeitoInfo();
    // Checked before the transaction begins, so this early return has nothing to undo.
    if (keito.BTCache.empty()) {
      platform::ShowWarning("系統情報が取得できませんでした。２～３回試すと取得できることがあります。");
      return -900;
    }
    Message(nar ? "競走馬マスタ（地方）の読み込み開始" : "競走馬マスタ（中央）の読み込み開始");
    // The whole list is in memory before the first UPDATE, so no read cursor is open on the table
    // while its rows change.
    horses_ = SelectHorses(nar, noKeitoOnly, nYearsAgo);
    Message("競走馬に系統を設定開始");

    const std::string table = nar ? "NU" : "UM";
    const platform::DbValue today(platform::Clock::Today());
    // One transaction for the whole table: a kill leaves every horse as it was, and the walk
    // may keep the father links it reads while no one else can write HN.
    db.BeginTrans();
    keito.BeginFatherLinks();
    std::vector<std::string> pending;
    int position = 0;
    const int max = static_cast<int>(horses_.size());
    // The callback holds `pending` and `position` by reference. The loop just adds to them, and
    // the window hears of it when the callback runs, not once per horse.
    platform::RunPace pace([&] {
      for (const std::string& line : pending) Message(line);
      pending.clear();
      if (SetProgress) SetProgress(position, max);
    });
    try {
      // Both statements are prepared once and bound anew for each horse, which spares parsing the
      // SQL for every row.
      platform::DbStatement sire = db.Prepare("UPDATE " + table +
                                              " SET 系統ID = :系統ID, 系統名 = :系統名, 系統更新日 = :系統更新日 "
                                              "WHERE 血統登録番号 = :血統登録番号");
      platform::DbStatement dam = db.Prepare("UPDATE " + table +
                                             " SET 母父系統ID = :系統ID, 母父系統名 = :系統名, 母父系統更新日 = :系統更新日 "
                                             "WHERE 血統登録番号 = :血統登録番号");
      // Shared by both sides: the caller passes the statement and the counter that belong
      // together. The count and the message come after Run, so a failed horse adds to neither.
      const auto write = [&](platform::DbStatement& st, const _KyosobaMasterInfo& h, const std::string& id,
                             const std::string& name, const char* side, std::int32_t& counter) {
        try {
          st.Bind(":系統ID", platform::DbValue(id)).Bind(":系統名", platform::DbValue(name));
          st.Bind(":系統更新日", today).Bind(":血統登録番号", platform::DbValue(h.KettoTorokuNo));
          st.Run();
        } catch (const std::exception&) {
          return;  // a horse that cannot be written is passed over
        }
        pending.push_back(PadSjis(h.Bamei, 18) + side + name + "を設定しました。");
        ++counter;
      };
      for (const _KyosobaMasterInfo& h : horses_) {
        pace.Tick();
        // Without `noKeitoOnly` a horse that already has a line is looked up again and may get a
        // new one. With it, a horse listed for its missing dam-sire line keeps its sire line.
        if (h.HanshokuNoF > 0 && (!noKeitoOnly || h.KeitoID.empty())) {
          keito.SetUMKeitoInfo(h.HanshokuNoF, h.HanshokuNoFF, h.HanshokuNoFFF);
          // When the lookup finds no line the row is not touched, so an earlier assignment is not
          // blanked.
          if (!keito.KeitoID.empty()) write(sire, h, keito.KeitoID, keito.KeitoName, "の父系統に", sireCount_);
        }
        if (h.HanshokuNoMF > 0 && (!noKeitoOnly || h.MFKeitoID.empty())) {
          keito.SetUMMFKeitoInfo(h.HanshokuNoMF, h.HanshokuNoMFF);
          if (!keito.MFKeitoID.empty()) write(dam, h, keito.MFKeitoID, keito.MFKeitoName, "の母父系統に", damSireCount_);
        }
        ++position;
      }
    } catch (...) {
      // The father links end before the commit, as on the normal path. After the commit the
      // rethrow reaches the outer handler, which logs the error and finds no open transaction to
      // roll back.
      keito.EndFatherLinks();
      if (db.InTransaction()) db.CommitTrans();  // what was written so far stays
      throw;
    }
    keito.EndFatherLinks();
    db.CommitTrans();
    // Comes before the totals so that lines still waiting in `pending` are not shown after them.
    pace.Flush();
    Message("今回設定された父系統の件数：" + std::to_string(sireCount_));
    Message("今回設定された母父系統の件数：" + std::to_string(damSireCount_));
    Message("");
  } catch (const std::exception& e) {
    // A transaction is still open here if BeginFatherLinks failed, which lies outside the inner
    // try, or if a commit did not go through. In those cases the run's changes are undone.
    if (db.InTransaction()) db.RollbackTrans();
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "系統更新（準備処理）", ExceptionClassName(e) + " " + e.what(), "");
  }
  // Also reached after a logged failure: the bar goes back to empty and the result is 0, so the
  // return value tells a caller only about missing line data.
  if (SetProgress) SetProgress(0, 1);
  return 0;
}

void TSetColorList::UpdateColor(bool nar, const TKeitoLine& line, std::int32_t back, std::int32_t font,
                                bool overwrite) {
  const std::string table = nar ? "NU" : "UM";
  // Mark 2 protects both sides of a row, since sire and dam-sire share the one column. Overwriting
  // also sets the mark to 1, so the row is no longer protected in later runs.
  const std::string keep = overwrite ? "" : " AND 色の更新区分 <> 2";
  platform::Database& db = dmdKV->conHorse;
  // Turns an exception into false, so that a failed sire update does not keep the dam-sire update
  // from being tried.
  const auto run = [&](const std::string& sql) {
    try {
      platform::DbStatement st = db.Prepare(sql);
      st.Bind(":背景色", platform::DbValue(back)).Bind(":文字色", platform::DbValue(font));
      st.Bind(":系統ID", platform::DbValue(std::string(line.KeitoID))).Bind(":系統名", platform::DbValue(std::string(line.Name)));
      st.Run();
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  // Sire and dam-sire columns change together: a kill in between leaves both as they were.
  bool begun = false;
  try {
    db.BeginTrans();
    begun = true;
  } catch (const std::exception&) {
  }
  // The ID is compared for equality. "010109010101" begins with "0101090101", yet colouring the
  // shorter line leaves horses of the longer one alone.
  const bool sire = begun && run("UPDATE " + table +
                                 " SET 色の更新区分 = 1, 父背景色 = :背景色, 父文字色 = :文字色 "
                                 "WHERE 系統ID = :系統ID AND 系統名 = :系統名" + keep);
  const bool dam = begun && run("UPDATE " + table +
                                " SET 色の更新区分 = 1, 母父背景色 = :背景色, 母父文字色 = :文字色 "
                                "WHERE 母父系統ID = :系統ID AND 母父系統名 = :系統名" + keep);
  bool committed = false;
  if (begun) {
    try {
      // Commits even if one of the two updates failed, so the side that worked is kept.
      db.CommitTrans();
      committed = true;
    } catch (const std::exception&) {
      if (db.InTransaction()) db.RollbackTrans();
    }
  }
  // Success needs both the statement and the commit, so a failed commit turns both messages into
  // errors. An update that matched no row still counts as success.
  Message(sire && committed ? "　父系統（" + std::string(line.Name) + "）の色設定が終わりました。"
                            : std::string("父系統の色設定時に例外が発生しました。"));
  Message(dam && committed ? "母父系統（" + std::string(line.Name) + "）の色設定が終わりました。"
                           : std::string("母父系統の色設定時に例外が発生しました。"));
}

void TSetColorList::ResetColors() {
  platform::Database& db = dmdKV->conHorse;
  // Each table has its own transaction: if NU fails, UM stays reset.
  for (const char* table : {"UM", "NU"}) {
    try {
      db.BeginTrans();
      // There is no WHERE, so rows marked 2 lose their own colours as well, and the mark returns
      // to 0. The numbers equal kColorWhite and kColorBlack.
      db.Prepare(std::string("UPDATE ") + table +
                 " SET 色の更新区分 = 0, 父背景色 = 16777215, 父文字色 = 0, 母父背景色 = 16777215, 母父文字色 = 0")
          .Run();
      db.CommitTrans();
    } catch (const std::exception&) {
      if (db.InTransaction()) db.RollbackTrans();  // a table that cannot be reset is passed over
    }
  }
}
