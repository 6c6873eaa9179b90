// The 集計 tab of the simulation window and its two selection buttons.

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <chrono>
#include <filesystem>

#include "core/ClassConfig.h"
#include "core/ClassConfigShukei.h"
#include "core/ClassConfigSimulation.h"
#include "core/ClassErrorLog.h"
#include "core/FormProgress.h"
#include "core/jString.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/DialogService.h"
#include "platform/QtGrid.h"
#include "platform/RunPace.h"
#include "simulation/FormBakenSimulation.h"
#include "simulation/FormSelectBRJRA.h"
#include "simulation/FormSelectCaller.h"
#include "simulation/FormSelectHorse.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The text of the current row, or an empty string when no row is current. The grid set-up, the row
// list and the file name all take their keys through here, so they follow the lists as they stand
// at the moment of the call.
std::string ListText(const QListWidget* list) {
  const QListWidgetItem* item = list->currentItem();
  return item != nullptr ? S(item->text()) : std::string();
}

}  // namespace

// Builds the page from left to right. The key lists must exist and have a current row before the
// grid is set up, because SetupShukeiGrid names its columns from their texts and writes to
// grdShukei's store.
void TfrmBakenSimulation::BuildShukeiPage() {
  // The keys, the display conditions and the grid are taller than the window's opening size:
  // they scroll, so that the window's button row stays in sight.
  auto* scroll = new QScrollArea(pagMain);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget(scroll);
  page->setObjectName(QStringLiteral("tabShukei"));
  scroll->setWidget(page);
  pagMain->addTab(scroll, QStringLiteral("集計"));
  auto* layout = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  layout->addLayout(left);
  // The list pointer comes in by reference, so the call fills the window's own member. That has to
  // happen before anything reads the member through ListText.
  const auto keyList = [&](QListWidget*& list, const char* name, const char* caption, const std::vector<std::string>& items) {
    auto* box = new QGroupBox(QString::fromUtf8(caption), page);
    auto* l = new QVBoxLayout(box);
    list = new QListWidget(box);
    list->setObjectName(QString::fromUtf8(name));
    for (const std::string& item : items) list->addItem(Q(item));
    list->setCurrentRow(0);
    l->addWidget(list);
    left->addWidget(box);
    // itemClicked is raised by the mouse only, not by setCurrentRow. Code that changes a key
    // itself must therefore call RefreshShukeiTab afterwards, as the automatic outputs do; in
    // return, choosing the first row above starts no refresh while the grid is still missing.
    connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { RefreshShukeiTab(); });
  };
  keyList(lstShukeiItem1, "lstShukeiItem1", "１つ目の集計項目", ShukeiKey1Items());
  keyList(lstShukeiItem2, "lstShukeiItem2", "２つ目の集計項目", ShukeiKey2Items());
  auto* disp = new QGroupBox(QStringLiteral("表示条件"), page);
  auto* dispGrid = new QGridLayout(disp);
  // The order is a contract: box i is handed to the display filter as Boxes[i] in ShowShukeiRows,
  // and the captions below run in parallel. The first four boxes are counts and the other five
  // percentages, which is what the i < 4 test for the unit label relies on.
  static const std::array<const char*, 9> names = {"edtDispChaku1",  "edtDispChaku2",  "edtDispChaku3",
                                                   "edtDispRaceCount", "edtDispRitsu1", "edtDispRitsu2",
                                                   "edtDispRitsu3",  "edtDispTanKaiRitsu", "edtDispFukuKaiRitsu"};
  static const std::array<const char*, 9> captions = {"１着数：", "２着数：", "３着数：", "出走数：", "勝率：",
                                                      "連対率：", "複勝率：", "単勝回収率：", "複勝回収率："};
  for (std::size_t i = 0; i < names.size(); ++i) {
    edtDisp[i] = new QLineEdit(disp);
    edtDisp[i]->setObjectName(QString::fromUtf8(names[i]));
    edtDisp[i]->setFixedWidth(56);
    const int r = static_cast<int>(i);
    dispGrid->addWidget(new QLabel(QString::fromUtf8(captions[i]), disp), r, 0);
    dispGrid->addWidget(edtDisp[i], r, 1);
    dispGrid->addWidget(new QLabel(i < 4 ? QStringLiteral("以上") : QStringLiteral("%以上"), disp), r, 2);
  }
  edtBamei = new QLineEdit(disp);
  edtBamei->setObjectName(QStringLiteral("edtBamei"));
  dispGrid->addWidget(new QLabel(QStringLiteral("２つ目の集計項目："), disp), 9, 0);
  dispGrid->addWidget(edtBamei, 9, 1, 1, 2);
  btnFilter = new QPushButton(QStringLiteral("条件に当てはまるデータのみを表示する"), disp);
  btnFilter->setObjectName(QStringLiteral("btnFilter"));
  btnFilter->setEnabled(false);
  btnClear = new QPushButton(QStringLiteral("クリア"), disp);
  btnClear->setObjectName(QStringLiteral("btnClear"));
  dispGrid->addWidget(btnFilter, 10, 0, 1, 3);
  dispGrid->addWidget(btnClear, 11, 0, 1, 3);
  left->addWidget(disp);
  connect(btnFilter, &QPushButton::clicked, this, [this] { btnFilterClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });

  grdShukei = new platform::QtGrid(page);
  grdShukei->setObjectName(QStringLiteral("grdShukei"));
  layout->addWidget(grdShukei, 1);
  SetupShukeiGrid();
  grdShukei->setVisible(false);
  grdShukei->OnClickCell = [this](int col, int row) { grdShukeiClickCell(col, row); };
  grdShukei->OnDblClickCell = [this](int col, int row) { grdShukeiDblClickCell(col, row); };
  // Asked for a cell at a time, so the alignment follows the second key chosen at that moment. Its
  // name column is set left for the four keys listed here, whose values are words, and right like
  // the figures for the others.
  grdShukei->store().OnGetAlignment = [this](int col, int row, platform::GridAlign& align) {
    const std::string key2 = ListText(lstShukeiItem2);
    if (row == 0) {
      align = platform::GridAlign::Center;
    } else if (col <= kShukeiColKey2Code ||
               (col == kShukeiColKey2Name && (key2 == "父" || key2 == "母父" || key2 == "性別" || key2 == "生産者"))) {
      align = platform::GridAlign::Left;
    } else {
      align = platform::GridAlign::Right;
    }
  };
  grdShukei->store().OnGetCellColor = [this](int col, int row, platform::GridCellStyle& style) {
    if (row == 0) return;
    const platform::Grid& g = grdShukei->store();
    // The "1" in the select column is written by grdShukeiClickCell; the row's colour is derived
    // from it here and stored nowhere else.
    style.background = g.Cells(kShukeiColSelect, row) == "1" ? platform::GridRgb(192, 220, 192) : platform::kGridWhite;
    // A cell that cannot be read as a number counts as 0, which is below each limit, so it stays
    // black instead of throwing out of the paint.
    const auto value = [&](int c) {
      try {
        return g.Floats(c, row);
      } catch (const platform::GridError&) {
        return 0.0;
      }
    };
    // The limits are inclusive and apply to the cell's own column only: a first rate of 10 is red
    // and 9.9 black, and a return of 100 is red in either return column.
    const bool red = (col == kShukeiColRitsu1 && value(col) >= 10) || (col == kShukeiColRitsu2 && value(col) >= 20) ||
                     (col == kShukeiColRitsu3 && value(col) >= 30) ||
                     ((col == kShukeiColTanKaishu || col == kShukeiColFukuKaishu) && value(col) >= 100);
    style.font = red ? platform::GridRgb(255, 0, 0) : platform::kGridBlack;
  };
}

