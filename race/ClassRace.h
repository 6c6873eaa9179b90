#pragma once
// One race in memory (`TRace`): the header, the eight brackets, up to 24 runner entries, the
// odds of every bet type with the sale flags and the bet-combination list. The model is read and
// in a few places written field by field by the screens; the operations fill it.
//
// Indexing. Arrays indexed by a number of the racing world keep that number as their index:
// `Member[h]` is horse number h (1 .. 24), `Waku[w]` bracket w (1 .. 8), `Hatsubai[b]` bet type
// b (1 .. 8), `GaibuSisu[s]` slot s (1 .. 6); element 0 of these arrays is never used. The odds
// tables are `TOddsTable`s addressed by their numbers as well (`OddsUmaren(3, 7)`), through a
// checked lookup: a number outside a table's range never reaches memory.
//
// Every number that comes from a file, a record or a caller is checked before it indexes a fixed
// array; a number out of range is refused with the operation's failure code and an error entry,
// never read or written past an array.
//
// Names used by the race card, the simulation and automatic betting for the same fields:
//   AvgRaceCountF / AvgRaceCountMF  -> KettoAvgRuns / BoKettoAvgRuns
//   SuibunClass -> SuibunKubun; SyubetuCode -> ShubetsuCode
//   Uma (runner entries) -> Member; KettoSeisekiF / KettoSeisekiMF -> ChichiSeiseki /
//   HahaChichiSeiseki (RaceCount -> Runs, Ritsu1..3 -> ShoRitsu, RentaiRitsu, FukushoRitsu,
//   TanKaiRitsu / FukuKaiRitsu -> TanKaishu / FukuKaishu)
//   SexCode -> SeibetsuCode; TanshoNinki -> Ninki; KakuteiJyuni -> Chakujun;
//   FHanshokuNum / MFHanshokuNum -> ChichiHanshoku / HahaChichiHanshoku; FBamei / MFBamei ->
//   ChichiName / HahaChichiName; BreederCode / BreederName -> SeisanshaCode / SeisanshaName;
//   CustomSisu / CustomSisuRank -> MatomeSisu / MatomeSisuRank; MingTimeRank -> DmRank;
//   MingTaisenScore / MingTaisenRank -> TmValue / TmRank; SisuBAOTOK ... SisuQXI -> BaoTok ...
//   Qxi; KakoSeiseki -> Kako
//   TanshoOdds, UmarenOdds, WideOdds, UmatanOdds, SanrenpukuOdds, SanrentanOdds -> OddsTansho,
//   OddsUmaren, OddsWide, OddsUmatan, OddsSanrenpuku, OddsSanrentan

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Clock.h"
#include "race/ClassRaceSearch.h"

// Status codes of the race model.
inline constexpr int kRaceOk = 0;
inline constexpr int kRaceFailure = -900;
inline constexpr int kRaceNotFound = -902;
inline constexpr int kRaceException = -999;

inline constexpr int kMaxUma = 24;        // runner entries of a race (local racing)
inline constexpr int kMaxWaku = 8;        // brackets
inline constexpr int kUmabanPerWaku = 4;  // entries one bracket can hold
inline constexpr int kKaimeListSize = 4897;

// One bracket.
struct _WakuInfo {
  std::uint8_t UmaCount = 0;     // entries, scratched ones included
  std::uint8_t ShussoCount = 0;  // runners, scratched ones excluded
  std::array<std::uint8_t, kUmabanPerWaku> Umaban{};  // first four entries; 0 where none
};

// Result aggregate of the sire or the dam-sire of a runner.
struct _KettoSeiseki {
  std::uint8_t Found = 0;
  std::string Name;
  std::int32_t Chaku1 = 0;
  std::int32_t Chaku2 = 0;
  std::int32_t Chaku3 = 0;
  std::int32_t Runs = 0;
  double ShoRitsu = 0;
  double RentaiRitsu = 0;
  double FukushoRitsu = 0;
  double TanKaishu = 0;
  double FukuKaishu = 0;
  double ExportScore = 0;
};

