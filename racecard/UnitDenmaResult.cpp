// The race card's result, payout, index and account rules and its vote lines.

#include "racecard/UnitDenmaResult.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "voting/UnitIpatUtility.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "core/jString.h"
#include "platform/Database.h"
#include "platform/DatabaseStatement.h"
#include "race/ClassRace.h"
#include "racecard/UnitDenmaNavi.h"

namespace {

using platform::Grid;
using platform::GridRgb;

}  // namespace

// ---- Results --------------------------------------------------------------------------------

void SetSeisekiResult(_SeisekiInfo& info, std::uint8_t ijoCode, std::uint8_t chakujun) {
  // The finishing place and the code are stored as given. The key and text derived below put a
  // race in this order: placings by number, undecided 90, 失格 91, 中止 92, 発除 93, 競除 94, 取消 95.
  info.Chakujun = chakujun;
  info.IjoCode = ijoCode;
  struct Abnormal {
    std::uint8_t key;
    const char* text;
  };
  // The abnormal code is the index into this table, so the order of the entries matters: code 1
  // gives key 95 and 取消, code 5 gives key 91 and 失格. Entry 0 is a filler that the range check
  // below never reaches.
  static constexpr Abnormal kAbnormal[] = {{0, ""}, {95, "取消"}, {93, "発除"}, {94, "競除"}, {92, "中止"}, {91, "失格"}};
  // An abnormal code outranks a finishing place, so code 5 with place 3 yields 失格 and key 91, not
  // 3. The range check also guards the table index; a code above 5 is treated like 0 and falls
  // through to the place.
  if (ijoCode >= 1 && ijoCode <= 5) {
    info.SortKey = kAbnormal[ijoCode].key;
    info.ResultText = kAbnormal[ijoCode].text;
  } else if (chakujun != 0) {
    info.SortKey = chakujun;
    info.ResultText = std::to_string(chakujun);
  } else {
    // With neither code nor place the horse sorts behind the placed horses but ahead of the
    // abnormal ones, whose keys start at 91.
    info.SortKey = 90;
    info.ResultText = "未確";
  }
}

// Each row read goes into the table slot of its horse number, and SetSeisekiResult derives its key
// and text. Slots of horses without a row keep what the caller had in them, so a table reused for
// another race must be reset first.
std::optional<int> QuerySeiseki(platform::Database& db, platform::Date date, const std::string& keibajoCode,
                                int raceNo, const std::array<_MemberInfo, 25>& member, SeisekiTable& table) {
  platform::DbStatement q = db.Prepare(
      "SELECT \"馬番\", \"確定着順\", \"異常区分コード\", \"枠番\", \"血統登録番号\", \"馬名\", \"騎手コード\", "
      "\"騎手名略称\", \"調教師名略称\", \"負担重量\", \"走破タイム\", \"後３ハロンタイム\", \"着差コード\", "
      "\"＋着差コード\", \"＋＋着差コード\", \"単勝人気順\" FROM \"馬毎レース情報\" "
      "WHERE \"開催年月日\" = :d AND \"競馬場コード\" = :c AND \"レース番号\" = :r ORDER BY \"馬番\"");
  q.Bind(":d", platform::DbValue(date));
  q.Bind(":c", platform::DbValue(keibajoCode));
  q.Bind(":r", platform::DbValue(static_cast<std::int64_t>(raceNo)));
  // NULL columns read as 0 or empty text. A row whose place and abnormal code are both NULL
  // therefore becomes 未確 instead of failing.
  const auto i32 = [&q](int c) { return q.IsNull(c) ? 0 : q.GetInt32(c); };
  const auto text = [&q](int c) { return q.IsNull(c) ? std::string() : q.GetText(c); };
  int count = 0;
  bool any = false;
  while (q.Step()) {
    any = true;
    const int h = i32(0);
    ++count;
    // A horse number the table cannot hold is counted (so the count check fails) but not written.
    if (h < 1 || h > 24) continue;
    _SeisekiInfo& s = table[static_cast<std::size_t>(h)];
    SetSeisekiResult(s, static_cast<std::uint8_t>(i32(2)), static_cast<std::uint8_t>(i32(1)));
    s.Umaban = static_cast<std::uint8_t>(h);
    s.Wakuban = static_cast<std::uint8_t>(i32(3));
    s.KettoTorokuBango = q.IsNull(4) ? 0 : q.GetInt64(4);
    s.Bamei = text(5);
    s.KishuCode = i32(6);
    s.KishuName = text(7);
    s.ChokyoshiName = text(8);
    s.Futan = q.IsNull(9) ? 0 : q.GetDouble(9);
    s.SohaTime = i32(10);
    s.Ato3F = text(11);
    s.MarginText = ChakusaCodeToText(text(12));
    // The two extra margin codes are optional. Blank ones, including those of spaces, are skipped;
    // otherwise the cell would end in a bare plus sign.
    for (int c : {13, 14}) {
      const std::string plus = text(c);
      if (!TrimText(plus).empty()) s.MarginText += " + " + ChakusaCodeToText(plus);
    }
    // Popularity comes from the result row first, then from the entry data, and 0 counts as
    // missing in both. Only when both are 0 does the cell show two dashes.
    const int ninki = i32(15);
    if (ninki != 0) s.NinkiText = std::to_string(ninki);
    else if (member[static_cast<std::size_t>(h)].Ninki != 0) s.NinkiText = std::to_string(member[static_cast<std::size_t>(h)].Ninki);
    else s.NinkiText = "--";
  }
  // No row at all is kept apart from a row count, so the caller can tell a race without results
  // from one with too few or too many rows.
  if (!any) return std::nullopt;
  return count;
}

