// Loading a race: the header from レース詳細 and the runner entries from 馬毎レース情報, by
// index seeks on the data module's reference cursors. The model only reads the databases.

#include <exception>
#include <string>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "core/jString.h"
#include "race/ClassRace.h"
#include "race/ClassRaceLoadSupport.h"
#include "race/UnitRaceNumber.h"
#include "race/UnitRaceQuery.h"

using race_load::Number;

namespace {

// Fills the race object in two stages: the header fields first, then one Member slot per runner,
// indexed by horse number. The header has to come first, because the runner walk compares its row
// count with TorokuTosu, which the header load sets and limits. The full and the lite runner loads
// share one routine; the lite one leaves out the display texts and most result columns. A
// std::exception in either stage is logged and turned into a return code.
constexpr const char* kProcessRaceInfo = "RaceClass - レース情報読込";
constexpr const char* kProcessDenma = "RaceClass - 出馬表情報読込";

}  // namespace

// Does nothing without an error log, so the loaders can call it unconditionally. extraContent is
// appended directly to the race detail, so a caller that wants a line break has to supply it.
void TRace::LogLoadFailure(int code, const char* process, const std::string& message,
                           const std::string& extraContent) const {
  if (ErrorLog == nullptr) return;
  ErrorLog->WriteError(code, process, RaceDetail() + extraContent, message);
}

// Fields are assigned as they are read, so an exception part-way leaves the earlier ones already
// changed. A race that is not found returns kRaceFailure without a log entry and before any field
// is touched.
int TRace::LoadRaceInfo() {
  try {
    TKVTable& t = race_load::Cursors(&TdmdKV::tblRefRace);
    t.Open();
    if (!t.Seek({platform::DbValue(KaisaiDate), platform::DbValue(KeibajoCode), platform::DbValue(RaceNo)}))
      return kRaceFailure;
    DataKubun = t.GetText("データ区分");
    KeibajoName = CourseCodeToName(KeibajoCode);
    KaisaiKai = Number<std::uint8_t>(t, "開催回");
    KaisaiNichime = Number<std::uint8_t>(t, "開催日目");
    KyosoName = t.GetText("競走名本題");
    KyosoName10 = t.GetText("競走名略称10文字");
    KyosoName3 = t.GetText("競走名略称3文字");
    JushoKaiji = t.GetInt32("重賞回次");
    GradeCode = t.GetText("グレードコード");
    GradeName = GradeCodeToName(GradeCode);
    ShubetsuCode = t.GetInt32("競走種別コード");
    ShubetsuName = ShubetsuCodeToName(ShubetsuCode);
    KigoCode = t.GetText("競走記号コード");
    JuryoCode = t.GetInt32("重量種別コード");
    JuryoName = JuryoCodeToName(JuryoCode);
    JokenCode = t.GetInt32("競走条件コード最若年条件");
    JokenName = JokenCodeToName(JokenCode);
    JokenMeisho = t.GetText("競走条件名称");
    Kyori = t.GetInt32("距離");
    TrackCode = Number<std::uint8_t>(t, "トラックコード");
    TrackType = static_cast<std::uint8_t>(TrackCodeToTrackType(TrackCode));
    CourseKubun = TrimText(t.GetText("コース区分"));
    static constexpr const char* kHonshokin[] = {"本賞金1", "本賞金2", "本賞金3", "本賞金4", "本賞金5"};
    // The loop follows the size of Honshokin, so that array must not grow beyond the five column
    // names listed above.
    for (std::size_t i = 0; i < Honshokin.size(); ++i) Honshokin[i] = RoundToInt32Or(t.GetDouble(kHonshokin[i]), 0);
    HassoJikoku = t.GetText("発走時刻");
    // "1540" becomes "15:40"; a text of two characters or fewer keeps the colon with nothing after
    // it, so an empty time gives ":".
    HassoTime = HassoJikoku.substr(0, 2) + ":" + (HassoJikoku.size() > 2 ? HassoJikoku.substr(2, 2) : "");
    TorokuTosu = Number<std::uint8_t>(t, "登録頭数");
    ShussoTosu = Number<std::uint8_t>(t, "出走頭数");
    TenkoCode = Number<std::uint8_t>(t, "天候コード");
    TenkoName = TenkoCodeToName(static_cast<std::uint8_t>(TenkoCode));
    ShibaBabaCode = t.GetText("芝馬場状態コード");
    DirtBabaCode = t.GetText("ダート馬場状態コード");
    Surface = static_cast<std::uint8_t>(TrackCodeToSurface(TrackCode));
    // At distance 200 the two going columns together hold a moisture value in tenths, so 23
    // becomes 2.3, and no going code applies. Elsewhere the same columns are separate turf and
    // dirt codes.
    if (Kyori == 200) {
      const std::int32_t tenths = BaneiSuibunTenths(ShibaBabaCode, DirtBabaCode);
      Suibun = tenths / 10.0;
      BabaName = SuibunText(tenths);
      SuibunKubun = Config != nullptr ? Config->GetSuibunKubun(true, Suibun) : 0;
      BabaCode = 0;
    } else {
      const int turf = DecimalTextOr0(ShibaBabaCode);
      const int dirt = DecimalTextOr0(DirtBabaCode);
      // The dirt code is checked before its cast because a byte would wrap: 300 would turn into
      // 44, whereas here it becomes 0.
      BabaCode = static_cast<std::uint8_t>(
          PickBySurface(TrackCode, turf, static_cast<std::uint8_t>(dirt >= 0 && dirt <= 255 ? dirt : 0)));
      BabaName = BabaCodeToName(BabaCode);
    }
    MakeRaceTitle(RaceTitle);
    if (TorokuTosu > kMaxUma) {
      // A race holds at most 24 entries; a larger count would index past them in every loop.
      LogLoadFailure(kRaceFailure, kProcessRaceInfo,
                     "登録頭数 " + std::to_string(TorokuTosu) + " を " + std::to_string(kMaxUma) + " 頭に制限しました");
      // Lowering the count is logged but does not fail the load. LoadDenmaRows later compares its
      // rows with this lowered value.
      TorokuTosu = kMaxUma;
    }
    return kRaceOk;
  } catch (const std::exception& e) {
    LogLoadFailure(kRaceException, kProcessRaceInfo, e.what());
    return kRaceException;
  }
}