// One past run of a runner. Short texts hold at most the bytes their comment gives.
struct _SeisekiCell {
  std::string DataKubun;
  platform::Date KaisaiDate{};
  std::string DateText;  // 5 bytes, "mm/dd"
  std::string KeibajoCode;
  std::uint8_t RaceNo = 0;
  std::string RaceShortName;  // 6 bytes
  std::uint8_t Umaban = 0;
  std::string GradeCode;
  std::string JokenShort;  // 4 bytes
  std::int32_t Kyori = 0;
  std::uint8_t TrackCode = 0;
  std::uint8_t TrackType = 0;
  std::string TorokuTosuText;  // 2 bytes
  std::uint8_t ShussoTosu = 0;
  std::uint8_t BabaCode = 0;
  double Suibun = 0;
  std::string SisuText;  // no loader fills it
  double Futan = 0;
  std::string Blinker;  // 1 byte
  std::int32_t KishuCode = 0;
  std::string KishuName;  // 8 bytes
  std::string Bataiju;    // 3 bytes
  std::uint8_t Nyusen = 0;
  std::uint8_t Chakujun = 0;
  std::uint8_t Corner4 = 0;
  std::string IjoShort;  // 3 bytes; no loader fills it
  std::string ChakujunText;
  std::string TimeSa;     // 4 bytes
  std::int32_t Ninki = 0;
  std::string NinkiText;  // 2 bytes
  std::string Agari3F;
  std::string CornerText;  // 8 bytes
  std::array<std::uint16_t, 4> Corner{};
  std::int32_t SohaTime = 0;
  std::int32_t IntervalAfter = 0;
  std::int32_t IntervalBefore = 0;
  std::uint8_t Kyakushitsu = 0;
};

// One runner entry.
struct _MemberInfo {
  std::uint8_t Torikeshi = 0;
  std::uint8_t Wakuban = 0;
  std::int64_t KettoTorokuBango = 0;
  std::string Bamei;
  std::string UmaKigo;
  std::int32_t SeibetsuCode = 0;
  std::string SeibetsuName;
  std::string Keiro;
  std::uint16_t Barei = 0;
  std::int32_t ChokyoshiCode = 0;
  std::string ChokyoshiName;
  std::int32_t BanushiCode = 0;
  double Futan = 0;
  std::string Blinker;
  std::int32_t KishuCode = 0;
  std::string KishuName;
  std::uint8_t KishuChanged = 0;
  std::int32_t Bataiju = 0;
  std::string ZogenText;
  std::uint8_t IjoCode = 0;
  std::uint8_t Chakujun = 0;
  std::int32_t SohaTime = 0;
  std::array<std::string, 3> Chakusa;  // 3 bytes each
  std::array<std::int32_t, 4> Corner{};
  std::uint8_t Ninki = 0;
  std::array<std::uint8_t, 4> UmaSelect{};  // first .. fourth pick
  std::int64_t ChichiHanshoku = 0;
  std::int64_t HahaHanshoku = 0;
  std::int64_t HahaChichiHanshoku = 0;
  std::string ChichiName;
  std::string HahaName;
  std::string HahaChichiName;
  std::string KeitoId;
  std::string KeitoName;
  std::string BoKeitoId;
  std::string BoKeitoName;
  std::int32_t ChichiKettoBango = 0;
  std::int32_t HahaChichiKettoBango = 0;
  std::int32_t ChichiBackColor = 0;
  std::int32_t ChichiFontColor = 0;
  std::int32_t HahaChichiBackColor = 0;
  std::int32_t HahaChichiFontColor = 0;
  std::string ChichiSanchi;
  std::string HahaChichiSanchi;
  std::int32_t ChichiSeinen = 0;
  std::int32_t HahaChichiSeinen = 0;
  std::string SeisanshaCode;
  std::string SeisanshaName;
  _KettoSeiseki ChichiSeiseki;
  _KettoSeiseki HahaChichiSeiseki;
  std::string SeireiText;
  std::vector<double> SisuValue;         // per catalogue item
  std::vector<double> HoseiValue;        // per catalogue item
  std::vector<std::uint8_t> SisuRank;    // per catalogue item
  std::vector<std::int64_t> SisuRitsu;   // per catalogue item; fixed point, value x 10,000
  double KettoSisuWork = 0;
  double KettoSisuBase = 0;
  double KakoSisuRatioMax = 0;
  double KakoSisuRatioAvg = 0;
  double KettoSisu = 0;
  std::int32_t KettoSisuRank = 0;
  double ExportSisu = 0;
  double MatomeSisu = 0;
  std::int32_t MatomeSisuRank = 0;
  double BaoTok = 0;
  std::int32_t BaoTokRank = 0;
  double BaoYts = 0;
  std::int32_t BaoYtsRank = 0;
  double Mvn = 0;
  std::int32_t MvnRank = 0;
  double Zrn = 0;
  std::int32_t ZrnRank = 0;
  double Plx = 0;
  std::int32_t PlxRank = 0;
  double Qxi = 0;
  std::int32_t QxiRank = 0;
  double YosoSisu = 0;
  std::int32_t YosoSisuRank = 0;
  std::int32_t YosoMark = 0;
  std::int32_t YosoMarked = 0;
  std::string DmDataKubun;
  std::string DmTime;
  std::string DmGosaPlus;
  std::string DmGosaMinus;
  double DmTimeValue = 0;
  std::int32_t DmRank = 0;
  std::string TmText;
  double TmValue = 0;
  std::int32_t TmRank = 0;
  std::array<double, 7> GaibuSisu{};            // slots 1 .. 6
  std::array<std::int32_t, 7> GaibuSisuRank{};  // slots 1 .. 6
  std::vector<_SeisekiCell> Kako;               // cell 0 the newest run
};