std::vector<int> SeisekiOrder(const SeisekiTable& table, int n) {
  std::vector<int> order;
  // The limit of 24 keeps the table index in range for a larger n, and an n below 1 gives an empty
  // order.
  for (int h = 1; h <= n && h <= 24; ++h) order.push_back(h);
  // The list starts in ascending horse number and the sort must be stable to keep that order among
  // equal keys, for instance two horses sharing first place or several still at key 90.
  std::stable_sort(order.begin(), order.end(), [&table](int a, int b) {
    return table[static_cast<std::size_t>(a)].SortKey < table[static_cast<std::size_t>(b)].SortKey;
  });
  return order;
}

std::array<std::string, 14> SeisekiRowCells(const _SeisekiInfo& s, const _MemberInfo& m, bool banei) {
  std::array<std::string, 14> cells;
  char futan[32];
  // The carried weight has no decimal when banei is set and one otherwise, so 55 reads "55" or
  // "55.0".
  std::snprintf(futan, sizeof futan, banei ? "%.0f" : "%.1f", s.Futan);
  cells[0] = s.ResultText;
  cells[1] = std::to_string(s.Wakuban);
  cells[2] = std::to_string(s.Umaban);
  cells[3] = s.Bamei;
  cells[4] = s.NinkiText;
  cells[5] = s.KishuName;
  cells[6] = futan;
  // A time of 0 means none was recorded. This cell and the closing time in the next one then both
  // stay blank, even if a closing time text was stored.
  cells[7] = s.SohaTime == 0 ? std::string() : FormatSohaTime(s.SohaTime);
  cells[8] = s.SohaTime == 0 ? std::string() : s.Ato3F;
  cells[9] = s.MarginText;
  cells[10] = s.ChokyoshiName;
  cells[11] = m.SeireiText;
  cells[12] = std::to_string(m.Bataiju);
  cells[13] = m.ZogenText;
  return cells;
}

// ---- Payouts --------------------------------------------------------------------------------

const std::array<HaitoBlock, 9> kHaitoBlocks = {{
    {1, 0, 3, "単勝払戻馬番", "単勝払戻払戻金", "00", true, GridRgb(0, 0, 255), GridRgb(255, 255, 255)},
    {2, 3, 5, "複勝払戻馬番", "複勝払戻払戻金", "00", false, GridRgb(255, 0, 0), GridRgb(255, 255, 255)},
    {3, 8, 3, "枠連払戻組番", "枠連払戻払戻金", "00", true, GridRgb(0, 128, 0), GridRgb(255, 255, 255)},
    {0, 11, 3, nullptr, nullptr, "", true, platform::kGridWhite, 0},
    {4, 14, 3, "馬連払戻組番", "馬連払戻払戻金", "0000", true, GridRgb(128, 0, 128), GridRgb(255, 255, 255)},
    {5, 17, 7, "ワイド払戻組番", "ワイド払戻払戻金", "0000", false, GridRgb(0, 255, 255), 0},
    {6, 24, 6, "馬単払戻組番", "馬単払戻払戻金", "0000", true, GridRgb(255, 255, 0), 0},
    {7, 30, 3, "3連複払戻組番", "3連複払戻払戻金", "000000", true, GridRgb(65, 105, 225), GridRgb(255, 255, 255)},
    {8, 33, 6, "3連単払戻組番", "3連単払戻払戻金", "000000", true, GridRgb(255, 69, 0), GridRgb(255, 255, 255)},
}};

