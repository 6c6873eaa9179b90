// The race card's result, payout, index and mining views, the highlight of one horse across
// the views, the account line of the status bar and the operator's phase report.

#include <QLabel>
#include <QStatusBar>

#include <exception>
#include <filesystem>

#include "core/ClassConfig.h"
#include "core/ProcessFormats.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/UnitGeneral.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/DialogService.h"
#include "race/ClassRace.h"
#include "racecard/FormDenma.h"

namespace {

using platform::Grid;
using platform::GridAlign;
using platform::GridCellStyle;


// Text red for a rank of 3 or less (0, no value, included), else black.
platform::GridColor RankColor(const Grid& g, int col, int row) {
  // The rank is read back from the cell, so the colour follows what the grid shows: 3 is still
  // red, 4 is black.
  return CellIntOr0(g, col, row) <= 3 ? platform::GridRgb(255, 0, 0) : platform::GridColor{0};
}
// Blue from kind 3 upward, else black. The callers pass the kind held in a column next to the
// value being coloured.
platform::GridColor KindColor(std::int64_t kind) {
  return kind >= 3 ? platform::GridRgb(0, 0, 255) : platform::GridColor{0};
}

}  // namespace

// ---- Results --------------------------------------------------------------------------------

int TfrmDenma::LoadSeiseki() {
  // Needs a race: Race is dereferenced without a test.
  const TRace& race = *Race;
  // Nothing of the race shown before stays in the results (a horse the new race lacks).
  SeisekiInfo = SeisekiTable{};
  try {
    const std::optional<int> count =
        QuerySeiseki(dmdKV->conRace, race.KaisaiDate, race.KeibajoCode, race.RaceNo, race.Member, SeisekiInfo);
    // No count means there is no result data for the race. This is the one failure the user is
    // told about; the others return the same -900 without a message.
    if (!count) {
      platform::ShowWarning("成績データがありません");
      return -900;
    }
    // The number of result rows must equal the registered field: 15 rows for a field of 16 return
    // -900. SeisekiInfo keeps the rows that were read even then.
    return *count == race.TorokuTosu ? 0 : -900;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) {
      // The detail names date, course and race number, so the failed query can be repeated from
      // the log alone.
      ErrorLog->WriteError(-999, "競走成績 - 成績情報読込",
                           "開催日 = " + FormatShortDate(race.KaisaiDate) + "\r\n" + "競馬場 = " + race.KeibajoCode + "\r\n" +
                               "レース番号 = " + std::to_string(race.RaceNo),
                           e.what());
    }
    return -900;
  }
}

void TfrmDenma::ShowSeiseki() {
  // Hidden while it is refilled and shown again after the update guard has gone out of scope.
  grdSeiseki->setVisible(false);
  const TRace& race = *Race;
  const int n = race.EntryCount();
  Grid& g = grdSeiseki->store();
  {
    platform::GridUpdate guard(g);
    // Emptied before it is resized, so a row that also existed for the previous race keeps no old
    // text.
    g.ClearToHeader();
    g.SetRowCount(n + 1);
    static constexpr const char* kHeaders[] = {"着順", "枠番", "馬番", "馬　　　名", "人気", "騎手", "斤量",
                                               "タイム", "上３Ｆ", "着差", "調教師", "性齢", "体重", "増減"};
    for (int c = 0; c < 14; ++c) g.SetCells(c, 0, kHeaders[c]);
    const bool banei = IsBaneiCourse(race.KeibajoCode);
    // The rows follow the order SeisekiOrder gives and not the horse numbers. If it starts with 7
    // and 2, horse 7 stands in row 1 and horse 2 in row 2. Code that needs the horse of a row has
    // to read column 2.
    const std::vector<int> order = SeisekiOrder(SeisekiInfo, n);
    for (std::size_t p = 0; p < order.size(); ++p) {
      const auto h = static_cast<std::size_t>(order[p]);
      const auto cells = SeisekiRowCells(SeisekiInfo[h], race.Member[h], banei);
      for (int c = 0; c < 14; ++c) g.SetCells(c, static_cast<int>(p) + 1, cells[static_cast<std::size_t>(c)]);
    }
  }
  grdSeiseki->setVisible(true);
}

// ---- Payouts --------------------------------------------------------------------------------

void TfrmDenma::ClearHaitoKaime() {
  // Empties the lists but keeps their containers, one for each position in HaitoKaime.
  for (auto& list : HaitoKaime) list.clear();
}

