// The race card's picks, bet navigator and stakes, its statistics views and horse extraction:
// the window's handlers, which hand the grid stores to the plain rules (UnitDenmaNavi.h,
// UnitDenmaShukei.h), show their refusals and log their failures.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <exception>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/FrameChushutsuJoken.h"
#include "core/RightEdit.h"
#include "platform/DialogService.h"
#include "race/ClassRace.h"
#include "racecard/FormDenma.h"
#include "racecard/UnitDenmaShukei.h"
#include "simulation/ClassSimulationKetto.h"

namespace {

// Writes one failure of a handler under the code -999 with its third argument left empty. Without
// an error log the failure is dropped, so callers need no null test of their own.
void LogError(const std::string& process, const std::string& detail) {
  if (ErrorLog != nullptr) ErrorLog->WriteError(-999, process, "", detail);
}

}  // namespace

// ---- Statistics views -------------------------------------------------------------------------

void TfrmDenma::ShowShukeiKetto() {
  // Inside the race switch the locked screen keeps the box from the user already; greying it
  // for the refill there would only repaint it.
  const bool grey = !screenLock_.Locked();
  if (grey) cboDispShukeiHoho->setEnabled(false);
  // The destructor enables the box again on any way out, including a ShukeiFileError that leaves
  // through this method. When the box was not greyed here, its state is left as found.
  struct Enable {
    QComboBox* box;
    bool grey;
    ~Enable() {
      if (grey) box->setEnabled(true);
    }
  } enable{cboDispShukeiHoho, grey};
  // Stored before the views run. This is a separate setting from DenmaDispShukeiHohoIndex, which
  // is the one LoadScreenSettings restores the box from.
  if (Config != nullptr) Config->ShukeiHohoIndex = cboDispShukeiHoho->currentIndex();
  ShowShukeiKettoF();
  ShowShukeiKettoMF();
}

// Fills one of the two statistics grids, for the sires or the dam-sires. The grid is hidden when
// race or configuration is absent, when the file fails to load and when it yields no rows, so
// figures of an earlier race do not stay on view.
void TfrmDenma::ShowShukeiKettoSide(bool damSire) {
  platform::QtGrid* grid = damSire ? grdShukeiKettoMF : grdShukeiKettoF;
  if (Race == nullptr || Config == nullptr) {
    grid->setVisible(false);
    return;
  }
  const bool banei = Race->KeibajoCode == "83";
  const int method = cboDispShukeiHoho->currentIndex();
  // One reader of the aggregation files serves the card and the simulation; it keeps each file
  // loaded while the file is unchanged, so a race switch reads none again.
  TSimulationKetto reader(*Config);
  try {
    if (damSire) reader.LoadKettoShukeiMF(Race->KeibajoCode, method);
    else reader.LoadKettoShukeiF(Race->KeibajoCode, method);
  } catch (const std::exception& e) {
    // The grid is hidden and the failure logged before the throw, so a caller that catches
    // ShukeiFileError has nothing left to do. In ShowShukeiKetto, an exception from the first view
    // means the second is not run.
    grid->setVisible(false);
    LogError(damSire ? "出馬表 - 母父成績表示" : "出馬表 - 父成績表示", e.what());
    throw ShukeiFileError(e.what());
  }
  const std::vector<_ShukeiKetto>& rows = damSire ? reader.RowsMF() : reader.RowsF();
  if (rows.empty()) {
    grid->setVisible(false);
    return;
  }
  grid->setVisible(true);
  platform::Grid& g = grid->store();
  // Row 0 is the header, hence the extra row: 16 entries give 17 rows, with horse h in row h.
  g.SetRowCount(Race->EntryCount() + 1);
  FillShukeiKetto(g, rows, *Race, method, damSire, banei, damSire ? &reader.RunsMF() : &reader.RunsF());
}