// Empties the collected runners together with the rows made from them, then sets the columns up
// again for the current keys, so that no old row can outlive its data.
void TfrmBakenSimulation::ClearShukeiTaisho() {
  shukei_.Clear();
  grdShukei->store().ClearToHeader();
  SetupShukeiGrid();
}

void TfrmBakenSimulation::AddShukeiTaisho(const TRace& race, int umaban, int chakujun, bool zenso, std::int32_t tan,
                                          std::int32_t fuku) {
  shukei_.Add(race, umaban, chakujun, zenso, tan, fuku);
}

// Turns one race into targets for the bet type. Types 1 and 2 give one target for each finisher of
// the first slot; types 4 and 5 give one for each pair that passes the tests below; other types
// collect nothing.
void TfrmBakenSimulation::AddShukeiTaishoAdmin(TSimulationRun& run, std::uint8_t bakenShubetsu, bool zenso) {
  TRace& race = run.Race();
  THaito& haito = run.Haito();
  const auto chakujun = [&](int h) { return static_cast<int>(race.Member[static_cast<std::size_t>(h)].Chakujun); };
  if (bakenShubetsu == 1 || bakenShubetsu == 2) {
    run.ForEachSlot1Finisher([&](int h, int place, std::int32_t tan, std::int32_t fuku) {
      AddShukeiTaisho(race, h, place, zenso, tan, fuku);
    });
  } else if (bakenShubetsu == 4 || bakenShubetsu == 5) {
    // The pairs are walked in order: i must pass slot 1 and k slot 2, and k is the horse
    // collected. If horses 3 and 7 pass both slots, the pair is met twice, once adding 7 and once
    // adding 3. A horse k is also added again for each i it pairs with.
    for (int i = 1; i <= race.EntryCount(); ++i) {
      if (!run.Filter().IsPassed(1, i)) continue;
      for (int k = 1; k <= race.EntryCount(); ++k) {
        // A horse is no partner of itself, and only finishing places 1 to 18 count.
        if (k == i || !run.Filter().IsPassed(2, k) || chakujun(k) < 1 || chakujun(k) > 18) continue;
        // The pair test and the payout lookup both take the smaller number first: i = 7 with k = 3
        // gives lo = 3 and hi = 7, the same pair as the other way round.
        const int lo = std::min(i, k), hi = std::max(i, k);
        const int test = bakenShubetsu == 4 ? run.Kaime().TestUmarenKaime(lo, hi) : run.Kaime().TestWideKaime(lo, hi);
        // Zero is the answer that lets a pair through; any other result drops it.
        if (test != 0) continue;
        // The two payout fields differ in meaning here: the first holds the type 1 payout of k
        // alone, the second the payout of the whole pair under the bet type, not a figure of k by
        // itself.
        AddShukeiTaisho(race, k, chakujun(k), zenso, haito.GetHaraimodoshi(1, static_cast<std::uint8_t>(k), 0, 0),
                        haito.GetHaraimodoshi(bakenShubetsu, static_cast<std::uint8_t>(lo), static_cast<std::uint8_t>(hi), 0));
      }
    }
  }
}