// Only the first matching row is read. Its numbered columns are gathered into slots block by
// block, in the order of kHaitoBlocks, so index b means the same block here and in FillHaito.
std::optional<HaitoRow> QueryHaito(platform::Database& db, platform::Date date, const std::string& keibajoCode,
                                   int raceNo) {
  platform::DbStatement q = db.Prepare(
      "SELECT * FROM \"払戻\" WHERE \"開催年月日\" = :d AND \"競馬場コード\" = :c AND \"レース番号\" = :r");
  q.Bind(":d", platform::DbValue(date));
  q.Bind(":c", platform::DbValue(keibajoCode));
  q.Bind(":r", platform::DbValue(static_cast<std::int64_t>(raceNo)));
  if (!q.Step()) return std::nullopt;
  // Columns are looked up by name because the query selects all of them, which keeps the code
  // independent of their order in the table.
  std::map<std::string, int> columns;
  for (int c = 0; c < q.ColumnCount(); ++c) columns[q.ColumnName(c)] = c;
  HaitoRow row;
  for (std::size_t b = 0; b < kHaitoBlocks.size(); ++b) {
    const HaitoBlock& block = kHaitoBlocks[b];
    // The slot list is sized before any column is read, so each block has its full number of slots
    // even when columns are missing or NULL. Such slots keep an empty combination and amount 0.
    row[b].resize(static_cast<std::size_t>(block.Slots));
    if (block.ComboField == nullptr) continue;
    for (int k = 1; k <= block.Slots; ++k) {
      HaitoSlot& slot = row[b][static_cast<std::size_t>(k - 1)];
      // The column name is the family name plus a slot number from 1, while the vector counts from
      // 0: 単勝払戻馬番1 fills slot 0.
      const auto combo = columns.find(block.ComboField + std::to_string(k));
      const auto pay = columns.find(block.PayField + std::to_string(k));
      if (combo != columns.end() && !q.IsNull(combo->second)) slot.Combination = q.GetText(combo->second);
      if (pay != columns.end() && !q.IsNull(pay->second)) slot.Amount = q.GetInt64(pay->second);
    }
  }
  return row;
}

namespace {
// The stored combination cut into its numbers: one digit each for 枠連, else two.
std::vector<std::string> Pieces(int betType, std::string_view stored) {
  const std::size_t width = betType == 3 ? 1 : 2;
  std::vector<std::string> out;
  // Only full-width pieces are taken. "010203" at width 2 gives 01, 02, 03; a leftover digit at
  // the end is dropped, and empty text gives no pieces.
  for (std::size_t i = 0; i + width <= stored.size(); i += width) out.emplace_back(stored.substr(i, width));
  return out;
}
// Types 6 and 8, 馬単 and 3連単, depend on finishing order and take ">"; the others take "-".
const char* Separator(int betType) { return betType == 6 || betType == 8 ? ">" : "-"; }
std::string Join(const std::vector<std::string>& pieces, const char* sep) {
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) out += (i == 0 ? "" : sep) + pieces[i];
  return out;
}
}  // namespace

std::string HaitoDisplayText(int betType, std::string_view stored) {
  // 単勝 and 複勝 name a single horse, so the stored text is used uncut.
  if (betType <= 2) return std::string(stored);
  return Join(Pieces(betType, stored), Separator(betType));
}

std::string HaitoKaimeText(int betType, std::string_view stored) {
  if (betType <= 2) return std::string(stored);
  std::vector<std::string> pieces = Pieces(betType, stored);
  // The navigator writes brackets with two digits, so the single digits of 枠連 are padded: stored
  // "35" becomes 03 and 05, then "03-05". Without this the text would not match the navigator's
  // combination cell.
  if (betType == 3) {
    for (std::string& p : pieces) p = "0" + p;
  }
  return Join(pieces, Separator(betType));
}