// The odds of one combination.
struct _OddsCell {
  std::int32_t Odds = 0;   // odds x 10; 0 when none were read
  std::int64_t Ritsu = 0;  // hit rate in percent, fixed point x 10,000
  std::int32_t Ninki = 0;
};

// One entry of the bet-combination list.
struct _KaimeInfo {
  std::uint8_t Selected = 0;
  std::uint8_t BakenShubetsu = 0;
  std::uint8_t Uma1 = 0;
  std::uint8_t Uma2 = 0;
  std::uint8_t Uma3 = 0;
  std::int32_t Odds = 0;  // odds x 10
  double Ritsu = 0;       // hit rate in percent
  std::int32_t Kingaku = 0;
};

// An odds table of fixed size addressed by the numbers of its combination, each dimension d
// covering the numbers Lo[d] .. Lo[d] + N[d] - 1. `Find` answers nullptr for a number outside
// the table; `operator()` throws std::out_of_range then.
template <int Lo1, int N1, int Lo2 = 0, int N2 = 1, int Lo3 = 0, int N3 = 1>
class TOddsTable {
 public:
  static constexpr std::size_t kCells = static_cast<std::size_t>(N1) * N2 * N3;

  _OddsCell* Find(int a, int b = Lo2, int c = Lo3) {
    const std::size_t i = Index(a, b, c);
    if (i >= kCells) return nullptr;
    touched_ = true;
    return &cells_[i];
  }
  const _OddsCell* Find(int a, int b = Lo2, int c = Lo3) const {
    const std::size_t i = Index(a, b, c);
    return i < kCells ? &cells_[i] : nullptr;
  }
  _OddsCell& operator()(int a, int b = Lo2, int c = Lo3) {
    _OddsCell* cell = Find(a, b, c);
    if (cell == nullptr) throw std::out_of_range("odds table: number out of range");
    return *cell;
  }
  const _OddsCell& operator()(int a, int b = Lo2, int c = Lo3) const {
    const _OddsCell* cell = Find(a, b, c);
    if (cell == nullptr) throw std::out_of_range("odds table: number out of range");
    return *cell;
  }

  std::array<_OddsCell, kCells>& cells() {
    touched_ = true;
    return cells_;
  }
  const std::array<_OddsCell, kCells>& cells() const { return cells_; }

  // Sets the odds (and, with `ninki`, the popularity) of every cell to 0. The large tables are
  // walked only when a writable cell was handed out since the last reset: a race that never
  // loaded the bet type's odds costs nothing here.
  void ResetOdds(bool ninki) {
    if (!touched_) return;
    for (_OddsCell& cell : cells_) {
      cell.Odds = 0;
      if (ninki) cell.Ninki = 0;
    }
    touched_ = false;
  }

 private:
  static std::size_t Index(int a, int b, int c) {
    if (a < Lo1 || a >= Lo1 + N1 || b < Lo2 || b >= Lo2 + N2 || c < Lo3 || c >= Lo3 + N3) return kCells;
    return (static_cast<std::size_t>(a - Lo1) * N2 + static_cast<std::size_t>(b - Lo2)) * N3 +
           static_cast<std::size_t>(c - Lo3);
  }
  std::array<_OddsCell, kCells> cells_{};
  bool touched_ = true;
};