// Fits the columns to the two chosen keys, so it has to run again whenever a key changes. The
// leading :: calls the free function of the same name; without it the call would look for a member
// taking those arguments.
void TfrmBakenSimulation::SetupShukeiGrid() {
  platform::Grid& g = grdShukei->store();
  ::SetupShukeiGrid(g, ListText(lstShukeiItem1), ListText(lstShukeiItem2));
  // The key names (sires, breeders, courses) are wider than the figures: a shown name column
  // takes a horse name of nine full-width letters.
  constexpr int kNameWidth = 150;
  for (const int c : {kShukeiColKey1Name, kShukeiColKey2Name})
    if (!g.IsHiddenColumn(c)) g.SetColWidths(c, kNameWidth);
}

// Rebuilds the table from the collected runners without a new run. ShowShukeiRows lets window
// messages through, so both lists are locked meanwhile: a click on another key would otherwise
// start a second refresh inside this one. An exception is logged and the lists are opened again;
// since the grid is hidden first and shown last, a failure while the rows are made leaves it
// hidden.
void TfrmBakenSimulation::RefreshShukeiTab() {
  if (lstShukeiItem1->currentItem() == nullptr || lstShukeiItem2->currentItem() == nullptr) {
    grdShukei->setVisible(false);
    return;
  }
  lstShukeiItem1->setEnabled(false);
  lstShukeiItem2->setEnabled(false);
  try {
    // The view hears of the new table once, when it is whole.
    platform::GridUpdate update(grdShukei->store());
    grdShukei->store().ClearToHeader();
    SetupShukeiGrid();
    ShowShukeiRows();
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "馬券購入シミュレーション - 集計", e.what(), "");
  }
  lstShukeiItem1->setEnabled(true);
  lstShukeiItem2->setEnabled(true);
}

