/*
 * Fills the drop-down lists of a race search and decides whether one race meets a chosen
 * condition. Lists backed by a code table walk its rows and write each text and its code at the
 * same index, so a chosen item leads straight to its code; the other lists come from fixed texts.
 * The area list feeds the racecourse list, which filters rows by the area's text. The predicates
 * only read the race values and change nothing.
 */
#include "race/ClassRaceSearch.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/UnitGeneralCodes.h"
#include "platform/DialogService.h"

namespace {

// Closes a code table however its reading ends.
class TableCloser {
 public:
  explicit TableCloser(TKVTable& table) : table_(table) {}
  ~TableCloser() { table_.Close(); }
  TableCloser(const TableCloser&) = delete;
  TableCloser& operator=(const TableCloser&) = delete;

 private:
  TKVTable& table_;
};

TdmdKV& DataModule() {
  if (dmdKV == nullptr) throw std::runtime_error("the data module is not made");
  return *dmdKV;
}

// Grows the list just far enough for `at`, filling new places with zero or empty values, and never
// shrinks it. After a shorter refill old codes can remain behind the last item, so read codes only
// at indexes below the item count.
template <class T>
void PutCode(std::vector<T>& codes, std::size_t at, T value) {
  if (codes.size() <= at) codes.resize(at + 1);
  codes[at] = value;
}

// A blank item with code 0, then one item and one code per row of a code table in its order;
// `emptyMessage` in an error box when the table has no rows. A failure of the table throws.
template <class T>
void FillFromCodeTable(TKVTable& table, const char* codeColumn, const char* textColumn, const char* emptyMessage,
                       TComboList& combo, std::vector<T>& codes) {
  combo.Clear();
  combo.Items.emplace_back();
  // The explicit T is required: the literal 0 is an int, and deduction would conflict with a
  // vector of bytes.
  PutCode<T>(codes, 0, 0);
  table.Open();
  // Made only after Open has returned; from here Close runs on the early return, at the end and
  // when reading a row throws.
  TableCloser closer(table);
  if (!table.MoveFirst()) {
    platform::ShowError(emptyMessage);
    return;
  }
  do {
    combo.Items.push_back(table.GetText(textColumn));
    PutCode<T>(codes, combo.Items.size() - 1, static_cast<T>(table.GetInt32(codeColumn)));
  } while (table.MoveNext());
}

void FillFixed(TComboList& combo, std::initializer_list<const char*> items) {
  combo.Clear();
  for (const char* item : items) combo.Items.emplace_back(item);
}

// Racecourse codes without a racecourse list item of their own.
bool IsSkippedKeibajo(std::string_view code) {
  static constexpr std::array<std::string_view, 20> kSkipped = {"31", "32", "33", "34", "37", "38", "39",
                                                                 "40", "41", "49", "56", "57", "58", "59",
                                                                 "60", "61", "80", "81", "82", "84"};
  return std::find(kSkipped.begin(), kSkipped.end(), code) != kSkipped.end();
}

// Whether a racecourse code belongs to the area chosen; text comparisons of the codes.
bool InArea(std::string_view area, std::string_view code) {
  // Text order equals number order only for codes of two digits: "05" sorts below "10", but "5"
  // would not. Code "43" belongs to 地方 and 南関東 but not to 南関東以外の地方. An empty area reaches the last
  // line and accepts every code.
  const bool minamiKanto = code >= "42" && code <= "45";
  if (area == "中央") return code <= "10";
  if (area == "地方") return code > "10";
  if (area == "南関東") return minamiKanto;
  if (area == "南関東以外の地方") return code > "10" && !minamiKanto;
  return true;
}

}  // namespace

std::string TComboList::Text() const {
  if (ItemIndex < 0 || static_cast<std::size_t>(ItemIndex) >= Items.size()) return {};
  return Items[static_cast<std::size_t>(ItemIndex)];
}

void SetAreaCombo(TComboList& combo) { FillFixed(combo, {"中央", "地方", "南関東", "南関東以外の地方"}); }

void SetKeibajoCombo(const TComboList& areaCombo, TComboList& keibajoCombo, std::vector<std::string>& codes) {
  keibajoCombo.Clear();
  keibajoCombo.Items.emplace_back();
  // Keeps the size but wipes the codes of an earlier area, which may have had more racecourses.
  std::fill(codes.begin(), codes.end(), std::string{});
  try {
    // Inside the try, so a missing data module is logged too; the other table fillers let that
    // exception reach their caller.
    TKVTable& table = DataModule().tblKeibajoCombo;
    table.Open();
    TableCloser closer(table);
    if (!table.MoveFirst()) {
      platform::ShowError("競馬場マスタがありません");
      return;
    }
    const std::string area = areaCombo.Text();
    do {
      const std::string code = table.GetText("競馬場コード");
      // Stopping at the first higher code relies on rows in ascending code order.
      if (code > "84") break;
      // In a do-while, continue jumps to the condition, so MoveNext still advances past a rejected
      // row.
      if (IsSkippedKeibajo(code) || !InArea(area, code)) continue;
      keibajoCombo.Items.push_back(table.GetText("場略名(3文字)"));
      PutCode<std::string>(codes, keibajoCombo.Items.size() - 1, code);
    } while (table.MoveNext());
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "レース検索 - 競馬場コンボ構成", e.what(), "");
  }
  // Also reached after a logged failure; the blank item added before the try keeps index 0 valid.
  keibajoCombo.ItemIndex = 0;
}