using TOddsByUma = TOddsTable<1, 24>;                          // 単勝, 複勝
using TOddsWakuren = TOddsTable<1, 8, 1, 8>;                   // [first 1..8][second 1..8]
using TOddsUmaPair = TOddsTable<1, 23, 2, 23>;                 // 馬連, ワイド [1..23][2..24]
using TOddsUmatan = TOddsTable<1, 24, 1, 24>;                  // [1..24][1..24]
using TOddsSanrenpuku = TOddsTable<1, 22, 2, 22, 3, 22>;       // [1..22][2..23][3..24]
using TOddsSanrentan = TOddsTable<1, 24, 1, 24, 1, 24>;        // [1..24]^3

class TRace {
 public:
  // `sisuItemCount` is the index catalogue's item count at creation: the per-item arrays get
  // one element per item. (Floating-point exceptions are masked by default on this platform,
  // which is what the model relies on; nothing is changed here.)
  explicit TRace(std::uint8_t useSimCursor = 0, int sisuItemCount = 0);
  TRace(const TRace&) = delete;
  TRace& operator=(const TRace&) = delete;

  // ---- Race key and reset ---------------------------------------------------------------
  void ClearRace();
  void SetRace(const std::string& keibajoCode, std::uint8_t raceNo, platform::Date kaisaiDate);
  void SetRaceReset(const std::string& keibajoCode, std::uint8_t raceNo, platform::Date kaisaiDate,
                    std::uint8_t resetSelect);

  // ---- Odds (day files) -----------------------------------------------------------------
  int LoadOddsJRA();
  int LoadOddsNAR();
  int LoadBakenOddsJRA(std::uint8_t bakenShubetsu);
  int LoadBakenOddsNAR(std::uint8_t bakenShubetsu);
  int ReadOddsO1(std::uint8_t bakenShubetsu, std::uint8_t isJRA);
  int ReadOddsO2(std::uint8_t isJRA);
  int ReadOddsO3(std::uint8_t isJRA);
  int ReadOddsO4(std::uint8_t isJRA);
  int ReadOddsO5(std::uint8_t isJRA);
  int ReadOddsO6(std::uint8_t isJRA);
  // Stores one odds item (laid out as in the day file) into its table. Answers false when the
  // item failed (logged, and the bet type's sale flag set off); an ignored item answers true.
  bool SetOddsCell(std::uint8_t bakenShubetsu, std::string_view item);
  // True when the lookup succeeded; false for a number outside the table (logged; KaimeText,
  // Odds and Ritsu are then left as they were). A bet type outside 1 .. 8 chooses no cell:
  // true, KaimeText empty, Odds and Ritsu as given.
  bool GetOdds(std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2, std::uint8_t uma3,
               std::string& kaimeText, double& odds, double& ritsu);

  // ---- Sale, validity, brackets, popularity -----------------------------------------------
  bool IsHatsubai(std::uint8_t bakenShubetsu) const;
  bool IsOddsLoaded() const;
  bool IsValidKaime(std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2, std::uint8_t uma3) const;
  int CountShusso() const;
  // 0, or -900 (logged) for a bracket number above 8 or a fifth entry in one bracket; the
  // bracket table then holds what was built before the bad entry.
  int SetWakuInfo();
  void ClearUmaSelect();
  void SetOddsNinki();
  void SetOddsNinkiForce();
  void AllocKakoSeiseki();
  void ClearSisuSelect();

  // ---- Bet-combination list ---------------------------------------------------------------
  void ClearKaimeList(int lastIndex);
  int AddKaime(std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2, std::uint8_t uma3);
  int MakeKaime(std::uint8_t bakenShubetsu, std::uint8_t option);
  void HaibunKaime(int mode, std::int32_t amount, std::int32_t& count, std::int64_t& total);
  void SortKaimeByRitsu();

  // ---- Whether an aggregation row's key fits this race (the rules are TRaceJoken's) ----------
  TRaceJoken Joken() const { return {KeibajoCode, TrackCode, Kyori, BabaCode, SuibunKubun}; }
  bool MatchKeibajo(std::int32_t level, std::string_view code) const { return Joken().MatchKeibajo(level, code); }
  bool MatchTrack(std::int32_t level, std::int32_t value) const { return Joken().MatchTrack(level, value); }
  bool MatchKyori(std::int32_t level, std::int32_t value) const { return Joken().MatchKyori(level, value); }
  bool MatchBaba(std::int32_t key) const { return Joken().MatchBaba(key); }
  bool MatchSuibun(std::int32_t key) const { return Joken().MatchSuibun(key); }