// Works in three steps: load the values the second key needs, group the targets by both keys, then
// append the groups that pass the display conditions. The caller must have cleared the grid to its
// header, as rows are only added here.
void TfrmBakenSimulation::ShowShukeiRows() {
  grdShukei->setVisible(false);
  const std::string key1 = ListText(lstShukeiItem1), key2 = ListText(lstShukeiItem2);
  TfrmProgress* progress = frmProgress;
  // A bit test for values needed but not yet held: if the key needs bits 0110 and 0010 is held,
  // 0100 remains and is read. Choosing the same key again finds nothing left and skips the read.
  if ((ShukeiValuesOfKey(key2) & ~shukei_.Held()) != 0) {
    // The values of the key that the run did not load, read now for the collected runners. The
    // race model's reads let window messages through: meanwhile no run, filter or close may
    // change the targets being read.
    struct Hold {
      // Must stay the first member: the ones below are initialised from it, in the order of
      // declaration.
      TfrmBakenSimulation& w;
      // Inside a run the run controls belong to that run, so they are neither locked here nor
      // released at the end.
      const bool wasRunning = w.running_;
      // The two buttons go back to the state they were found in, not simply to enabled: btnFilter
      // is created disabled and may still be so.
      const bool filter = w.btnFilter->isEnabled(), clear = w.btnClear->isEnabled();
      explicit Hold(TfrmBakenSimulation& window) : w(window) {
        if (!wasRunning) w.SetRunControlsEnabled(false);
        w.btnFilter->setEnabled(false);
        w.btnClear->setEnabled(false);
      }
      // Also when the read fails.
      ~Hold() {
        w.btnFilter->setEnabled(filter);
        w.btnClear->setEnabled(clear);
        if (!wasRunning) w.SetRunControlsEnabled(true);
      }
    } hold(*this);
    // The -1 differs from any real count, so the first paint sets the maximum even when the count
    // is 0; later paints set it only when it changes.
    int done = 0, count = 0, shownCount = -1;
    if (progress != nullptr) progress->Start("", true, false);
    {
      // A read shorter than the clock's interval is not painted before its end.
      const std::chrono::milliseconds start = platform::Clock::Elapsed();
      platform::RunPace pace([&] {
        if (progress == nullptr) return;
        if (count != shownCount) progress->SetMax(shownCount = count);
        progress->SetPosition(done);
      });
      // The callback only notes the figures, and the pace decides when they are painted. Window
      // messages can arrive during this call, which is why the hold above must outlive it.
      shukei_.Complete(ShukeiValuesOfKey(key2), [&](int d, int c) {
        done = d, count = c;
        if (platform::Clock::Elapsed() - start >= platform::RunPace::kInterval) pace.Tick();
      });
    }
  }
  // Grouping has to follow the loading above, since the second key is read from the values loaded
  // there.
  const std::vector<_SimShukeiRec> rows = SummarizeShukei(shukei_.Targets(), key1, key2);
  TShukeiDispJoken joken;
  for (std::size_t i = 0; i < edtDisp.size(); ++i) joken.Boxes[i] = S(edtDisp[i]->text());
  joken.Bamei = S(edtBamei->text());
  if (progress != nullptr) {
    progress->Start("", true, false);
    progress->SetMax(static_cast<int>(rows.size()));
    progress->SetPosition(0);
  }
  platform::Grid& g = grdShukei->store();
  {
    // The count of rows shown goes to the progress window on the clock of a long run and at the
    // end; the rows take microseconds each, so no window message is let in between.
    int n = 0, shown = 0, shownAt = 0;
    const auto show = [&] {
      if (progress == nullptr || shown == 0) return;
      progress->SetMessage2("表示準備中：" + std::to_string(shownAt) + "／" + std::to_string(rows.size()));
      progress->SetPosition(shown);
    };
    std::chrono::milliseconds last = platform::Clock::Elapsed();
    platform::GridUpdate update(g);
    for (const _SimShukeiRec& row : rows) {
      ++n;
      // The display conditions count only while runIdle_ is set; otherwise each group is listed
      // whatever the boxes hold.
      if (runIdle_ && !PassesShukeiDisp(row, joken)) continue;
      AppendShukeiGridRow(g, row);
      // Two different figures: shown counts the rows kept, shownAt is the place of the last kept
      // row among all groups. With 10 groups of which the 3rd and 8th pass, the final message
      // reads 8／10 and the bar stands at 2.
      ++shown, shownAt = n;
      // The second condition restarts the interval if the clock is found to have gone back, so the
      // progress does not stall until the old time is reached again.
      if (const auto now = platform::Clock::Elapsed(); now - last >= platform::RunPace::kInterval || now < last) {
        show();
        last = now;
      }
    }
    show();
    // Sorted once after the last row and still within the update, so the view is not told of the
    // unsorted order.
    SortShukeiGrid(g);
  }
  platform::ProcessMessages();
  if (progress != nullptr) progress->close();
  grdShukei->setVisible(true);
}

