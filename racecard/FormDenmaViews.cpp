// The race card's layout and card views: the column layout every race switch gives the grids,
// the race header, the card, the past runs, weights, odds, the sire and dam-sire view, the pick
// columns by bet type, the screen settings kept in TConfig, and the card's click handlers.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

#include <string>
#include <string_view>

#include "core/ClassConfig.h"
#include "core/FormSetColorOne.h"
#include "core/FrameChushutsuJoken.h"
#include "core/RightEdit.h"
#include "core/UnitGeneral.h"
#include "platform/QtUiFont.h"
#include "race/ClassRace.h"
#include "racecard/FormDenma.h"

namespace {

using platform::Grid;
using platform::GridAlign;

// The layout writes the same fixed texts on every switch; the view repaints a grid whole for a
// written cell, so a text that stands already is left alone.
void Label(Grid& g, int col, int row, std::string_view text) {
  if (g.Cells(col, row) != text) g.SetCells(col, row, std::string(text));
}

// Writes row 0 for the columns named in the list; a column left out keeps the heading it has.
void Headers(Grid& g, std::initializer_list<std::pair<int, const char*>> headers) {
  for (const auto& [col, text] : headers) Label(g, col, 0, text);
}

// Sets consecutive widths starting at column first, so a list given with 1 leaves column 0 as it
// is. A width of 0 hides a column whose cells can still be read.
void Widths(Grid& g, std::initializer_list<int> widths, int first = 0) {
  int c = first;
  for (int w : widths) g.SetColWidths(c++, w);
}

// The widest value each numeric column's format gives, so that the view never cuts one at a
// font that sets digits wider than the pixels above allow (an odds of 171.5 read as 71.5).
void Samples(Grid& g, std::initializer_list<std::pair<int, const char*>> samples) {
  for (const auto& [col, text] : samples) {
    if (g.ColSample(col) != text) g.SetColSample(col, text);
  }
}

// Odds as OddsText writes them ("%6.1f"), up to the price shown when there are none.
constexpr const char* kOddsSample = " 999.9";
// 斤量 ("%.1f"), 馬体重, its change (sign and three digits), 人気 and a race time.
constexpr const char* kFutanSample = "99.9";
constexpr const char* kBataijuSample = "999";
constexpr const char* kZogenSample = "+999";
constexpr const char* kNinkiSample = "18";
constexpr const char* kTimeSample = "9:59.9";
// An index value ("%4.1f") and its rank.
constexpr const char* kSisuSample = "999.9";
constexpr const char* kRankSample = "18";

// Zero stands for no value in these fields, such as a horse without a finishing place, and is
// shown as an empty cell.
std::string NumberOrEmpty(std::int64_t value) { return value == 0 ? std::string() : std::to_string(value); }

// The settings a switch restores are mostly what the boxes show already: a box is written only
// where it differs, since writing the same text or item again repaints it.
void ShowText(QLineEdit* edit, const std::string& text) {
  const QString shown = QString::fromStdString(text);
  if (edit->text() != shown) edit->setText(shown);
}

void ShowIndex(QComboBox* box, int index) {
  if (box->currentIndex() != index) box->setCurrentIndex(index);
}

// Qt may hand back no clipboard, in which case nothing is copied.
void SetClipboard(const std::string& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
}

}  // namespace

// ---- Layout -----------------------------------------------------------------------------------