void HideHaito(Grid& grid) {
  platform::GridUpdate guard(grid);
  // The grid is only ever enlarged here, so that the rows written below exist.
  if (grid.RowCount() < kHaitoRows) grid.SetRowCount(kHaitoRows);
  for (int r = 0; r < kHaitoRows; ++r) {
    // The flag in column 3 is reset along with the height, because FillHaito derives the heights
    // from that flag.
    grid.SetCells(3, r, "0");
    grid.SetRowHeights(r, 0);
  }
}

// Works in two passes: the first writes flags, texts and colours and collects the combinations,
// the second turns the flags into row heights. The row must come from QueryHaito, since the slot
// lists are indexed without a size check.
void FillHaito(Grid& grid, const HaitoRow& row, std::array<std::vector<std::string>, 9>& kaime) {
  platform::GridUpdate guard(grid);
  if (grid.RowCount() < kHaitoRows) grid.SetRowCount(kHaitoRows);
  for (std::size_t b = 0; b < kHaitoBlocks.size(); ++b) {
    const HaitoBlock& block = kHaitoBlocks[b];
    for (int k = 0; k < block.Slots; ++k) {
      // The blocks cover the view without gaps: each FirstRow is the previous one plus its Slots,
      // up to 33 + 6 = 39, which is kHaitoRows. A change to one block's slots must shift the
      // blocks after it.
      const int r = block.FirstRow + k;
      // A block without column names has nothing to show. It is flagged for hiding and left before
      // its list in kaime would be touched.
      if (block.ComboField == nullptr) {
        grid.SetCells(3, r, "0");
        continue;
      }
      const HaitoSlot& slot = row[b][static_cast<std::size_t>(k)];
      const std::string combo = slot.Combination;
      // A blank combination marks an unused slot and hides its row. The not-sold marker is not
      // blank, so its row stays visible.
      grid.SetCells(3, r, TrimText(combo).empty() ? "0" : "1");
      // The list of a bet type is emptied at its first slot, so the winners of a race shown
      // earlier do not remain. Unused and not-sold slots are added as well: an empty text, or for
      // 馬連 "00-00".
      if (k == 0) kaime[static_cast<std::size_t>(block.BetType)].clear();
      kaime[static_cast<std::size_t>(block.BetType)].push_back(HaitoKaimeText(block.BetType, combo));
      if (combo != block.Marker) {
        grid.SetCells(1, r, HaitoDisplayText(block.BetType, combo));
        grid.SetCells(2, r, FormatThousands(slot.Amount) + "円");
      } else {
        grid.SetCells(1, r, "");
        // For 複勝 and ワイド the notice appears in the first slot only; further marked slots show
        // empty text but keep their height.
        grid.SetCells(2, r, block.NotSoldEverySlot || k == 0 ? "発売なし" : "");
      }
      for (int c = 0; c <= 2; ++c) {
        grid.SetColors(c, r, block.Row);
        grid.SetFontColors(c, r, block.Text);
      }
    }
  }
  // Heights are set for all rows, which also brings back rows hidden by HideHaito or by an earlier
  // race.
  for (int r = 0; r < kHaitoRows; ++r) grid.SetRowHeights(r, grid.Cells(3, r) == "0" ? 0 : 21);
}

// ---- Index views ----------------------------------------------------------------------------

std::string SisuText(double value) {
  char buf[48];
  // Four characters at least, padded with spaces on the left: 5 gives " 5.0", while 100 simply
  // grows to "100.0".
  std::snprintf(buf, sizeof buf, "%4.1f", value);
  return buf;
}

std::string MingTimeText(std::string_view t) {
  // A start beyond the end yields empty text, because substr would throw there. A short time thus
  // loses digits but does not fail.
  const auto part = [&t](std::size_t from, std::size_t n) {
    return from < t.size() ? std::string(t.substr(from, n)) : std::string();
  };
  const std::string first = part(0, 1);
  // A leading digit of 1 to 9 is shown as minutes: "13456" becomes 1分34秒56. For "05890" blanks
  // take the place of the minutes and 58秒90 follows.
  const bool minutes = !first.empty() && first[0] >= '1' && first[0] <= '9';
  return (minutes ? first + "分" : std::string(" 　")) + part(1, 2) + "秒" + part(3, 2);
}