  // ---- Index files, the win-rate estimate and index rankings ------------------------------
  // Index day files (Data/<folder>/<yyyy>/<mmdd>.DAT) of the race's key: 0 when the race's line
  // was found, kRaceNotFound when the file or (where stated) the line is missing; the catching
  // loaders answer kRaceFailure after logging a failure. All need the race key, TorokuTosu and
  // the entries' Torikeshi; they fill horses 1 .. 18 (later ones get 0).
  int LoadGaibuSisu();
  int LoadGaibuSisuSlot(const std::string& code, std::uint8_t slot);
  int SubLoadSisuMVNFormat(const std::string& code, std::uint8_t slot);
  int LoadExportSisu(const std::string& code);
  int LoadSisuFWS();
  int LoadSisuBAOTOK();
  int LoadSisuBAOYTS();
  int LoadSisuMVN();
  int LoadSisuZRN();
  int LoadSisuPLX();
  int LoadSisuQXI();
  int LoadSisuFile(std::int32_t sisuIndex);
  int LoadHoseiFile(std::int32_t sisuIndex);
  // The estimated win rate of every entry from an own index line (one of SisuLines, Shift-JIS
  // bytes) or from one value text per entry, horse 1 first: 0, kRaceNotFound (no runner or no usable value) or
  // kRaceException (logged).
  int CalcTanshoRitsuFromLine(const std::string& line);
  int CalcTanshoRitsu(const std::vector<std::string>& values);
  int AdjustTanshoRitsu();
  // Ranks 1 .. for the runners by value, highest first (ties in horse-number order), 0 for the
  // scratched. A bad index or slot is logged and changes no rank.
  void RankSisu(std::int32_t sisuIndex);
  void RankKettoSisu();
  void RankTimeGata();
  void RankTaisenGata();
  void RankGaibuSisu(std::uint8_t slot);
  void RankSisuBAOTOK();
  void RankSisuBAOYTS();
  void RankSisuMVN();
  void RankSisuZRN();
  void RankSisuPLX();
  void RankSisuQXI();
  void RankYosoSisu();
  void RankMatomeSisu();

  // ---- Fields -------------------------------------------------------------------------------
  std::uint8_t UseSimCursor = 0;
  std::string DataKubun;
  platform::Date KaisaiDate{};
  std::string KeibajoCode;
  std::string KeibajoName;
  std::uint8_t KaisaiKai = 0;
  std::uint8_t KaisaiNichime = 0;
  std::uint8_t RaceNo = 0;
  std::string KyosoName;
  std::string KyosoName10;
  std::string KyosoName3;
  std::string RaceTitle;
  std::int32_t JushoKaiji = 0;
  std::string GradeCode;
  std::string GradeName;
  std::int32_t ShubetsuCode = 0;
  std::string ShubetsuName;
  std::string KigoCode;
  std::int32_t JuryoCode = 0;
  std::string JuryoName;
  std::int32_t JokenCode = 0;
  std::string JokenName;
  std::string JokenMeisho;
  std::int32_t Kyori = 0;
  std::uint8_t TrackCode = 0;
  std::uint8_t TrackType = 0;
  std::string CourseKubun;
  std::array<std::int32_t, 5> Honshokin{};
  std::string HassoJikoku;
  std::string HassoTime;
  std::uint8_t TorokuTosu = 0;
  std::uint8_t ShussoTosu = 0;
  std::int32_t TenkoCode = 0;
  std::string TenkoName;
  std::string ShibaBabaCode;
  std::string DirtBabaCode;
  std::uint8_t Surface = 0;
  std::uint8_t BabaCode = 0;
  std::string BabaName;
  double Suibun = 0;
  std::int32_t SuibunKubun = 0;
  std::vector<std::uint8_t> SisuSelect;  // per catalogue item
  std::uint8_t ShussoCount = 0;
  std::array<std::uint8_t, kMaxWaku + 1> WakuSelect{};  // brackets 1 .. 8
  std::array<_WakuInfo, kMaxWaku + 1> Waku{};           // brackets 1 .. 8
  std::array<_MemberInfo, kMaxUma + 1> Member{};         // horse numbers 1 .. 24
  std::array<std::uint8_t, 7> GaibuSisuLoaded{};         // slots 1 .. 6
  std::array<std::string, 7> GaibuSisuLevel{};           // slots 1 .. 6
  std::uint8_t ExportSisuLoaded = 0;
  std::uint8_t MatomeSisuLoaded = 0;
  std::uint8_t BaoTokLoaded = 0;
  std::uint8_t BaoYtsLoaded = 0;
  std::uint8_t MvnLoaded = 0;
  std::uint8_t ZrnLoaded = 0;
  std::uint8_t PlxLoaded = 0;
  std::uint8_t QxiLoaded = 0;
  std::vector<std::uint8_t> SisuLoaded;   // per catalogue item
  std::vector<std::uint8_t> HoseiLoaded;  // per catalogue item
  std::vector<double> TanshoRitsu;        // horse number - 1
  double TanshoRitsuSum = 0;
  double TanshoRitsuLimit = 0;
  std::string DmDataKubun;
  std::uint8_t DmLoaded = 0;
  std::string TmDataKubun;
  std::uint8_t TmLoaded = 0;
  TOddsByUma OddsTansho;
  TOddsByUma OddsFukusho;
  TOddsWakuren OddsWakuren;
  TOddsUmaPair OddsUmaren;
  TOddsUmaPair OddsWide;
  TOddsUmatan OddsUmatan;
  TOddsSanrenpuku OddsSanrenpuku;
  TOddsSanrentan OddsSanrentan;
  std::array<std::uint8_t, 9> Hatsubai{};  // bet types 1 .. 8
  std::string OddsDataKubun;
  std::array<_KaimeInfo, kKaimeListSize> KaimeList{};
  std::int32_t KaimeCount = 0;
  double KettoAvgRuns = 0;
  double BoKettoAvgRuns = 0;
  // The day file being read: raw Shift-JIS lines of an index file, UTF-8 lines of a mining file.
  std::vector<std::string> SisuLines;
  // `NinkiSorter` (the sorted key list) is not held yet: the popularity order sorts a local
  // table of at most 24 entries with the same rule (ascending value, ties by horse number).

