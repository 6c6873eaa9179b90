#pragma once
// The sire lines and their colours ("系統ごと色設定"): the preparation that gives every horse of
// UM (central) or NU (local) the line of its sire and of its dam-sire from BT, walking up the
// male line in HN where the nearest ancestors found no line; and the colours of the 27
// principal lines written into the colour columns of the horses of that line. Each run writes
// inside one transaction, so that a kill in the middle leaves the table as it was.
//
//   TSetColorList work;
//   work.AddMessage = [&](const std::string& line) { memo.append(line); };
//   work.UpdateKeito(false, noKeitoOnly, years);                 // UM
//   work.UpdateColor(false, kKeitoLines[2], back, font, overwrite);

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "statistics/ClassShukeiAll.h"  // _KyosobaMasterInfo, a horse of UM or NU with its lineage

class TConfig;


// One of the 27 principal lines, in the order of the window's tabs and groups.
struct TKeitoLine {
  const char* Tab;
  const char* Name;      // the label, also the 系統名 the colours are written for
  const char* Key;       // control and settings suffix (BackColor<Key>, FontColor<Key>)
  const char* KeitoID;
  const char* Caption;   // birth year and share
  std::int32_t SampleBack;
  bool SampleWhite;      // sample text white (else black)
  std::int32_t TConfig::*Back;
  std::int32_t TConfig::*Font;
};
extern const std::array<TKeitoLine, 27> kKeitoLines;
extern const std::array<const char*, 5> kKeitoTabs;
// The order in which "サンプル色の一括設定" goes through the lines (their Key).
extern const std::array<const char*, 27> kSampleColorOrder;

inline constexpr std::int32_t kColorWhite = 16777215;
inline constexpr std::int32_t kColorBlack = 0;

class TSetColorList {
 public:
  // A line for the window's message area; the lines of a long run come in bunches on the clock
  // of a long run.
  std::function<void(const std::string&)> AddMessage;
  // The progress bar: position of max.
  std::function<void(int position, int max)> SetProgress;

  // The preparation for UM (nar false) or NU. Returns 0, or -900 when BT gave no line (message
  // shown); a failure of reading is logged and ends the run with what was assigned so far.
  int UpdateKeito(bool nar, bool noKeitoOnly, int nYearsAgo);
  std::int32_t SireCount() const { return sireCount_; }
  std::int32_t DamSireCount() const { return damSireCount_; }
  const std::vector<_KyosobaMasterInfo>& Horses() const { return horses_; }

  // The line's colours into the sire and dam-sire columns of the table; rows whose colours were
  // chosen for one sire (色の更新区分 2) keep them unless `overwrite`.
  void UpdateColor(bool nar, const TKeitoLine& line, std::int32_t back, std::int32_t font, bool overwrite);
  // Every colour of both tables back to white background and black text.
  void ResetColors();

  // The horses of the table that the preparation works on (see the window's two boxes).
  std::vector<_KyosobaMasterInfo> SelectHorses(bool nar, bool noKeitoOnly, int nYearsAgo);

 private:
  void Message(const std::string& line);
  std::int32_t sireCount_ = 0;
  std::int32_t damSireCount_ = 0;
  std::vector<_KyosobaMasterInfo> horses_;
};