bool NeedsSokuhoMining(std::string_view dmKubun, bool dmLoaded, std::string_view tmKubun, bool tmLoaded) {
  // A missing time-type division asks for a fetch at once, whatever the loaded flags say. An empty
  // tmKubun does not, since the test below treats empty text as not low.
  if (dmKubun.empty()) return true;
  // Text with a non-digit counts as not low, so an unreadable division does not trigger a fetch.
  // "2" passes, "3" does not.
  const auto low = [](std::string_view kubun) {
    int value = 0;
    for (char c : kubun) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    return !kubun.empty() && value <= 2;
  };
  return (dmLoaded && low(dmKubun)) || (tmLoaded && low(tmKubun));
}

bool SokuhoServed(platform::Date raceDate, platform::Date today) { return raceDate >= today; }

// ---- Highlight ------------------------------------------------------------------------------

bool SyncHorseRow(int mode, int row, int umaban, int i) { return mode == 1 ? i == umaban : i == row; }

bool SyncSeisekiRow(int mode, int row, int umaban, int i, std::int64_t horseInRow) {
  // The mirror of SyncHorseRow: in mode 1 the click came from this grid and its row index holds,
  // otherwise the row is found by the horse number it contains.
  return mode == 1 ? i == row : horseInRow == umaban;
}

// ---- Account line and phase report ----------------------------------------------------------

std::string AccountInfoText(std::int64_t konyu, std::int64_t haraimodoshi, std::int64_t gendogaku) {
  return "当日購入額：" + FormatThousands(konyu) + "円　" + "当日払戻額：" + FormatThousands(haraimodoshi) + "円　" +
         "購入限度額：" + FormatThousands(gendogaku) + "円";
}

std::string PhaseTimeText(std::chrono::milliseconds span) {
  // A negative span counts as zero. Example: 3,725,040 ms is 62 minutes, reduced to 2, then 5
  // seconds and 40 ms, giving "02:05.040".
  const std::int64_t ms = span.count() < 0 ? 0 : span.count();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2d:%.2d.%.3d", static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                static_cast<int>(ms % 1000));
  return buf;
}

std::vector<std::string> PhaseReportLines(std::chrono::milliseconds total,
                                          const std::array<std::chrono::milliseconds, 100>& times) {
  static constexpr const char* kLabels[] = {
      "開催日リスト作成・・・", "開催日リスト表示・・・", "開催日リスト選択・・・", "レースリスト作成・・・",
      "レースリスト表示・・・", "Ｒ切替・レース読込・・", "Ｒ切替・速報データ・・", "Ｒ切替・速報オッズ・・",
      "Ｒ切替・ＵＭ読込・・・", "Ｒ切替・集計読込父・・", "馬の抽出・・・・・・・", "金額配分・・・・・・・"};
  std::vector<std::string> lines{"トータル処理時間 = " + PhaseTimeText(total), ""};
  // Only the first 12 of the 100 times are reported. Label p belongs to times[p], so the labels
  // must keep the order of the phase indexes.
  for (std::size_t p = 0; p < 12; ++p) lines.push_back(kLabels[p] + PhaseTimeText(times[p]));
  return lines;
}

// ---- Votes by hand --------------------------------------------------------------------------

std::vector<NaviBet> NaviBets(const Grid& navi) {
  // Unticked rows are kept in the list too, so bets[i] is always navigator row i + 1.
  // CheckTohyoRequest relies on this to name the row at fault.
  std::vector<NaviBet> bets;
  for (int r = 1; r < navi.RowCount(); ++r) {
    if (navi.Cells(2, r).empty()) break;
    NaviBet b;
    b.Selected = navi.HasCheckBox(0, r) && navi.GetCheckBoxState(0, r);
    b.Kingaku = CellIntOr0(navi, 4, r);
    // Clamping comes before the narrowing to a byte; a plain cast would turn 260 into 4, a
    // different but plausible horse number.
    b.Uma1 = static_cast<std::uint8_t>(std::clamp<std::int64_t>(CellIntOr0(navi, 6, r), 0, 255));
    b.Uma2 = static_cast<std::uint8_t>(std::clamp<std::int64_t>(CellIntOr0(navi, 7, r), 0, 255));
    b.Uma3 = static_cast<std::uint8_t>(std::clamp<std::int64_t>(CellIntOr0(navi, 8, r), 0, 255));
    b.BetType = static_cast<std::uint8_t>(std::clamp<std::int64_t>(CellIntOr0(navi, 9, r), 0, 255));
    bets.push_back(b);
  }
  return bets;
}