// Paints the name cells of the sires or dam-sires in two grids, with the colours held in the
// race's members. A pending choice of colour overrides them for the horse it was made for.
void TfrmDenma::SetKeitoColor(bool damSire) {
  if (Race == nullptr) return;
  platform::Grid& stats = (damSire ? grdShukeiKettoMF : grdShukeiKettoF)->store();
  platform::Grid& fmf = grdKettoFMF->store();
  // The pedigree grid holds both names, the sire in column 1 and the dam-sire in column 5. The two
  // statistics grids both keep the name in column 4.
  const int fmfCol = damSire ? 5 : 1;
  platform::GridUpdate guards[] = {platform::GridUpdate(stats), platform::GridUpdate(fmf)};
  for (int h = 1; h <= Race->EntryCount(); ++h) {
    const _MemberInfo& m = Race->Member[static_cast<std::size_t>(h)];
    const std::int64_t number = damSire ? m.HahaChichiHanshoku : m.ChichiHanshoku;
    std::uint32_t back = static_cast<std::uint32_t>(damSire ? m.HahaChichiBackColor : m.ChichiBackColor);
    std::uint32_t font = static_cast<std::uint32_t>(damSire ? m.HahaChichiFontColor : m.ChichiFontColor);
    // The match is by breeding number and not by row, so runners that share a sire change colour
    // together. Since ColorTarget serves both sides, a stallion that is sire of one runner and
    // dam-sire of another is recoloured in both places.
    if (PendingColor.Flag && number == ColorTarget.HanshokuNum) {
      back = static_cast<std::uint32_t>(PendingColor.BackColor);
      font = static_cast<std::uint32_t>(PendingColor.FontColor);
    }
    // The two grids are sized by different views and may hold fewer rows than the race has
    // entries, so the row is tested against each grid separately.
    if (h < stats.RowCount()) {
      stats.SetColors(4, h, back);
      stats.SetFontColors(4, h, font);
    }
    if (h < fmf.RowCount()) {
      fmf.SetColors(fmfCol, h, back);
      fmf.SetFontColors(fmfCol, h, font);
    }
  }
}

void TfrmDenma::SetKeitoColorF() { SetKeitoColor(false); }
void TfrmDenma::SetKeitoColorMF() { SetKeitoColor(true); }

// Keeps the chosen method in the configuration first, so the choice is remembered even when its
// statistics cannot be loaded.
void TfrmDenma::cboDispShukeiHohoChange() {
  if (Config != nullptr) Config->DenmaDispShukeiHohoIndex = cboDispShukeiHoho->currentIndex();
  try {
    ShowShukeiKetto();
  } catch (const ShukeiFileError&) {
    // Logged by the view; the grid stays hidden.
  }
}

// ---- Horse extraction -------------------------------------------------------------------------

void TfrmDenma::btnUmaChushutsuClick() {
  if (Race == nullptr) return;
  ChushutsuBoxes boxes;
  for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i] = edtUma[i]->text().toStdString();
  // The combo box counts from 0 and the bet types from 1, hence the + 1 here and in the other
  // handlers. A false result ends the click before the bet list is rebuilt.
  if (!UmaChushutsu(grdDenmaMain->store(), grdShukeiKettoF->store(), grdShukeiKettoMF->store(), *Race,
                    cboKakeshiki->currentIndex() + 1, boxes))
    return;
  RunNavi();
  // RunNavi has just renewed NaviSelectedCount through CalcNaviTotal, so stakes are distributed
  // only when the extraction produced selected bets.
  if (NaviSelectedCount > 0) btnHaibunClick();
}

// ---- Picks and the bet list -------------------------------------------------------------------

void TfrmDenma::ReflectUmaSelect() {
  if (Race == nullptr) return;
  ::ReflectUmaSelect(grdDenmaMain->store(), *Race, cboKakeshiki->currentIndex() + 1, chkZorome->isChecked());
}

// Rebuilds the bet list from the ticks on the card. The order matters: the ticks go to the race
// first, MakeKaime then builds the combinations for the bet type, and ExecNavi lists and totals
// them.
void TfrmDenma::RunNavi() {
  if (Race == nullptr) return;
  ReflectUmaSelect();
  const int betType = cboKakeshiki->currentIndex() + 1;
  Race->MakeKaime(static_cast<std::uint8_t>(betType), static_cast<std::uint8_t>(NaviKaimeOption(betType)));
  ExecNavi();
}