void SetTrackCombo(TComboList& combo) {
  combo.Clear();
  combo.Items.emplace_back();
  // With the blank item at 0, item index and track kind are the same number: item 2 is ダート.
  for (std::uint8_t kind = 1; kind <= 3; ++kind) {
    std::string name;
    GetTrackName(kind, name);
    combo.Items.push_back(name);
  }
}

void SetShubetsuCombo(TComboList& combo, std::vector<std::uint8_t>& codes) {
  FillFromCodeTable(DataModule().tblShubetsu, "競走種別コード", "略名(8文字)", "競走種別マスタがありません", combo, codes);
}

void SetClassComboJRA(TComboList& combo, std::vector<std::int32_t>& codes) {
  FillFixed(combo, {"", "１勝クラス", "２勝クラス", "３勝クラス", "新馬", "未勝利", "オープン"});
  // Parallel to the items above: index 3, ３勝クラス, gives 16. Change both lists together.
  static constexpr std::array<std::int32_t, 7> kCodes = {0, 5, 10, 16, 701, 703, 999};
  for (std::size_t i = 0; i < kCodes.size(); ++i) PutCode(codes, i, kCodes[i]);
}

void SetClassComboNAR(TComboList& combo) {
  FillFixed(combo, {"", "Ａ", "Ａ１", "Ａ２", "Ａ３", "Ａ４", "Ｂ", "Ｂ１", "Ｂ２", "Ｂ３", "Ｂ４", "Ｃ", "Ｃ１", "Ｃ２",
                    "Ｃ３", "Ｃ４", "Ｄ", "ＯＰ", "その他", "新馬", "未受賞", "未勝利"});
}

void SetJokenCombo(TComboList& combo, std::vector<std::int32_t>& codes) {
  FillFromCodeTable(DataModule().tblJoken, "競走条件コード", "名称", "競走条件マスタがありません", combo, codes);
}

void SetJuryoCombo(TComboList& combo, std::vector<std::uint8_t>& codes) {
  FillFromCodeTable(DataModule().tblJuryo, "重量種別コード", "名称", "重量種別マスタがありません", combo, codes);
}

void SetBakenCombo(TComboList& combo) {
  FillFixed(combo, {"単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "３連複", "３連単"});
}

void GetTrackName(std::uint8_t trackKind, std::string& name) {
  switch (trackKind) {
    case 1:
      name = "芝";
      break;
    case 2:
      name = "ダート";
      break;
    case 3:
      name = "障害";
      break;
    default:
      name = "＊";
  }
}

bool TRaceJoken::MatchKeibajo(std::int32_t level, std::string_view code) const {
  if (level == 0 || level == 1) return KeibajoCode == code;
  return CourseGroupCode(level, KeibajoCode) == code;
}

bool TRaceJoken::MatchTrack(std::int32_t level, std::int32_t value) const {
  if (level == 0) return TrackCode == value;
  return TrackGroupCode(level, TrackCode) == value;
}

bool TRaceJoken::MatchKyori(std::int32_t level, std::int32_t value) const {
  if (level == 0) return Kyori == value;
  return Config != nullptr && MatchKyori(level, value, *Config);
}

bool TRaceJoken::MatchKyori(std::int32_t level, std::int32_t value, const TConfig& config) const {
  // Repeated here so that a direct call at level 0 compares metres without consulting the
  // settings.
  if (level == 0) return Kyori == value;
  return config.GetKyoriKubunCode(level, Kyori) == value;
}

bool TRaceJoken::MatchBaba(std::int32_t key) const {
  switch (key) {
    case 6:
      return BabaCode < 3;
    case 7:
      return BabaCode < 4;
    case 8:
      return BabaCode > 2;
    case 9:
      return BabaCode > 3;
    default:
      return true;
  }
}

bool TRaceJoken::MatchBabaJoken(std::int32_t mode, std::int32_t key) const {
  const bool goodKey = key == 6 || key == 7;
  const bool heavyKey = key == 8 || key == 9;
  // Must come before the tests of modes 2 and 3, which answer from the key alone and would reject
  // key 5.
  if (key == 5) return true;
  if (mode == 2) return goodKey;
  if (mode == 3) return heavyKey;
  // With no going, mode 1 and key 8 this gives true, while MatchBaba(8) would test 0 > 2 and
  // reject the race. Once a going is given, modes 0 and 1 both use the plain bounds.
  if (BabaCode == 0) {
    if (mode == 0) return goodKey;
    if (mode == 1) return heavyKey;
  }
  return MatchBaba(key);
}

bool TRaceJoken::MatchSuibun(std::int32_t key) const { return key == 5 || key == SuibunKubun; }