// Loads the payouts of the race and fills the grid together with HaitoKaime. Without a row the
// value cells are blanked, which also makes HasPayouts answer false. Needs a race, as Race is not
// tested.
void TfrmDenma::ShowHaito() {
  const TRace& race = *Race;
  Grid& g = grdHaito1->store();
  const std::optional<HaitoRow> row = QueryHaito(dmdKV->conRace, race.KaisaiDate, race.KeibajoCode, race.RaceNo);
  if (row) {
    FillHaito(g, *row, HaitoKaime);
  } else {
    // No payout row: nothing of the race shown before stays on the screen (the bet-type labels
    // of the layout stay for a later fill).
    for (int r = 0; r < g.RowCount(); ++r) {
      // Columns 1 and 2 hold the combination and the payout; column 0 with the labels is passed
      // over.
      g.SetCells(1, r, "");
      g.SetCells(2, r, "");
    }
    HideHaito(g);
  }
  // The grid as high as its shown rows.
  int height = 2 * grdHaito1->frameWidth();
  // The frame is counted twice, for the top and the bottom edge. Row heights go through
  // ViewHeight, so the sum is in the units of the widget that setFixedHeight expects.
  for (int r = 0; r < kHaitoRows; ++r) height += grdHaito1->ViewHeight(g.RowHeights(r));
  grdHaito1->setFixedHeight(height);
  grdHaito1->setVisible(true);
  // The bets listed are coloured by the payouts; a list of no bet has nothing to recolour.
  if (grdNavi->store().RowCount() > grdNavi->store().FixedRows()) grdNavi->viewport()->update();
}

// ---- Index and mining views -----------------------------------------------------------------

void TfrmDenma::ShowGaibuSisu() {
  const TRace& race = *Race;
  const int n = race.EntryCount();
  Grid& g = grdGaibuSisu->store();
  platform::GridUpdate guard(g);
  // One row for each entry under the header, so horse h is in row h. The highlight in SyncRowColor
  // relies on this.
  g.SetRowCount(n + 1);
  for (int h = 1; h <= n; ++h) {
    const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
    for (std::size_t s = 1; s <= 6; ++s) {
      // Each index takes three columns: level, value and rank. Index 2 gives c = 6, so its level
      // goes to column 4, its value to 5 and its rank to 6.
      const int c = 3 * static_cast<int>(s);
      // The level belongs to the race and is the same in each row. Its column has width 0, but the
      // colour event reads it to colour the value beside it.
      g.SetCells(c - 2, h, race.GaibuSisuLevel[s]);
      g.SetCells(c - 1, h, SisuText(m.GaibuSisu[s]));
      g.SetCells(c, h, std::to_string(m.GaibuSisuRank[s]));
    }
  }
}

void TfrmDenma::ShowCustomSisu() {
  const TRace& race = *Race;
  const int n = race.EntryCount();
  Grid& g = grdCustomSisu->store();
  platform::GridUpdate guard(g);
  g.SetRowCount(n + 1);
  // The headings are written here because SetGridLayout gives this grid only widths and samples.
  g.SetCells(1, 0, "カスタム指数");
  g.SetCells(2, 0, "指数順位");
  for (int h = 1; h <= n; ++h) {
    const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
    g.SetCells(1, h, SisuText(m.MatomeSisu));
    g.SetCells(2, h, std::to_string(m.MatomeSisuRank));
  }
}

// Fills the mining view except column 1, the finishing place, which ShowDenma writes. Columns 0
// and 6 are hidden by the layout and serve the colour event.
void TfrmDenma::ShowMining() {
  const TRace& race = *Race;
  const int n = race.EntryCount();
  Grid& g = grdMing->store();
  platform::GridUpdate guard(g);
  g.SetRowCount(n + 1);
  static constexpr const char* kHeaders[] = {"タイム型区分", "着順", "タイム型", "タイム型順位", "誤差＋",
                                             "誤差－", "対戦型区分", "対戦型", "対戦型順位"};
  for (int c = 0; c < 9; ++c) g.SetCells(c, 0, kHeaders[c]);
  for (int h = 1; h <= n; ++h) {
    const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
    // The horse's own kind has priority; the kind of the race stands in where the horse has none.
    g.SetCells(0, h, m.DmDataKubun.empty() ? race.DmDataKubun : m.DmDataKubun);
    g.SetCells(2, h, MingTimeText(m.DmTime));
    g.SetCells(4, h, m.DmGosaPlus);
    g.SetCells(5, h, m.DmGosaMinus);
    g.SetCells(6, h, race.TmDataKubun);
    g.SetCells(7, h, SisuText(m.TmValue));
    // A scratched horse shows a dash in the two rank columns, while its values and kinds are still
    // written.
    const bool scratched = m.Torikeshi != 0;
    g.SetCells(3, h, scratched ? "-" : std::to_string(m.DmRank));
    g.SetCells(8, h, scratched ? "-" : std::to_string(m.TmRank));
  }
}