// ShowNaviKaime catches its own failures, so the total is still taken after a failed listing, over
// whatever rows the grid then holds.
void TfrmDenma::ExecNavi() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(Caption(), "ナビ実行メソッド");
  try {
    ShowNaviKaime();
    CalcNaviTotal();
  } catch (const std::exception& e) {
    LogError("馬券ナビ - ナビ実行()", e.what());
  }
}

// Needs a race: Race is dereferenced without a test, which RunNavi has made before it gets here.
void TfrmDenma::ShowNaviKaime() {
  try {
    ::ShowNaviKaime(grdNavi->store(), *Race);
  } catch (const std::exception& e) {
    LogError("馬券ナビ - 買い目グリッド表示", e.what());
  }
}

void TfrmDenma::CalcNaviTotal() {
  // Cleared before the sum, so a failed total leaves both boxes blank instead of showing the
  // figures of the previous list.
  txtTotalKaimeCount->clear();
  txtTotalKonyuKingaku->clear();
  const NaviTotal total = ::CalcNaviTotal(grdNavi->store());
  // Set before the Ok test: the count is renewed even when a stake cannot be summed, and callers
  // such as btnUmaChushutsuClick decide by it.
  NaviSelectedCount = total.Count;
  if (!total.Ok) {
    LogError("馬券ナビ - 合計計算", "購入額が整数ではありません");
    return;
  }
  txtTotalKaimeCount->setText(QString::number(total.Count));
  txtTotalKonyuKingaku->setText(QString::number(total.Amount));
}

void TfrmDenma::ReflectKeshiCheck() {
  try {
    ::ReflectKeshiCheck(grdNavi->store(), *Race);
  } catch (const std::exception& e) {
    LogError("馬券ナビ - 消しチェック反映", e.what());
  }
}

// Odds first, total second: the total is summed from the grid, so it has to follow the rewritten
// rows.
void TfrmDenma::ReflectNaviOdds() {
  try {
    ::ReflectNaviOdds(grdNavi->store(), *Race);
    CalcNaviTotal();
  } catch (const std::exception& e) {
    LogError("馬券ナビ - オッズの反映", e.what());
  }
}

void TfrmDenma::ToggleRowSelect(int row) {
  if (Race != nullptr) ::ToggleRowSelect(grdDenmaMain->store(), *Race, row, RowToggle);
}

// Returns -900 when there is no race, otherwise the result of the plain rule. PickColumnToggle
// carries the toggle state of the columns from one header click to the next.
int TfrmDenma::TogglePickColumn(int col) {
  if (Race == nullptr) return -900;
  return ::TogglePickColumn(grdDenmaMain->store(), *Race, col, PickColumnMode, PickColumnToggle);
}

// Starts the picks afresh for another bet type. The selection in the race, the ticks in the grid
// and the remembered toggles are cleared together, since one left behind would disagree with the
// others when RunNavi rebuilds the list.
void TfrmDenma::cboKakeshikiChange() {
  if (Config != nullptr) Config->DenmaKakeshikiIndex = cboKakeshiki->currentIndex();
  if (Race != nullptr) Race->ClearUmaSelect();
  platform::Grid& card = grdDenmaMain->store();
  {
    platform::GridUpdate guard(card);
    // Row 0 holds the headings. Columns 3 to 7 are cleared whether or not the current bet type
    // shows them, so a hidden column keeps no tick.
    for (int r = 1; r < card.RowCount(); ++r)
      for (int c = 3; c <= 7; ++c) card.SetCheckBoxState(c, r, false);
  }
  PickColumnToggle.fill(false);
  RowToggle.fill(false);
  // Hidden and unticked here; SetSelectColumns then shows the box again if the layout of the new
  // bet type has it.
  chkZorome->setVisible(false);
  chkZorome->setChecked(false);
  SetSelectColumns(cboKakeshiki->currentIndex() + 1);
  RunNavi();
}