// The checks run in a fixed order and the first that fails supplies the message. Only a missing
// stake names a row; the other refusals return row 0.
std::optional<TohyoRefusal> CheckTohyoRequest(platform::Date today, platform::Date raceDate,
                                              const std::string& keibajoCode, int raceNo, std::int64_t total,
                                              std::int64_t count, const std::vector<NaviBet>& bets) {
  if (today > raceDate) return TohyoRefusal{"過去日付（" + FormatShortDate(raceDate) + "）のレースは投票できません", 0};
  if (total == 0) return TohyoRefusal{"購入金額の合計が0円です", 0};
  if (count == 0) return TohyoRefusal{"有効な買い目がありません", 0};
  if (raceDate == platform::Date{} || keibajoCode.empty() || raceNo == 0) {
    return TohyoRefusal{"レース情報が不正です。この画面を閉じてやり直してください。\r\n開催年月日：" + FormatShortDate(raceDate) +
                            "\r\n" + "競馬場コード：" + keibajoCode + "\r\n" + "レース番号：" + std::to_string(raceNo),
                        0};
  }
  for (std::size_t i = 0; i < bets.size(); ++i) {
    // The total can be positive while one ticked bet has no stake, so each is checked. Unticked
    // bets may stay at 0. Index i becomes row i + 1 because row 0 of the grid is the header.
    if (bets[i].Selected && bets[i].Kingaku == 0) {
      return TohyoRefusal{"投票対象の買い目に購入金額が入力されていません\r\n\r\n金額を入力するか、選択チェックを外して下さい",
                          static_cast<int>(i) + 1};
    }
  }
  return std::nullopt;
}

std::optional<std::string> CheckTohyoLimit(bool central, const std::vector<NaviBet>& bets) {
  const int limit = central ? kIpatVoteLines : kRakutenVoteLines;
  // All ticked bets count, whatever their stake, and exactly the limit is still accepted. This has
  // to be checked before MakeTohyoLines, which stops once its lines are full and leaves out
  // further bets.
  const auto selected = std::count_if(bets.begin(), bets.end(), [](const NaviBet& b) { return b.Selected; });
  if (selected > limit) return std::to_string(limit) + "点を超える投票はできません";
  return std::nullopt;
}

std::vector<std::string> MakeTohyoLines(bool central, platform::Date raceDate, const std::string& keibajoCode,
                                        int raceNo, const std::vector<NaviBet>& bets) {
  // The result has its full length from the start; bets fill it from the front and the rest stays
  // empty.
  std::vector<std::string> lines(static_cast<std::size_t>(central ? kIpatVoteLines : kRakutenVoteLines));
  std::size_t next = 0;
  for (const NaviBet& b : bets) {
    if (next >= lines.size()) break;
    // Units are computed in 64 bits and capped before the cast to 32 bits below. Uncapped,
    // 4,294,967,297 units would wrap to 1; the cap of 1,000,000 has seven digits and so is still
    // too long for the line.
    const std::int64_t units = b.Kingaku / 100;
    if (!b.Selected || units < 1) continue;
    // A stake beyond the line's five digits is refused by the line builder (it throws), so
    // that no line ever buys less than its stake.
    const auto k = static_cast<std::int32_t>(std::min<std::int64_t>(units, 1'000'000));
    // The index advances only for a bet that is written, so skipped bets leave no gaps between the
    // lines.
    lines[next++] = central ? MakeIpatKaimeLine(raceDate, keibajoCode, raceNo, b.BetType, b.Uma1, b.Uma2, b.Uma3, k)
                            : MakeRakutenKaimeLine(raceDate, keibajoCode, raceNo, b.BetType, b.Uma1, b.Uma2, b.Uma3, k);
  }
  return lines;
}