// The area is passed as its text but the method as its index, so reordering the entries of
// cboShukeiHoho changes which period is found. Control answers nullptr for an unknown name and the
// result is used unchecked: both names must match the control table.
std::optional<TShukeiKikan> TfrmBakenSimulation::CurrentShukeiKikan() const {
  if (ConfigShukei == nullptr) return std::nullopt;
  const auto* area = static_cast<QComboBox*>(Control("cboTohyoArea"));
  const auto* method = static_cast<QComboBox*>(Control("cboShukeiHoho"));
  return ShukeiKikanOf(*ConfigShukei, S(area->currentText()), method->currentIndex());
}

std::string TfrmBakenSimulation::GetShukeiKikanText() const {
  const auto kikan = CurrentShukeiKikan();
  return kikan ? ShukeiKikanText(*kikan) : std::string();
}

// Only warns: nothing is returned, so the answer does not stop the run. It decides about later
// warnings instead: yes stores 1 and the question may come again, no stores 0 and the test below
// ends the method early from then on.
void TfrmBakenSimulation::CheckShukeiKikanBeforeRun(const TSimPeriod& period) {
  if (ConfigSimulation == nullptr || ConfigShukei == nullptr) return;
  const std::int32_t alert = ConfigSimulation->SimJokenSSAlertIndex;
  if (alert != -1 && alert != 1) return;
  const auto kikan = CurrentShukeiKikan();
  if (!kikan) return;
  const int result = CheckShukeiKikan(*kikan, period.From, period.To);
  if (result == 0) return;
  const bool again = platform::AskYesNo(MakeShukeiKikanWarning(result, ShukeiKikanText(*kikan)), "", platform::MsgIcon::Warning);
  ConfigSimulation->SimJokenSSAlertIndex = again ? 1 : 0;
}

// Applies the display conditions to the runners already collected. The keys have not changed, so
// clearing down to the header is enough and the columns need no new set-up.
void TfrmBakenSimulation::btnFilterClick() {
  grdShukei->setVisible(false);
  grdShukei->store().ClearToHeader();
  ShowShukeiRows();
}

void TfrmBakenSimulation::btnClearClick() {
  for (QLineEdit* e : edtDisp) e->clear();
  edtBamei->clear();
  SetupShukeiGrid();
  btnFilterClick();
}

// Keeps at most one row selected: the old mark is removed before the new one is set. Row 0 is the
// header and is ignored, as are rows past the end.
void TfrmBakenSimulation::grdShukeiClickCell(int, int row) {
  platform::Grid& g = grdShukei->store();
  if (row < 1 || row >= g.RowCount()) return;
  for (int y = 1; y < g.RowCount(); ++y)
    if (g.Cells(kShukeiColSelect, y) == "1") g.SetCells(kShukeiColSelect, y, "");
  g.SetCells(kShukeiColSelect, row, "1");
}