// Returns 0 when the tick may stand and the rule's own code when it is refused. Row 0 stands for
// the chkZorome box instead of a card cell. Removing a tick is not checked.
int TfrmDenma::CheckWakuSelect(int col, int row, bool ticking) {
  if (Race == nullptr || !ticking) return 0;
  const int betType = cboKakeshiki->currentIndex() + 1;
  // Under 枠連 the ticks are in the bracket column, whichever pick column is in bracket mode.
  const int ruleCol = row == 0 ? WakuRuleColumn(betType, 6, PickColumnMode) : WakuRuleColumn(betType, col, PickColumnMode);
  // A negative column means that no bracket rule applies to this pick, so the tick is accepted.
  if (ruleCol < 0) return 0;
  const WakuRule rule = ::CheckWakuSelect(grdDenmaMain->store(), *Race, ruleCol, betType == kWakurenBetType,
                                          chkZorome->isChecked());
  if (rule.Result != 0) {
    // After the warning just the tick that broke the rule is taken back, so the picks made before
    // it survive.
    platform::ShowWarning(rule.Message);
    if (row == 0) chkZorome->setChecked(false);
    else grdDenmaMain->store().SetCheckBoxState(col, row, false);
  }
  grdDenmaMain->viewport()->update();
  return rule.Result;
}

// Unticking skips the check through the short circuit. On a refusal CheckWakuSelect has already
// unticked the box, so the bet list is left as it was.
void TfrmDenma::chkZoromeClick() {
  if (chkZorome->isChecked() && CheckWakuSelect(6, 0, true) != 0) return;
  RunNavi();
  DistributeStake(true);
}

void TfrmDenma::grdDenmaMainCheckBoxClick(int col, int row, bool checked) {
  if (Race == nullptr || row < 1 || row > Race->EntryCount()) return;
  // The highlight moves to the clicked horse before the bracket rule is asked, so it moves even
  // when the tick is then refused.
  if (col >= 1 && col <= 18) SyncRowColor(0, row, row);
  if (CheckWakuSelect(col, row, checked) != 0) return;
  RunNavi();
  DistributeStake(true);
}

// ---- The navigator's stakes -------------------------------------------------------------------

bool TfrmDenma::grdNaviCellValidate(int col, int row, std::string& value) {
  platform::Grid& navi = grdNavi->store();
  // Only the stake in column 4 of a bet row is checked here; an edit of another cell is accepted
  // unchanged.
  if (col != 4 || row < 1 || row >= navi.RowCount()) return true;
  if (const auto refusal = CheckNaviStake(value)) {
    platform::ShowWarning(*refusal);
    return false;
  }
  const std::int32_t stake = TextToIntOr0(value);
  // The text is written back from the parsed number, so the caller's value and the grid cell hold
  // the same plain integer form.
  value = std::to_string(stake);
  navi.SetCells(4, row, value);
  // The payout is derived from the odds in column 3 and the new stake. Both cells must be in place
  // before CalcNaviTotal, which sums from the grid.
  navi.SetCells(5, row, NaviPayoutText(CellDecimalOr0(navi, 3, row), stake));
  CalcNaviTotal();
  return true;
}