void TfrmDenma::SetGridLayout() {
  {
    Grid& g = grdDenmaMain->store();
    platform::GridUpdate guard(g);
    g.SetRowHeights(0, 24);
    // The headings of columns 3 to 5 are starting texts; SetSelectColumns replaces those for which
    // the bet type has its own.
    Headers(g, {{0, "枠"}, {1, "枠"}, {2, "馬"}, {3, "着"}, {4, "2着"}, {5, "3着"}, {8, "馬　　　名"},
                {9, "性齢"}, {10, "騎手"}, {11, "斤量"}, {12, "調教師"}, {13, "体重"}, {14, "増減"},
                {15, "人気"}, {16, "単勝"}, {17, "複勝"}, {18, "母"}, {19, "生産者"}, {20, "生産者コード"}});
    // The first and last columns are hidden by width 0. The widths of columns 1 to 7 hold only
    // until SetSelectColumns sets them for the bet type.
    Widths(g, {0, 16, 16, 24, 24, 24, 24, 24, 112, 32, 56, 32, 56, 32, 32, 32, 32, 32, 112, 112, 64, 0});
    Samples(g, {{2, kNinkiSample}, {11, kFutanSample}, {13, kBataijuSample}, {14, kZogenSample},
                {15, kNinkiSample}, {16, kOddsSample}, {17, kOddsSample}});
    g.OnGetAlignment = [](int col, int row, GridAlign& a) {
      if (row == 0 || col == 1 || (col >= 3 && col <= 6)) a = GridAlign::Center;
      else if (col == 2 || col == 11 || (col >= 13 && col <= 17)) a = GridAlign::Right;
      else a = GridAlign::Left;
    };
    g.OnGetCellColor = [&g](int col, int row, platform::GridCellStyle& style) {
      if (row == 0) return;
      // White is set first for the fixed columns, so the bracket colours below can replace it
      // where a bracket number is known.
      if (col < g.FixedCols()) style.background = platform::kGridWhite;
      if (col <= 1) {
        // A merged bracket cell reads its number from the first row of the merge.
        const platform::GridMerge* merge = g.MergeAt(1, row);
        // With a merge over rows 3 and 4, painting row 4 reads the bracket number from row 3.
        // Without a merge the row reads its own cell.
        const int first = merge != nullptr ? merge->row : row;
        if (const auto look = WakuColorsOf(CellIntOr0(g, 1, first))) {
          style.background = look->background;
          style.font = look->font;
        }
      } else {
        style.fontSize = 9;
      }
    };
  }
  {
    // Widths and samples only; ShowSeiseki clears the grid and writes its headings on each fill.
    Grid& g = grdSeiseki->store();
    Widths(g, {32, 20, 20, 112, 30, 56, 32, 40, 40, 40, 56, 32, 32, 32});
    Samples(g, {{2, kNinkiSample}, {4, kNinkiSample}, {6, kFutanSample}, {7, kTimeSample}, {8, "99.9"},
                {12, kBataijuSample}, {13, kZogenSample}});
  }
  {
    Grid& g = grdZenso->store();
    platform::GridUpdate guard(g);
    // The five columns match the limit of five past runs in ShowZenso.
    Headers(g, {{0, "１走前"}, {1, "２走前"}, {2, "３走前"}, {3, "４走前"}, {4, "５走前"}});
    Widths(g, {200, 200, 200, 200, 200});
    grdZenso->setFont(platform::JapaneseFixedFont());
    g.OnGetAlignment = [](int, int row, GridAlign& a) { a = row == 0 ? GridAlign::Center : GridAlign::Left; };
  }
  {
    Grid& g = grdNavi->store();
    // Columns 6 to 14 have width 0 and carry working values, among them the odds condition in
    // column 11 that btnKaimeChushutsuClick writes.
    Widths(g, {30, 40, 54, 50, 46, 54, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Odds up to the 3連単's no-odds price, a stake and the payout up to its cap.
    Samples(g, {{3, "999999.9"}, {4, "9999900"}, {5, "99999999"}});
    static constexpr const char* kHeaders[] = {"選択", "賭式", "買い目", "オッズ", "購入額", "払戻額"};
    for (int c = 0; c < 6; ++c) Label(g, c, 0, kHeaders[c]);
  }
  {
    Grid& g = grdHaito1->store();
    platform::GridUpdate guard(g);
    Widths(g, {48, 72, 96, 0});
    // A 3連単 combination and a payout of nine digits.
    Samples(g, {{1, "18>18>18"}, {2, "999,999,999円"}});
    // Each label stands on the first row of its bet type, and the gap to the next one is the room
    // for its combinations. 単勝 has rows 0 to 2, 複勝 rows 3 to 7 and ワイド rows 17 to 23.
    static constexpr std::pair<int, const char*> kLabels[] = {{0, "単 勝"},  {3, "複 勝"},  {8, "枠 連"},
                                                             {11, "枠 単"}, {14, "馬 連"}, {17, "ワイド"},
                                                             {24, "馬 単"}, {30, "３連複"}, {33, "３連単"}};
    for (const auto& [row, text] : kLabels) Label(g, 0, row, text);
  }
  {
    Grid& g = grdMing->store();
    // Column 0 is hidden but still read by the colour event. The list below starts at column 2, so
    // column 1 with the finishing place keeps its width.
    g.SetColWidths(0, 0);
    Widths(g, {64, 80, 0, 0, 0, 64, 80}, 2);
  }
  {
    Grid& g = grdGaibuSisu->store();
    platform::GridUpdate guard(g);
    static constexpr const char* kDigits[] = {"１", "２", "３", "４", "５", "６"};
    for (int s = 1; s <= 6; ++s) {
      // Three columns for each index, with the level hidden. For s = 2 these are columns 4, 5 and
      // 6, the same arrangement that ShowGaibuSisu fills.
      g.SetColWidths(3 * s - 2, 0);
      g.SetColWidths(3 * s - 1, 80);
      g.SetColWidths(3 * s, 48);
      Samples(g, {{3 * s - 1, kSisuSample}, {3 * s, kRankSample}});
      std::string kubun;
      std::string name;
      // The kind stays empty without a configuration, which sends the next test to the default
      // name. Config is therefore not dereferenced there when it is null.
      if (Config != nullptr) Config->GetGaibuSisuKubun(s, kubun);
      if (!kubun.empty()) Config->GetGaibuSisuName(s, name);
      else name = std::string("外部指数") + kDigits[s - 1];
      Label(g, 3 * s - 1, 0, name);
      Label(g, 3 * s, 0, std::string(kDigits[s - 1]) + "順位");
    }
  }
  {
    Grid& g = grdCustomSisu->store();
    g.SetColWidths(1, 80);
    g.SetColWidths(2, 48);
    Samples(g, {{1, kSisuSample}, {2, kRankSample}});
  }
  {
    Grid& g = grdKettoFMF->store();
    platform::GridUpdate guard(g);
    Headers(g, {{0, "着順"}, {1, "父"}, {2, "父生"}, {3, "父産地"}, {4, "父系統"}, {5, "母父"}, {6, "母父生"},
                {7, "母父産地"}, {8, "母父系統"}});
    // Starts at column 1; ShowKettoFMF sets the same widths again on each fill.
    Widths(g, {120, 40, 68, 120, 120, 40, 68, 120}, 1);
    g.OnGetAlignment = [](int col, int row, GridAlign& a) {
      if (row == 0) a = GridAlign::Center;
      else a = col == 0 || col == 2 || col == 6 ? GridAlign::Right : GridAlign::Left;
    };
    g.OnGetCellColor = [&g](int col, int row, platform::GridCellStyle& style) {
      // Only the place in column 0 is coloured here. The sire and dam-sire cells get their colours
      // from SetKeitoColor.
      if (row == 0 || col != 0) return;
      style.background = ChakujunColor(CellIntOr0(g, 0, row));
    };
  }
  // Both grids share one layout and differ only in the heading of column 4.
  for (platform::QtGrid* grid : {grdShukeiKettoF, grdShukeiKettoMF}) {
    Grid& g = grid->store();
    platform::GridUpdate guard(g);
    Headers(g, {{0, "競馬場"}, {1, "トラック"}, {2, "距離"}, {3, "着順"}, {4, grid == grdShukeiKettoF ? "父" : "母父"},
                {5, "１着"}, {6, "２着"}, {7, "３着"}, {8, "着外"}, {9, "出走数"}, {10, "勝率"}, {11, "連率"},
                {12, "複率"}, {13, "単回率"}, {14, "複回率"}, {15, "平均着順"}, {16, "指数"},
                {17, "ソートキー１"}, {18, "ソートキー２"}});
    // Columns 0 to 2 and 15 to 18 are hidden: course, track and distance on the left, average
    // place, index and the two sort keys on the right.
    Widths(g, {0, 0, 0, 32, 112, 32, 32, 32, 32, 48, 32, 32, 32, 44, 44, 0, 0, 0, 0});
  }
}

// ---- Header and card --------------------------------------------------------------------------

void TfrmDenma::ShowRaceHeader() {
  // Needs a race: Race is dereferenced without a test, as in the other card views below.
  const TRace& race = *Race;
  const std::string sep = "　/　";
  lblRaceUP1->setText(QString::fromStdString(CourseCodeToName(race.KeibajoCode)));
  txtRaceNo->setText(QString::number(race.RaceNo));
  lblRaceUP2->setText(QString::fromStdString(race.RaceTitle));
  lblRaceDown1->setText(QString::fromStdString("発走：" + race.HassoTime + sep + TrackCodeToName(race.TrackCode) +
                                               std::to_string(race.Kyori) + "m" + sep + "天気：" + race.TenkoName + sep +
                                               "馬場：" + race.BabaName + sep + "頭数：" +
                                               std::to_string(race.TorokuTosu)));
}

// Shows the pick columns that a bet type needs. They are all closed first, so an unknown bet type
// ends with none visible, chkZorome hidden and PickColumnMode unchanged.
void TfrmDenma::SetSelectColumns(int betType) {
  Grid& g = grdDenmaMain->store();
  platform::GridUpdate guard(g);
  for (int c = 1; c <= 7; ++c) g.SetColWidths(c, 0);
  chkZorome->setVisible(false);
  const std::optional<SelectColumnsLayout> layout = SelectColumnsFor(betType);
  if (!layout) return;
  // The layout's widths count from 0 and the columns from 1, so widths[0] belongs to column 1.
  // Column 6 has a field of its own, and column 7 stays closed.
  for (int c = 1; c <= 5; ++c) g.SetColWidths(c, layout->widths[static_cast<std::size_t>(c - 1)]);
  g.SetColWidths(6, layout->col6Width);
  for (int c = 3; c <= 6; ++c) {
    // A null header keeps the text already in the cell; headers[0] belongs to column 3.
    if (const char* header = layout->headers[static_cast<std::size_t>(c - 3)]) g.SetCells(c, 0, header);
  }
  for (int i = 0; i < 3; ++i) {
    // A negative mode means that the bet type sets none for this column, and the earlier mode
    // remains.
    if (layout->modes[static_cast<std::size_t>(i)] >= 0) PickColumnMode[static_cast<std::size_t>(i)] = layout->modes[static_cast<std::size_t>(i)];
  }
  chkZorome->setVisible(layout->zorome);
}

// Fills the fixed facts of the runners and copies names and places into the statistics, pedigree,
// mining and index grids. Weights, odds and popularity are left to ShowBataiju and ShowOdds. Row
// counts are not set here.
void TfrmDenma::ShowDenma() {
  const TRace& race = *Race;
  const int n = race.EntryCount();
  Grid& g = grdDenmaMain->store();
  Grid& sf = grdShukeiKettoF->store();
  Grid& smf = grdShukeiKettoMF->store();
  Grid& fmf = grdKettoFMF->store();
  platform::GridUpdate guards[] = {platform::GridUpdate(g), platform::GridUpdate(sf), platform::GridUpdate(smf),
                                   platform::GridUpdate(fmf)};
  for (int h = 1; h <= n; ++h) {
    const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
    // A scratched horse loses its ticks, and grdDenmaMainCanEditCell refuses new ones for it.
    if (m.Torikeshi != 0) {
      for (int c = 3; c <= 5; ++c) g.SetCheckBoxState(c, h, false);
    }
    g.SetCells(8, h, m.Bamei);
    g.SetCells(9, h, m.SeireiText);
    g.SetCells(10, h, m.KishuName);
    g.SetCells(11, h, FutanText(m.Futan));
    g.SetCells(12, h, m.ChokyoshiName);
    g.SetCells(18, h, m.HahaName);
    g.SetCells(19, h, m.SeisanshaName);
    g.SetCells(20, h, m.SeisanshaCode);
    sf.SetCells(4, h, m.ChichiName);
    fmf.SetCells(1, h, m.ChichiName);
    smf.SetCells(4, h, m.HahaChichiName);
    fmf.SetCells(5, h, m.HahaChichiName);
    // One text for the place goes to six grids; the colour events of several of them read it back
    // to choose the background.
    const std::string place = NumberOrEmpty(m.Chakujun);
    sf.SetCells(3, h, place);
    smf.SetCells(3, h, place);
    grdMing->store().SetCells(1, h, place);
    fmf.SetCells(0, h, place);
    grdGaibuSisu->store().SetCells(0, h, place);
    grdCustomSisu->store().SetCells(0, h, place);
  }
}

void TfrmDenma::ShowZenso() {
  const TRace& race = *Race;
  const int n = race.EntryCount();
  Grid& g = grdZenso->store();
  platform::GridUpdate guard(g);
  g.SetRowCount(n + 1);
  for (int h = 1; h <= n; ++h) {
    const std::vector<_SeisekiCell>& runs = race.Member[static_cast<std::size_t>(h)].Kako;
    // At most five runs, one for each column of the grid, and fewer when the horse has fewer.
    for (std::size_t k = 0; k < 5 && k < runs.size(); ++k) {
      // The first run without a course code ends the list; the cells after it are not written.
      if (runs[k].KeibajoCode.empty()) break;
      g.SetCells(static_cast<int>(k), h, ZensoText(runs[k]));
    }
  }
}

void TfrmDenma::ShowBataiju() {
  const TRace& race = *Race;
  Grid& g = grdDenmaMain->store();
  platform::GridUpdate guard(g);
  for (int h = 1; h <= race.EntryCount(); ++h) {
    const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
    // 0 means no weight is known, and both cells are blanked. They are written in each of the
    // three cases, so no weight of an earlier race remains.
    if (m.Bataiju == 0) {
      g.SetCells(13, h, "");
      g.SetCells(14, h, "");
    } else if (m.Bataiju == 999) {
      // 999 is a marker and not a weight. The message is split over the weight and change cells,
      // which read together as 計量不能.
      g.SetCells(13, h, "計量");
      g.SetCells(14, h, "不能");
    } else {
      g.SetCells(13, h, std::to_string(m.Bataiju));
      g.SetCells(14, h, m.ZogenText);
    }
  }
}

void TfrmDenma::ShowOdds() {
  const TRace& race = *Race;
  Grid& g = grdDenmaMain->store();
  platform::GridUpdate guard(g);
  for (int h = 1; h <= race.EntryCount(); ++h) {
    const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
    if (m.Torikeshi != 0) {
      // For a scratched horse the reason takes the place of the win odds, and the place odds and
      // popularity are blanked.
      g.SetCells(16, h, IjoCodeToName(m.Torikeshi));
      g.SetCells(17, h, "");
      g.SetCells(15, h, "");
      continue;
    }
    g.SetCells(16, h, OddsText(race.OddsTansho(h).Odds));
    g.SetCells(17, h, OddsText(race.OddsFukusho(h).Odds));
    g.SetCells(15, h, NumberOrEmpty(m.Ninki));
  }
}

// Loads the odds by the kind of course and then rewrites the card cells. The bet list is not
// touched here; ReflectNaviOdds does that. Needs a race.
void TfrmDenma::ReloadOdds() {
  if (IsLocalCourse(Race->KeibajoCode)) Race->LoadOddsNAR();
  else Race->LoadOddsJRA();
  ShowOdds();
}

void TfrmDenma::ShowKettoFMF() {
  // Makes the grid visible again even if the fill throws. It is declared before the update guard
  // and so destroyed after it, which means the grid appears once the update has ended.
  struct Show {
    platform::QtGrid* g;
    ~Show() { g->setVisible(true); }
  } show{grdKettoFMF};
  const TRace& race = *Race;
  const int n = race.EntryCount();
  Grid& g = grdKettoFMF->store();
  platform::GridUpdate guard(g);
  g.SetRowCount(n + 1);
  Widths(g, {120, 40, 68, 120, 120, 40, 68, 120}, 1);
  for (int h = 1; h <= n; ++h) {
    const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
    g.SetCells(1, h, m.ChichiName);
    g.SetCells(2, h, NumberOrEmpty(m.ChichiSeinen));
    g.SetCells(3, h, CountryToName(m.ChichiSanchi));
    g.SetCells(4, h, m.KeitoName);
    g.SetCells(5, h, m.HahaChichiName);
    g.SetCells(6, h, NumberOrEmpty(m.HahaChichiSeinen));
    g.SetCells(7, h, CountryToName(m.HahaChichiSanchi));
    g.SetCells(8, h, m.BoKeitoName);
  }
}

// ---- Screen settings --------------------------------------------------------------------------

void TfrmDenma::SaveScreenSettings() {
  if (Config == nullptr) return;
  Config->DenmaDispShukeiHohoIndex = cboDispShukeiHoho->currentIndex();
  Config->DenmaKakeshikiIndex = cboKakeshiki->currentIndex();
  Config->DenmaWakuZorome = chkZorome->isChecked();
  // DenmaUmaField maps a box number from 0 to 41 to a configuration member. LoadScreenSettings
  // uses the same mapping, so each box gets its own text back.
  for (int i = 0; i < 42; ++i) Config->*DenmaUmaField(i) = edtUma[static_cast<std::size_t>(i)]->text().toStdString();
  Config->DenmaOdds1 = fraChushutsuJoken->edtOdds1->text().toStdString();
  Config->DenmaOdds2 = fraChushutsuJoken->edtOdds2->text().toStdString();
  // 0 stands for equal stakes and 1 for equal payout; LoadScreenSettings takes any value other
  // than 0 as the second.
  Config->DenmaKingakuHaibunIndex = radHaibunKinto->isChecked() ? 0 : 1;
  Config->DenmaKintoHaibun = edtHaibunTanka->text().toStdString();
  Config->DenmaKintoModoshi = edtHaibunTotalKingaku->text().toStdString();
}

void TfrmDenma::LoadScreenSettings() {
  if (Config == nullptr) return;
  // A stored index outside the list falls back to the first entry: -1 becomes 0 here, and in a
  // list of five items a stored 7 becomes 0 in the next line. The bet type is treated alike.
  const int method = Config->DenmaDispShukeiHohoIndex < 0 ? 0 : Config->DenmaDispShukeiHohoIndex;
  ShowIndex(cboDispShukeiHoho, method < cboDispShukeiHoho->count() ? method : 0);
  const int kakeshiki = Config->DenmaKakeshikiIndex;
  ShowIndex(cboKakeshiki, kakeshiki >= 0 && kakeshiki < cboKakeshiki->count() ? kakeshiki : 0);
  // Must follow the bet type, because cboKakeshikiChange unticks this box.
  chkZorome->setChecked(Config->DenmaWakuZorome);
  for (int i = 0; i < 42; ++i) ShowText(edtUma[static_cast<std::size_t>(i)], Config->*DenmaUmaField(i));
  ShowText(fraChushutsuJoken->edtOdds1, Config->DenmaOdds1);
  ShowText(fraChushutsuJoken->edtOdds2, Config->DenmaOdds2);
  if (Config->DenmaKingakuHaibunIndex != 0) radHaibunHaraimodoshi->setChecked(true);
  else radHaibunKinto->setChecked(true);
  // The restored mode's boxes usable, as the user's choice of it makes them.
  EnableHaibunBoxes(Config->DenmaKingakuHaibunIndex == 0);
  ShowText(edtHaibunTanka, Config->DenmaKintoHaibun);
  ShowText(edtHaibunTotalKingaku, Config->DenmaKintoModoshi);
}

// ---- Click handlers ---------------------------------------------------------------------------

bool TfrmDenma::grdDenmaMainCanEditCell(int col, int row) const {
  // Of the pick columns 0 to 7, only rows of runners that are not scratched can be edited.
  if (Race == nullptr || row < 1 || row > Race->EntryCount() || col < 0 || col > 7) return false;
  return Race->Member[static_cast<std::size_t>(row)].Torikeshi == 0;
}

void TfrmDenma::grdDenmaMainClickCell(int col, int row) {
  if (Race == nullptr) return;
  if (row == 0) {
    // Header: columns 3 .. 5 tick or untick the whole column; 6 and 7 change nothing.
    if (col >= 3 && col <= 5) TogglePickColumn(col);
    else if (col == 6 || col == 7) ToggleWakuColumn(col);
    else return;
    // A header click changes picks, so the bet list is rebuilt first and the stakes are spread
    // over the new list.
    RunNavi();
    DistributeStake(true);
    return;
  }
  if (row > Race->EntryCount()) return;
  // A click on a runner's row puts the horse's name on the clipboard, whichever column was hit.
  SetClipboard(grdDenmaMain->store().Cells(8, row));
  // The horse number toggles the picks of the whole row and renews the bets. A click in another
  // column just moves the highlight.
  if (col == 2) {
    ToggleRowSelect(row);
    RunNavi();
    DistributeStake(true);
  } else if (col >= 1 && col <= 20) {
    SyncRowColor(0, row, row);
  }
}

void TfrmDenma::grdDenmaMainDblClickCell(int, int row) {
  if (Race == nullptr || row < 1 || row > Race->EntryCount()) return;
  const _MemberInfo& m = Race->Member[static_cast<std::size_t>(row)];
  // Without a name or a registration number there is no horse page to open.
  if (grdDenmaMain->store().Cells(8, row).empty() || m.KettoTorokuBango == 0) return;
  OpenHorsePage(m.KettoTorokuBango);
}

void TfrmDenma::grdKettoFMFClickCell(int col, int row) {
  if (Race == nullptr || row < 1 || row > Race->EntryCount()) return;
  // Columns 1 to 4 belong to the sire and 5 to 8 to the dam-sire, so a click on the birth year or
  // line still copies the name. Column 0 copies nothing but moves the highlight.
  if (col >= 1 && col <= 4) SetClipboard(grdKettoFMF->store().Cells(1, row));
  else if (col >= 5 && col <= 8) SetClipboard(grdKettoFMF->store().Cells(5, row));
  SyncRowColor(0, row, row);
}

void TfrmDenma::OpenNamedHorse(const std::string& name, std::int64_t number) {
  if (name.empty()) return;
  // Without a registration number the name goes to the clipboard as something to search by;
  // OpenHorsePage is still called, with 0.
  if (number == 0) SetClipboard(name);
  OpenHorsePage(number);
}

namespace {
// The name and own registration number of a runner's sire or dam-sire.
void OpenSireOrDamSire(TfrmDenma& form, const _MemberInfo& m, bool sire) {
  // The page needs the registration number, which is a different field from the breeding number
  // that SetKeitoColor matches colours by.
  form.OpenNamedHorse(sire ? m.ChichiName : m.HahaChichiName, sire ? m.ChichiKettoBango : m.HahaChichiKettoBango);
}
}  // namespace

void TfrmDenma::grdKettoFMFDblClickCell(int col, int row) {
  if (Race == nullptr || row < 1 || row > Race->EntryCount() || col < 1 || col > 8) return;
  // Columns up to 4 open the sire and the rest the dam-sire; column 0 was refused above.
  OpenSireOrDamSire(*this, Race->Member[static_cast<std::size_t>(row)], col <= 4);
}

void TfrmDenma::grdShukeiKettoDblClickCell(bool sire, int, int row) {
  if (Race == nullptr || row < 1 || row > Race->EntryCount()) return;
  OpenSireOrDamSire(*this, Race->Member[static_cast<std::size_t>(row)], sire);
}

// Prepares the colour menu for the sire or dam-sire under the pointer. The choice is kept in
// ColorTarget, because the menu action runs later and has no cell to read it from.
void TfrmDenma::ColorMenuRightClick(platform::QtGrid* grid, bool sire, int col, int row) {
  const bool onRunner = Race != nullptr && row >= 1 && row <= Race->EntryCount() &&
                        (grid != grdKettoFMF || (col >= 1 && col <= 8));
  if (!onRunner) {
    // Away from a runner the menu has no owner, and the context menu goes back to Qt's default
    // handling.
    grid->setContextMenuPolicy(Qt::DefaultContextMenu);
    popMarkHorseOwner = nullptr;
    return;
  }
  const _MemberInfo& m = Race->Member[static_cast<std::size_t>(row)];
  ColorTarget.Kind = sire ? "F" : "MF";
  ColorTarget.Bamei = sire ? m.ChichiName : m.HahaChichiName;
  ColorTarget.HanshokuNum = sire ? m.ChichiHanshoku : m.HahaChichiHanshoku;
  ColorTarget.BackColor = sire ? m.ChichiBackColor : m.HahaChichiBackColor;
  ColorTarget.FontColor = sire ? m.ChichiFontColor : m.HahaChichiFontColor;
  pmnSetFMFColor->setText(QString::fromStdString(ColorTarget.Bamei + "の表示色を変更"));
  popMarkHorseOwner = grid;
  // The menu opens where the user clicked; a test calls this without a mouse and shows nothing.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) popMarkHorse->popup(QCursor::pos());
}

void TfrmDenma::pmnSetFMFColorClick() {
  if (frmSetColorOne == nullptr || Race == nullptr) return;
  // The repaint sits in a destructor so that it follows the dialog on a normal return as well as
  // on an exception. Its catch must stay, since an exception leaving a destructor would end the
  // program.
  struct Repaint {
    TfrmDenma* f;
    ~Repaint() {
      try {
        // The members are reloaded before the painting, because SetKeitoColor takes its colours
        // from them.
        if (IsLocalCourse(f->Race->KeibajoCode)) f->Race->LoadUmaInfoNAR();
        else f->Race->LoadUmaInfoJRA();
        // The colours chosen are painted at once, wherever the horse stands as sire or dam-sire.
        if (f->frmSetColorOne->ColorChanged != 0) {
          // Replaced only when the dialog changed a colour, so a cancelled dialog leaves an
          // earlier pending choice in place. SetKeitoColor applies it to the horse in ColorTarget.
          f->PendingColor = {true, f->frmSetColorOne->ChangedBackgroundColor, f->frmSetColorOne->ChangedTextColor};
        }
        f->SetKeitoColorF();
        f->SetKeitoColorMF();
      } catch (...) {
        // The loads log their own failures; the window stays as it is.
      }
    }
  } repaint{this};
  const bool central = !IsLocalCourse(Race->KeibajoCode);
  // Reset before the dialog opens, so a non-zero value afterwards comes from this run and not from
  // an earlier one.
  frmSetColorOne->ColorChanged = 0;
  frmSetColorOne->SetTarget(central ? 1 : 0, QString::fromStdString(ColorTarget.Bamei), ColorTarget.HanshokuNum);
  frmSetColorOne->SetSampleColor(ColorTarget.BackColor);
  frmSetColorOne->SetLabelFontColor(ColorTarget.FontColor);
  // The font colour 0 is black; any other value ticks the box for white text.
  frmSetColorOne->chkFontWhite->setChecked(ColorTarget.FontColor != 0);
  // Blocks until the dialog is closed. The repaint object is destroyed right after it and reads
  // the result from the form.
  frmSetColorOne->exec();
}