// Works as a switch: the first double click puts the row's second key name in the box and filters
// by it, a double click on a row of the same name empties the box and brings the other rows back.
void TfrmBakenSimulation::grdShukeiDblClickCell(int, int row) {
  const platform::Grid& g = grdShukei->store();
  if (row < 1 || row >= g.RowCount()) return;
  const QString name = Q(g.Cells(kShukeiColKey2Name, row));
  edtBamei->setText(edtBamei->text() == name ? QString() : name);
  btnFilterClick();
}

// Writes the rows now in the grid, so the grid must already match the two lists, whose texts go
// into the file name. Period, area, course and track are taken from the screen as it stands at
// this moment.
void TfrmBakenSimulation::btnSaveGridDataClick() {
  const platform::Grid& g = grdShukei->store();
  if (g.RowCount() <= 1) {
    platform::ShowInformation("出力できるデータがありません");
    return;
  }
  const std::filesystem::path dir = std::filesystem::path(Config != nullptr ? Config->ProgramDir : ".") / "DataSimShukei";
  std::error_code ec;
  // The error code overload does not throw; when the folder cannot be made, the write below fails
  // and its error is logged.
  std::filesystem::create_directories(dir, ec);
  _SimJokenRec run;
  ScreenToJoken(run, false);
  TSimPeriod period;
  // The check also fills the period used for the file name. A failure with an empty message ends
  // the export without a box.
  if (const auto failure = CheckSimPeriod(run, period)) {
    if (!failure->Message.empty()) platform::ShowWarning(failure->Message);
    return;
  }
  const TSimUseFlags use = ComputeSimUseFlags(run);
  const int method = static_cast<QComboBox*>(Control("cboShukeiHoho"))->currentIndex();
  TShukeiExportName n;
  n.Area = S(static_cast<QComboBox*>(Control("cboTohyoArea"))->currentText());
  n.Course = S(static_cast<QComboBox*>(Control("cboJomei"))->currentText());
  n.Track = S(static_cast<QComboBox*>(Control("cboTrack"))->currentText());
  n.Key1 = ListText(lstShukeiItem1);
  n.Key2 = ListText(lstShukeiItem2);
  // Index 0 and 1 have their own words; any other index, including -1 for no choice, takes the
  // last one.
  n.Method = method == 0 ? "こまかい" : method == 1 ? "ふつう" : "ざっくり";
  n.Sire = S(static_cast<QLineEdit*>(Control("edtUma1BameiF"))->text());
  n.Ketto = use.KettoF || use.KettoMF;
  n.From = period.From;
  n.To = period.To;
  const std::vector<std::string> lines = SimShukeiExportLines(g);
  // An export of two lines or fewer is not written.
  if (lines.size() <= 2) return;
  std::string text;
  // Each line ends in CR LF, the last one too, and the text is converted to Shift-JIS as a whole
  // when written.
  for (const std::string& line : lines) text += line + "\r\n";
  const std::string name = ShukeiExportFileName(n);
  // The name is made of list texts and the sire box: keep it a plain name inside the folder.
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return;
  std::string error;
  if (!platform::WriteFileAtomically(dir / name, platform::Utf8ToSjis(text), &error) && ErrorLog != nullptr)
    ErrorLog->WriteError(-999, "馬券購入シミュレーション - ファイル出力", error, (dir / name).string());
}

void TfrmBakenSimulation::btnSaveGridDataAutoKettoClick() {
  AutoOutputMode = true;
  // The sire-line files are made without a second key.
  lstShukeiItem2->setCurrentRow(0);  // 指定なし
  // Needed because setCurrentRow raises no itemClicked, so the table would still show the former
  // key.
  RefreshShukeiTab();
  AutoOutputAll();
}

void TfrmBakenSimulation::btnSaveGridDataAutoGaibuClick() {
  AutoOutputMode = true;
  AutoOutputAll();
}