// Spreads the stakes over the selected bets by the chosen mode. With interactive false, refusals
// and failed allocations pass without a warning or a change of focus.
void TfrmDenma::DistributeStake(bool interactive) {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(Caption(), "自動配分");
  if (Race == nullptr) return;
  try {
    const HaibunResult r =
        DistributeNaviStake(grdNavi->store(), radHaibunHaraimodoshi->isChecked(), edtHaibunTanka->text().toStdString(),
                            edtHaibunTotalKingaku->text().toStdString(), Race->IsOddsLoaded(), NaviSelectedCount);
    // The result names the input box it concerns, so the focus can go to the entry the user has to
    // correct.
    QLineEdit* box = r.Focus == HaibunFocus::Tanka ? edtHaibunTanka : edtHaibunTotalKingaku;
    switch (r.kind) {
      case HaibunResult::Kind::Nothing:
        return;
      case HaibunResult::Kind::Refused:
        if (interactive) {
          platform::ShowWarning(r.Message);
          box->setFocus();
        }
        return;
      case HaibunResult::Kind::AllocationFailed:
      case HaibunResult::Kind::Done:
        // The inputs are kept for a failed allocation as well as for a finished one, because they
        // were valid as entered. Refused input does not reach the configuration.
        if (Config != nullptr) {
          Config->NaviHaibunType = static_cast<std::uint8_t>(r.HaibunType);
          Config->NaviHaibunTanka = r.Tanka;
          Config->NaviHaibunTotalKingaku = r.Total;
        }
        if (r.kind == HaibunResult::Kind::AllocationFailed) {
          if (interactive) box->setFocus();
          return;
        }
        break;
    }
    // Only a finished distribution gets here; the other results have returned and leave the totals
    // as they stood.
    CalcNaviTotal();
  } catch (const std::exception& e) {
    LogError("馬券ナビ - 自動配分", e.what());
  }
}

void TfrmDenma::btnKaimeChushutsuClick() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(Caption(), "「買い目抽出」ボタン");
  if (Race == nullptr) return;
  try {
    // A non-zero result means the range is not usable. The click then ends before flags, settings
    // or totals change.
    if (fraChushutsuJoken->CheckOddsRange() != 0) return;
    platform::Grid& navi = grdNavi->store();
    {
      platform::GridUpdate guard(navi);
      // Column 11 is a hidden flag for the odds condition. With a range of 10.0 to 50.0, a bet at
      // 25.0 gets 1 and one at 80.0 gets 0.
      for (int r = 1; r < navi.RowCount(); ++r)
        navi.SetInts(11, r, fraChushutsuJoken->IsOddsInRange(CellDecimalOr0(navi, 3, r)) ? 1 : 0);
    }
    if (Config != nullptr) {
      Config->NaviJokenOdds = fraChushutsuJoken->edtOdds1->text().toStdString();
      Config->NaviJokenOdds2 = fraChushutsuJoken->edtOdds2->text().toStdString();
    }
    // The flags must be written before ReflectKeshiCheck works on the bet list, and the total
    // follows because NaviSelectedCount, tested next, comes from it.
    ReflectKeshiCheck();
    CalcNaviTotal();
    if (NaviSelectedCount == 0) platform::ShowWarning("条件に一致する買い目はありません");
  } catch (const std::exception& e) {
    LogError("馬券ナビ - 買い目抽出", e.what());
  }
}

void TfrmDenma::radHaibunKintoClick() { EnableHaibunBoxes(true); }

void TfrmDenma::radHaibunHaraimodoshiClick() { EnableHaibunBoxes(false); }

// Enables the unit stake group or the total amount group and greys the other, so one of the two is
// open for input at a time.
void TfrmDenma::EnableHaibunBoxes(bool tanka) {
  // The rule applies to the disabled state only, so it can stay on a box that is enabled again
  // later without changing its look.
  const QString face = QStringLiteral("QLineEdit:disabled { background: palette(button); }");
  for (QWidget* w : {static_cast<QWidget*>(lblHaibunTanka), static_cast<QWidget*>(edtHaibunTanka),
                     static_cast<QWidget*>(lblHaibunTankaYen)})
    w->setEnabled(tanka);
  for (QWidget* w : {static_cast<QWidget*>(lblHaibunTotalKingaku), static_cast<QWidget*>(edtHaibunTotalKingaku),
                     static_cast<QWidget*>(lblHaibunTotalKingakuYen)})
    w->setEnabled(!tanka);
  // Setting a style sheet, even the same one, polishes the box again and repaints it.
  QLineEdit* greyed = tanka ? edtHaibunTotalKingaku : edtHaibunTanka;
  if (greyed->styleSheet() != face) greyed->setStyleSheet(face);
}

// Reads the first payout cell of the grid. ShowHaito blanks it when a race has no payout row, so
// the answer follows the race shown last.
bool TfrmDenma::HasPayouts() const { return !grdHaito1->store().Cells(2, 0).empty(); }