// The alignment and colour events of the five views; set once when the controls are built.
void TfrmDenma::SetResultViewEvents() {
  Grid& seiseki = grdSeiseki->store();
  seiseki.OnGetAlignment = [](int col, int row, GridAlign& a) {
    if (row == 0) a = GridAlign::Center;
    else if (col == 3 || col == 5 || col == 9 || col == 10) a = GridAlign::Left;
    else if (col == 7 || col == 8 || col == 11 || col == 12) a = GridAlign::Center;
    else a = GridAlign::Right;
  };
  // The store itself is captured by reference, not the local name, so the handler stays valid
  // after this method returns as long as the grid exists. The same holds for the other colour
  // events below.
  seiseki.OnGetCellColor = [this, &seiseki](int col, int row, GridCellStyle& style) {
    if (row == 0 || col != 1 || CellIntOr0(seiseki, 1, row) == 0) return;
    // Result rows are in finishing order, so the horse is found by the number in column 2 and not
    // by the row.
    const std::int64_t h = CellIntOr0(seiseki, 2, row);
    // The range guards the index into SeisekiInfo against an empty or unreadable number, which
    // would otherwise be used as it stands.
    if (h < 1 || h > 24) return;
    if (const auto look = WakuColorsOf(SeisekiInfo[static_cast<std::size_t>(h)].Wakuban)) {
      style.background = look->background;
      style.font = look->font;
    }
  };
  grdHaito1->store().OnGetAlignment = [](int col, int, GridAlign& a) {
    a = col == 2 ? GridAlign::Right : GridAlign::Left;
  };
  for (platform::QtGrid* grid : {grdGaibuSisu, grdCustomSisu, grdMing}) {
    grid->store().OnGetAlignment = [](int, int row, GridAlign& a) {
      a = row == 0 ? GridAlign::Center : GridAlign::Right;
    };
  }
  Grid& gaibu = grdGaibuSisu->store();
  gaibu.OnGetCellColor = [&gaibu](int col, int row, GridCellStyle& style) {
    if (row == 0) return;
    // Column 0 must be tested first, because 0 also divides by 3 and would be taken for a rank. Of
    // the rest, column 5 is a value coloured by the level in column 4, and column 6 is a rank
    // coloured by itself.
    if (col == 0) style.background = ChakujunColor(CellIntOr0(gaibu, 0, row));
    else if (col % 3 == 2) style.font = KindColor(CellIntOr0(gaibu, col - 1, row));
    else if (col % 3 == 0) style.font = RankColor(gaibu, col, row);
  };
  Grid& custom = grdCustomSisu->store();
  custom.OnGetCellColor = [&custom](int col, int row, GridCellStyle& style) {
    if (row == 0) return;
    if (col == 0) style.background = ChakujunColor(CellIntOr0(custom, 0, row));
    else if (col == 2) style.font = RankColor(custom, col, row);
  };
  Grid& ming = grdMing->store();
  ming.OnGetCellColor = [&ming](int col, int row, GridCellStyle& style) {
    if (row == 0) return;
    // Column 1 holds the place here, unlike the index grids with theirs in column 0. The values in
    // columns 2 and 7 take their colour from the hidden kinds in columns 0 and 6.
    if (col == 1) style.background = ChakujunColor(CellIntOr0(ming, 1, row));
    else if (col == 2) style.font = KindColor(CellIntOr0(ming, 0, row));
    else if (col == 3 || col == 8) style.font = RankColor(ming, col, row);
    else if (col == 7) style.font = KindColor(CellIntOr0(ming, 6, row));
  };
}

// ---- Highlight across the views -------------------------------------------------------------