// Makes one run for each course and track: 24 courses by 3 tracks are 72 runs, each followed by
// eight exports. The positions in the name table are fixed: 0 and 1 the areas, 2 to 11 the central
// courses, 12 to 25 the local ones, 26 to 28 the tracks. An entry inserted there shifts the ranges
// used here.
void TfrmBakenSimulation::AutoOutputAll() {
  // The key-name table: the two areas, 10 central and 14 local racecourses, the three tracks.
  const std::vector<std::string>& names = ShukeiKeyNameTable();
  const auto select = [this](const char* combo, const std::string& text) {
    auto* c = static_cast<QComboBox*>(Control(combo));
    // findText gives -1 for a text the combo does not hold, and that index leaves the combo
    // without a choice. The table's names must therefore match the combo entries.
    c->setCurrentIndex(c->findText(Q(text)));
  };
  // The area is chosen and its change handler run before any course is looked up, so the courses
  // are searched in the state that belongs to that area.
  const auto walk = [&](const std::string& area, std::size_t first, std::size_t count) {
    select("cboTohyoArea", area);
    cboTohyoAreaChange();
    platform::ProcessMessages();
    for (std::size_t c = first; c < first + count; ++c) {
      select("cboJomei", names[c]);
      platform::ProcessMessages();
      for (std::size_t t = 26; t < 29; ++t) {
        select("cboTrack", names[t]);
        platform::ProcessMessages();
        AutoOutputCourse();
      }
    }
  };
  walk(names[0], 2, 10);
  walk(names[1], 12, 14);
  // AutoOutputCourse sets the flag and leaves it on; it is dropped here, after the last course.
  AutoOutputMode = false;
}

// The run must be over when btnSimulateClick returns, because the refresh that follows groups what
// it collected. The first key stays on the racecourse while the second goes through the eight
// items, and each refresh has to come before its export, which takes its rows from the grid.
void TfrmBakenSimulation::AutoOutputCourse() {
  AutoOutputMode = true;
  btnSimulateClick();
  const auto rowOf = [](QListWidget* list, const char* text) {
    const auto found = list->findItems(QString::fromUtf8(text), Qt::MatchExactly);
    return found.isEmpty() ? -1 : list->row(found.first());
  };
  lstShukeiItem1->setCurrentRow(rowOf(lstShukeiItem1, "競馬場"));
  RefreshShukeiTab();
  for (const char* item : {"馬王Ｚ（得点）", "馬王Ｚ（得点）順位", "馬王Ｚ（タイム指数）", "馬王Ｚ（タイム指数）順位",
                           "MORVENA2指数", "MORVENA2指数順位", "ゾラン指数", "ＰＬＸ指数順位"}) {
    lstShukeiItem2->setCurrentRow(rowOf(lstShukeiItem2, item));
    RefreshShukeiTab();
    btnSaveGridDataClick();
  }
}

// Both buttons are locked while the dialog is prepared and shown, so that neither can open it a
// second time. Exceptions are caught and logged here, which lets the buttons be released
// afterwards in either case.
void TfrmBakenSimulation::DefaultSelectHorse(const std::string& kind) {
  auto* f = Control("btnUma1SelectF");
  auto* mf = Control("btnUma1SelectMF");
  f->setEnabled(false);
  mf->setEnabled(false);
  try {
    const QString area = static_cast<QComboBox*>(Control("cboTohyoArea"))->currentText();
    // An empty area is treated like 中央 and gives mode 1; any other area gives 0.
    selectHorse_->SetSelectMode(area.isEmpty() || area == QStringLiteral("中央") ? 1 : 0, kind, "SIM");
    selectHorse_->PrepareHorseList();
    ShowSelectDialog(*selectHorse_);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "馬券購入シミュレーション - 父母父選択", e.what(), "");
  }
  f->setEnabled(true);
  mf->setEnabled(true);
}

// The former choice is kept as text in two labels of the condition screen and handed back to the
// dialog, so it opens on that choice. A pattern label that holds no number counts as 0. The choice
// must be set before DispBRInfo, which precedes showing the dialog.
void TfrmBakenSimulation::DefaultSelectBreeder() {
  const auto* index = static_cast<QLabel*>(Control("lblUma1SelectBRPatternIndex"));
  const auto* record = static_cast<QLabel*>(Control("lblUma1SelectBRRecord"));
  bool ok = false;
  const int pattern = index->text().toInt(&ok);
  selectBR_->SetSelectInfo(ok ? pattern : 0, S(record->text()), "SIM");
  selectBR_->DispBRInfo();
  ShowSelectDialog(*selectBR_);
}