int TRace::LoadDenma() { return LoadDenmaRows(false); }

int TRace::LoadDenmaLite() { return LoadDenmaRows(true); }

// Walks the race's rows once and stores each runner under its own horse number. Unlike
// LoadRaceInfo, it returns kRaceFailure after an exception, although the log entry carries
// kRaceException. Runners stored before a failure stay in Member.
int TRace::LoadDenmaRows(bool lite) {
  int rows = 0;
  try {
    // The separate simulation cursor serves only the lite load, and only when UseSimCursor is 1.
    TKVTable& t = race_load::Cursors(lite && UseSimCursor == 1 ? &TdmdKV::tblRefDenmaSim : &TdmdKV::tblRefDenma);
    platform::DbReadScope scope(t.Connection());
    t.Open();
    // Horse numbers start at 1, so a key ending in 0 lies just before the race's first runner.
    const platform::DbValue key[] = {platform::DbValue(KaisaiDate), platform::DbValue(KeibajoCode),
                                     platform::DbValue(RaceNo), platform::DbValue(0)};
    bool ninkiMissing = false;
    const int entries = EntryCount();
    // The race's runners in 馬番 order, read by one walk of the race's rows.
    const int walked = t.ForEachAfter(key, [&] {
      // Needed for an entry count of 0, where even the first row must not be stored; otherwise the
      // return at the end of the callback stops the walk.
      if (rows >= entries) return false;
      const std::int64_t umaban = t.GetInt64("馬番");
      // The number comes from the database and indexes Member, so it is checked before the slot is
      // touched.
      if (umaban < 1 || umaban > kMaxUma) throw std::out_of_range("馬番 " + std::to_string(umaban) + " は範囲外です");
      _MemberInfo& m = Member[static_cast<std::size_t>(umaban)];
      m.Wakuban = Number<std::uint8_t>(t, "枠番");
      m.KettoTorokuBango = t.GetInt64("血統登録番号");
      m.Bamei = TrimText(t.GetText("馬名"));
      m.UmaKigo = TrimText(t.GetText("馬記号コード"));
      m.SeibetsuCode = Number<std::uint8_t>(t, "性別コード");
      m.SeibetsuName = SexCodeToName(static_cast<std::uint8_t>(m.SeibetsuCode));
      m.Barei = Number<std::uint8_t>(t, "馬齢");
      m.ChokyoshiCode = t.GetInt32("調教師コード");
      m.ChokyoshiName = t.GetText("調教師名略称");
      m.BanushiCode = t.GetInt32("馬主コード");
      m.KishuCode = t.GetInt32("騎手コード");
      m.KishuName = t.GetText("騎手名略称");
      m.IjoCode = Number<std::uint8_t>(t, "異常区分コード");
      // Only codes 1 to 3 are carried over; a code of 4, for example, leaves 0 here while IjoCode
      // keeps it.
      m.Torikeshi = m.IjoCode >= 1 && m.IjoCode <= 3 ? m.IjoCode : 0;
      m.Futan = t.GetDouble("負担重量");
      // Ban'ei horses (breed codes "A" to "I") carry their weight in hexadecimal.
      const std::string breed = t.GetText("品種コード");
      const bool hex = breed >= "A" && breed <= "I";
      const std::string weight = t.GetText("馬体重");
      m.Bataiju = hex ? HexTextOr0(weight) : DecimalTextOr0(weight);
      const std::string results = t.GetText("データ区分");
      // This compares text, so letters count as results too: "7" and "A" pass, "2" and an empty
      // text do not.
      const bool hasResults = results >= "3";
      const std::uint8_t ninki = Number<std::uint8_t>(t, "単勝人気順");
      if (lite) {
        m.Ninki = ninki;
        if (hasResults) m.Chakujun = Number<std::uint8_t>(t, "確定着順");
      } else {
        m.SeireiText = SexAgeText(static_cast<std::uint8_t>(m.SeibetsuCode), static_cast<std::uint8_t>(m.Barei));
        m.ZogenText = hex ? FormatBataijuZogenHex(t.GetText("増減符号"), t.GetText("増減差"))
                          : FormatBataijuZogen(t.GetText("増減符号"), t.GetText("増減差"));
        m.Blinker = t.GetInt64("ブリンカー使用区分") == 1 ? "B" : "";
        if (hasResults) {
          m.Chakujun = Number<std::uint8_t>(t, "確定着順");
          m.SohaTime = t.GetInt32("走破タイム");
          m.Chakusa[0] = CutSjisBytes(t.GetText("着差コード"), 3);
          m.Chakusa[1] = CutSjisBytes(t.GetText("＋着差コード"), 3);
          m.Chakusa[2] = CutSjisBytes(t.GetText("＋＋着差コード"), 3);
          for (std::size_t c = 0; c < 4; ++c) m.Corner[c] = t.GetInt32(race_load::kCornerColumns[c]);
          // A rank of 0 is accepted only for a runner with a Torikeshi code. For any other it
          // means the rank is absent, and the odds are loaded once the walk is over.
          if (m.Torikeshi != 0 || ninki != 0) m.Ninki = ninki;
          else ninkiMissing = true;
        }
        std::string keiro = TrimText(t.GetText("毛色コード"));
        if (keiro.size() >= 4) keiro.resize(keiro.size() - 2);
        m.Keiro = keiro;
      }
      ++rows;
      return rows < entries;
    });
    // No runner of the race: the race is not found only when no row comes after it at all.
    if (walked == 0 && !t.SeekAfter(key)) return kRaceNotFound;
    if (ninkiMissing) {
      // Course codes from 11 up take the local odds and lower ones the central odds: "05" is
      // central, "42" local.
      if (DecimalTextOr0(KeibajoCode) >= 11) LoadBakenOddsNAR(1);
      else LoadBakenOddsJRA(1);
      SetOddsNinkiForce();
    }
    // A bracket table that cannot be built (logged by it) fails the load as well.
    if (SetWakuInfo() != kRaceOk) return kRaceFailure;
    // Fewer rows than registered entries is a failure even though each row was read correctly.
    return rows == TorokuTosu ? kRaceOk : kRaceFailure;
  } catch (const std::exception& e) {
    LogLoadFailure(kRaceException, kProcessDenma, e.what());
    return kRaceFailure;
  }
}