void TfrmDenma::SyncRowColor(int mode, int row, int umaban) {
  // Marks one horse in the card and the other views. Each call repaints the rows of the whole
  // field, which also removes the previous mark, so no earlier state has to be remembered.
  if (Race == nullptr) return;
  const int n = Race->EntryCount();
  struct Span {
    platform::QtGrid* grid;
    std::vector<int> cols;
  };
  const auto range = [](int from, int to) {
    std::vector<int> cols;
    for (int c = from; c <= to; ++c) cols.push_back(c);
    return cols;
  };
  // The column lists leave out the name cells that SetKeitoColor paints: column 4 of the
  // statistics grids and columns 1 and 5 of the pedigree grid. Including them would wipe the sire
  // colours with each new highlight.
  const Span horseGrids[] = {{grdShukeiKettoF, range(5, 15)}, {grdShukeiKettoMF, range(5, 15)},
                             {grdZenso, range(0, 4)},         {grdKettoFMF, {2, 3, 6, 7}},
                             {grdMing, range(2, 8)},          {grdGaibuSisu, range(1, 18)},
                             {grdCustomSisu, {1, 2}}};
  // Writes white where the mark is off. Rows and columns beyond the grid are skipped, since a view
  // that has not been filled may be smaller than the field.
  const auto paint = [](Grid& g, int i, const std::vector<int>& cols, bool on) {
    if (i >= g.RowCount()) return;
    for (int c : cols) {
      if (c < g.ColCount()) g.SetColors(c, i, on ? kSyncRowColor : platform::kGridWhite);
    }
  };
  {
    Grid& g = grdDenmaMain->store();
    platform::GridUpdate guard(g);
    // The card is marked by horse number alone, without regard to mode. The mark starts at column
    // 8, so the pick columns keep their look.
    for (int i = 1; i <= n; ++i) paint(g, i, range(8, 20), i == umaban);
  }
  for (const Span& span : horseGrids) {
    Grid& g = span.grid->store();
    platform::GridUpdate guard(g);
    for (int i = 1; i <= n; ++i) paint(g, i, span.cols, SyncHorseRow(mode, row, umaban, i));
  }
  Grid& s = grdSeiseki->store();
  // A grid with just its header has no results to mark.
  if (s.RowCount() > 1) {
    platform::GridUpdate guard(s);
    // The rows are in finishing order, so the rule also receives the horse number read from column
    // 2 of the row.
    for (int i = 1; i <= n && i < s.RowCount(); ++i)
      paint(s, i, range(3, 13), SyncSeisekiRow(mode, row, umaban, i, CellIntOr0(s, 2, i)));
  }
}

// ---- Account line ---------------------------------------------------------------------------

void TfrmDenma::ShowAccountInfo() {
  // Shows the latest purchase, payout and limit figures kept in the configuration. The course of
  // the current race decides which account is shown, the NAR figures for a local course and the
  // IPAT ones otherwise.
  if (Config == nullptr || Race == nullptr) return;
  const bool local = IsLocalCourse(Race->KeibajoCode);
  const std::string text =
      local ? AccountInfoText(Config->NARLatestKonyuKingaku, Config->NARLatestHaraimodoshiKingaku, Config->NARLatestGendogaku)
            : AccountInfoText(Config->IpatLatestKonyuKingaku, Config->IpatLatestHaraimodoshiKingaku,
                              Config->IpatLatestGendogaku);
  stbPanels[2]->setText(QString::fromStdString(text));
}

// ---- Phase report ---------------------------------------------------------------------------

void TfrmDenma::WritePhaseReport() {
  // The report goes below the program folder named in the configuration, so without a
  // configuration there is nowhere to write it.
  if (Config == nullptr) return;
  std::string text;
  for (const std::string& line : PhaseReportLines(platform::Clock::Elapsed() - TotalStart, PhaseTimes)) {
    text += line + "\r\n";
  }
  const std::filesystem::path folder = std::filesystem::path(Config->ProgramDir) / "Log";
  std::string error;
  try {
    // An existing folder is no error for this call. Other failures throw and reach the log through
    // the handler below.
    std::filesystem::create_directories(folder);
    // Success returns from here. A failed write leaves its reason in error and falls through to
    // the log entry at the end.
    if (platform::WriteFileAtomically(folder / "ReportDenma.txt", platform::Utf8ToSjis(text), &error)) return;
  } catch (const std::exception& e) {
    error = e.what();
  }
  // A diagnostic file of the operator: its failure is logged and changes nothing else.
  if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, "出馬表 - 処理時間レポート出力", "", error);
}