 private:
  int ReadOdds(int kind, std::uint8_t bakenShubetsu, bool isJRA);
  std::string RaceDetail() const;
  void LogOddsFailure(int kind, const std::string& content, const std::string& extraDetail) const;
  void LogKaimeFailure(const std::string& message, std::uint8_t bakenShubetsu, std::uint8_t uma1,
                       std::uint8_t uma2, std::uint8_t uma3) const;
  _OddsCell* CellOf(std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2, std::uint8_t uma3);
  bool AppendKaime(std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2, std::uint8_t uma3,
                   bool copyRitsu);
  void SortKaimeRange(int first, int last);
  void ApplyOddsNinki();

  // ---- Live data (速報) laid over a loaded race (ClassRaceSokuho.cpp) ----------------------
 public:
  // The announced weather and going of the meeting up to the start time, from the WE file of
  // the live day folder: 0; -999 (logged) after a failure, the lines before it applied.
  int LoadSokuhoTenkoBaba();
  // Scratches (AV), horse weights (WH, first line) and jockey changes (JC, a later line for the
  // same horse wins) of the race: 0; -999 (logged) when a line fails (a horse number outside
  // 1 .. 24 or no number, a scratch mark, jockey code, burden weight or weight change that is
  // no number, a name that does not convert), the lines before it applied; -900 when the
  // brackets could not be rebuilt after the scratches.
  int LoadSokuhoUma();

 private:
  // The lines of one live file of the race's day ("WE" per course, else per race), sorted as
  // the writer stores them and each cut or filled with blanks to `width` bytes; empty when the
  // file is missing. Throws when the file cannot be read.
  std::vector<std::string> ReadSokuhoLines(std::string_view kind, std::size_t width) const;

