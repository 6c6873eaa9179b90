#pragma once
// What the race model offers the screens that search races by conditions (the simulation,
// automatic betting, the statistics and the index screens):
//   - the search lists: a drop-down list of racecourses, areas, tracks, race types, classes,
//     race conditions, weight types or bet types, with the code of each item;
//   - the condition predicates: whether a race matches a racecourse, track, distance, going or
//     moisture key at a level of grouping.
// They are operations of `TRace` under these names; here they stand on the few race values
// they need (TRaceJoken) and on a plain list (TComboList) that a window copies into its
// control, so that they work and are tested without a loaded race or a window.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TConfig;

// The items of a drop-down list and the chosen one (-1 none).
struct TComboList {
  std::vector<std::string> Items;
  std::int32_t ItemIndex = -1;

  void Clear() {
    Items.clear();
    ItemIndex = -1;
  }
  // The chosen item's text; empty when none is chosen.
  std::string Text() const;
};

// ---- Search lists (each empties its list first) ----------------------------------------------
// Code lists are sized by the filler: it grows a list to the places it writes and never writes
// past them.

// "中央", "地方", "南関東", "南関東以外の地方".
void SetAreaCombo(TComboList& combo);
// A blank item and the short names of the racecourses of the area chosen in `areaCombo`
// (コンボ用競馬場コード of code.mdb in key order, up to code "84", without the codes that
// have no racecourse of their own); codes[k] is the code of item k (every place emptied first).
// Selects item 0. An empty table shows "競馬場マスタがありません"; a failure is logged (-999,
// "レース検索 - 競馬場コンボ構成").
void SetKeibajoCombo(const TComboList& areaCombo, TComboList& keibajoCombo, std::vector<std::string>& codes);
// A blank item, "芝", "ダート", "障害".
void SetTrackCombo(TComboList& combo);
// A blank item (code 0) and 略名(8文字) of every race type in key order with its code. An empty
// table shows "競走種別マスタがありません". A failure of the table throws.
void SetShubetsuCombo(TComboList& combo, std::vector<std::uint8_t>& codes);
// A blank item and the central classes; codes[0 .. 6] = 0, 5, 10, 16, 701, 703, 999.
void SetClassComboJRA(TComboList& combo, std::vector<std::int32_t>& codes);
// A blank item and the local class names (no codes).
void SetClassComboNAR(TComboList& combo);
// A blank item (code 0) and 名称 of every race condition in key order with its code. An empty
// table shows "競走条件マスタがありません". A failure of the table throws.
void SetJokenCombo(TComboList& combo, std::vector<std::int32_t>& codes);
// A blank item (code 0) and 名称 of every weight type in table order with its code. An empty
// table shows "重量種別マスタがありません". A failure of the table throws.
void SetJuryoCombo(TComboList& combo, std::vector<std::uint8_t>& codes);
// "単勝" .. "３連単": item index + 1 is the bet type.
void SetBakenCombo(TComboList& combo);
// 1 "芝", 2 "ダート", 3 "障害", any other "＊".
void GetTrackName(std::uint8_t trackKind, std::string& name);

// ---- Condition predicates --------------------------------------------------------------------

// Going keys: 5 any going; 6 良 or 稍重; 7 良, 稍重 or 重; 8 重 or 不良; 9 不良.
// The race values the predicates compare. `TRace` fills one from its header.
struct TRaceJoken {
  std::string_view KeibajoCode;  // two characters
  std::int32_t TrackCode = 0;
  std::int32_t Kyori = 0;        // metres
  std::int32_t BabaCode = 0;     // 1 良 .. 4 不良, 0 when no going is given
  std::int32_t SuibunKubun = 0;  // Ban'ei moisture band

  // Levels 0 and 1: the racecourse code; other levels: its group "71" central, "72" local.
  bool MatchKeibajo(std::int32_t level, std::string_view code) const;
  // Level 0: the track code; other levels: its group 71, 72 or 73.
  bool MatchTrack(std::int32_t level, std::int32_t value) const;
  // Level 0: the distance; other levels: its distance class of the settings (the global
  // `Config` when none is given; without settings only level 0 can match).
  bool MatchKyori(std::int32_t level, std::int32_t value) const;
  bool MatchKyori(std::int32_t level, std::int32_t value, const TConfig& config) const;
  // Keys 6 .. 9 against the going (0 counts below every bound); any other key matches.
  bool MatchBaba(std::int32_t key) const;
  // As MatchBaba with a rule for the going: mode 0 no going counts as good, 1 as heavy;
  // mode 2 every race counts as good, 3 as heavy.
  bool MatchBabaJoken(std::int32_t mode, std::int32_t key) const;
  // Key 5 or the race's moisture band.
  bool MatchSuibun(std::int32_t key) const;
};
