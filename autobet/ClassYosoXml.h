#pragma once
// The operator's prediction files (`TYosoXml`): XML text in EUC-JP for the partner service,
// written to `Yoso` in the program folder as FLW+<yyyymmdd>+<NNN>.xml (date of writing, the
// first number of the day free in both its plain and its ".done" form), with a copy under
// Yoso/<yyyy>/<mm>/<dd>/. The lines are built race by race: the header, the marks that rank the
// runners, the commentary of the sires, the bet lines with their amounts, the time line.
//
// The automatic-betting window and the race card each own one writer; the window decides
// whether the operator mode and its box allow writing at all.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

class TRace;
struct _RaceKanriWork;

// One bet of a race's prediction: bet type 1..8, up to three horse (or bracket) numbers, units
// of 100 yen. The race card fills `Kingaku` with the stake it shows.
struct YosoKaime {
  std::uint8_t BakenShubetsu = 0;
  std::uint8_t Uma1 = 0;
  std::uint8_t Uma2 = 0;
  std::uint8_t Uma3 = 0;
  std::int32_t Kuchisu = 0;
  std::int32_t Kingaku = 0;
};

// Horse numbers 1..24 that passed the first leg of the last condition handled.
using YosoUmaFlags = std::array<bool, 25>;

// What the marks and the commentary read of one runner: its sire's record and its first two
// outside-index values. `Scored` runners count in the field's sums; the others score 0.
struct YosoUma {
  bool Scored = false;
  std::int32_t Runs = 0;
  double FukuRitsu = 0;   // top-three rate
  double TanKaishu = 0;   // win return rate
  double FukuKaishu = 0;  // place return rate
  double Gaibu1 = 0;
  double Gaibu2 = 0;
  std::string ChichiName;
  std::string KeitoName;
};
// Runners 1..runner count (element 0 unused) from the race model: scored when the runner has no
// abnormality and its sire more than 24 runs.
std::vector<YosoUma> YosoUmaOfRace(const TRace& race);

class TYosoXml {
 public:
  static constexpr const char* kFolderName = "Yoso";
  static constexpr const char* kTooShortText = "予想ファイルが正しく作成されなかったようです。";

  explicit TYosoXml(std::filesystem::path programDir);

  // "FLW+<yyyymmdd>+<NNN>.xml".
  static std::string YosoFileName(platform::Date day, std::int32_t fileNo);
  // The expectation level 3..10 of an expectation value.
  static int KitaiLevel(double value);
  // The time of the <jikoku> line at `now`: "mmddhhnn", or in the publication bands (09:00-12:59,
  // 14:00-17:59, 18:00-18:29) the band's hour with a random minute "10".."59".
  static std::string JikokuText(platform::DateTime now, bool useBands);
  // The commentary of the sires for the <kenkai> element; the closing "特選血統：" part names the
  // horse with mark 1 and is left out when none has it.
  static std::string KenkaiText(const TRace& race, const std::vector<YosoUma>& uma);
  // The horses of a bet line: "3", "3+7", "3+7+12" by the places of the bet type.
  static std::string KaimeHorses(const YosoKaime& kaime);

  // File number 1, the lines emptied, the declaration and the root opening added.
  void BeginYosoXml();
  // Appends one line in EUC-JP as code page 932 has it, so every character of the race data
  // goes out (① and 髙 too). A character no EUC-JP table holds becomes 〓 and is told in a quiet
  // error entry: it never costs the race its file, nor its vote.
  void AddYosoLine(std::string_view utf8);
  // The race element's opening, point price, marks, flag, level and commentary. `pointOption`
  // is the point-price option (1 in a real-time run, 0 in the pre-check).
  void AddYosoRace(TRace& race, const std::vector<YosoUma>& uma, const std::vector<YosoKaime>& kaime,
                   const YosoUmaFlags& firstLeg, std::uint8_t pointOption);
  // Sets every runner's selection flag (first-leg candidate and in a bet), prediction index,
  // rank and mark, and adds the <sirusi> block.
  void AddYosoSirusi(TRace& race, const std::vector<YosoUma>& uma, const std::vector<YosoKaime>& kaime,
                     const YosoUmaFlags& firstLeg);
  // The bet lines: 単勝, 馬連 and ワイド share a fixed total by the number of bet types used;
  // the other types are written with 0.
  void AddYosoKaime(const std::vector<YosoKaime>& kaime);
  // The race card's bet lines: each bet of a stake of 1 yen or more with that stake, numbered
  // from 01; none when the stakes do not add up to 1 .. 10,000 yen.
  void AddYosoKaimeStakes(const std::vector<YosoKaime>& kaime);
  // The race element's closing line.
  void AddYosoRaceEnd(const TRace& race);

  struct WriteResult {
    bool Saved = false;        // the file is in Yoso
    std::filesystem::path File;
    bool CopySaved = false;    // the dated copy was written
    std::filesystem::path Copy;
  };
  // Purges old files, closes the root and saves the file when it has more than `minLines` lines
  // (20 in a real-time run, 50 in the pre-check); the dated copy whenever there is a line.
  // Folder and file errors throw std::runtime_error.
  WriteResult WriteYosoXml(std::size_t minLines);
  // Removes from Yoso the .xml.done files dated before today and the .xml files dated before
  // yesterday; a name without a valid date is left alone.
  void PurgeYosoFiles();
  bool IsYosoFileUploaded(std::string_view name) const;

  std::filesystem::path Folder() const { return programDir_ / kFolderName; }

  std::vector<std::string> YosoLines;  // EUC-JP
  std::int32_t YosoFileNo = 1;
  std::int32_t YosoSetNo = 1;
  double YosoKitaiValue = 0;
  bool YosoWritten = false;
  std::vector<std::string> UploadedYosoFiles;

 private:
  std::filesystem::path programDir_;
};

// The date in characters 5 to 12 of a name that begins with "FLW"; false when there is none.
bool YosoFileDate(std::string_view name, platform::Date& day);

// The late post-time shift of a real-time run with prediction output: every race of the list,
// in list order, whose post hour is 17 or later gets 17:00, 17:01, ... (the minute back to 0
// after 59). Answers one screen-log text per race changed.
std::vector<std::string> ChangeHassoJikoku(std::vector<_RaceKanriWork>& races);