  // ---- Loading a race, mining loads, past index and small race queries --------------------
  // Database loads read through the data module's reference cursors (`dmdKV`); each answers
  // 0 or a status code and writes its failures to the error log.
 public:
  int LoadRaceInfo();
  int LoadDenma();
  int LoadDenmaLite();
  int LoadUmaInfoJRA();
  int LoadUmaInfoNAR();
  // What LoadUmaInfo takes from a horse record, as it puts it in the runner's entry.
  struct UmaInfoRecord {
    std::int64_t ChichiHanshoku = 0, HahaHanshoku = 0, HahaChichiHanshoku = 0;
    std::string ChichiName, HahaName, HahaChichiName;
    std::string KeitoId, KeitoName, BoKeitoId, BoKeitoName;
    std::int32_t ChichiBackColor = 0, ChichiFontColor = 0, HahaChichiBackColor = 0, HahaChichiFontColor = 0;
    std::string SeisanshaCode, SeisanshaName;
  };
  // Keeps, for the life of this object, what a run over many past races reads again and again
  // and what does not change during it (the simulation): the horse records LoadUmaInfoJRA/NAR
  // read (or found missing), so that a horse met again is not searched again, and the index
  // and mining day files of the day in hand, found and read once for all the day's races. Off
  // by default: the race card sees every record and file as it is at each load.
  //
  // The horse records are kept in two generations of at most `horsesPerGeneration` each: when
  // the newer is full it becomes the older and the older one is let go, so that a run over
  // many years holds about the horses of its last years (a horse met in the older generation
  // moves to the newer).
  static constexpr std::size_t kHorsesPerGeneration = 50'000;
  void KeepRunData(bool keep, std::size_t horsesPerGeneration = kHorsesPerGeneration);
  struct KeptHorses {
    std::unordered_map<std::int64_t, std::optional<UmaInfoRecord>> newer, older;
    // nullptr: not kept.
    const std::optional<UmaInfoRecord>* Find(std::int64_t number, std::size_t generation);
    const std::optional<UmaInfoRecord>& Add(std::int64_t number, std::optional<UmaInfoRecord> record,
                                            std::size_t generation);
  };
  struct RunData {
    std::size_t horsesPerGeneration = kHorsesPerGeneration;
    KeptHorses horses[2];  // central, local
    platform::Date day{};                                         // of the files below
    std::unordered_map<std::string, std::string> dayFiles;        // index folder -> its file ("" none)
    // Index and mining day files -> their lines (none: the file is missing).
    std::unordered_map<std::string, std::optional<std::vector<std::string>>> dayLines;
  };
  int LoadHanshokuInfo();
  // Runs per runner; below 1 means 5.
  int LoadKakoSeiseki(int count);
  void ClearKakoSeiseki();
  int LoadMiningTime();
  int LoadMiningTaisen();
  void CalcKettoSisu();
  void CalcKakoSisu();
  void CalcKakoSisuMax();
  void CalcKakoSisuAvg();
  // Nothing for an index outside the catalogue arrays.
  void StoreSisuValue(int sisuIndex);
  void MakeRaceTitle(std::string& title) const;
  int GetLastRaceNo();
  void GetPointKakaku(std::uint8_t option, std::string& text);
  // Entries in use: `TorokuTosu`, never more than the 24 elements of `Member`.
  int EntryCount() const { return TorokuTosu < kMaxUma ? TorokuTosu : kMaxUma; }

 private:
  int LoadDenmaRows(bool lite);
  int LoadUmaInfo(bool central);
  int LoadMining(bool time);
  void LogLoadFailure(int code, const char* process, const std::string& message,
                      const std::string& extraContent = {}) const;
  // ---- end of loading a race ----------------------------------------------------------------

  // Index files and rankings.
  std::string FindSisuDayFile(const std::string& folder) const;
  std::string LookForSisuDayFile(const std::string& folder) const;
  // `layout` is 'A', 'B' or 'C', the line layouts of the day files.
  int ReadSisuDayFile(const std::string& file, char layout, bool lastLineWins, const std::string*& line);
  int LoadFixedSisu(const std::string& folder, char layout, double _MemberInfo::*value, std::uint8_t& loaded,
                    bool lastLineWins = false);
  int LoadRankedSisu(const std::string& folder, char layout, double _MemberInfo::*value, std::uint8_t& loaded,
                     void (TRace::*rank)());
  std::string PartnerFolder(const char* kind) const;
  int LoadSlotSisu(const std::string& code, std::uint8_t slot, bool mvnFormat);
  int LoadOwnSisu(std::int32_t sisuIndex, bool hosei);
  template <typename Check, typename Value, typename Store>
  void RankBy(const char* label, const std::string& indexDetail, Check check, Value value, Store store);

  // The day's part of the kept data, emptied when the day changes; nullptr when nothing is kept.
  RunData* KeptForDay() const;
  // The lines of a day file: the kept ones of a run that keeps its data, else SisuLines as `read`
  // fills it (false: the file is missing, nullptr comes back). Kept by file name for the day.
  const std::vector<std::string>* DayLines(const std::string& file,
                                           const std::function<bool(std::vector<std::string>&)>& read);
  std::unique_ptr<RunData> runData_;
};
