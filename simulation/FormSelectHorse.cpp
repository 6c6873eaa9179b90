/*
 * Fills a two-column grid with the names of sires or dam-sires and their counts, and writes a
 * double-clicked name into a box of the window that asked. SetSelectMode chooses one of four lists
 * and must come before PrepareHorseList, which takes that list from memory, else from its file,
 * else by counting the horse table. DispUMInfoSelect then draws the rows that pass the
 * initial-letter filter, and the drawn rows are what SaveListFile writes back. The steps share the
 * lists through List(), which follows the current mode, so a change of mode redirects them at
 * once.
 */
#include "simulation/FormSelectHorse.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/FormProgress.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/DialogService.h"
#include "platform/QtGrid.h"
#include "race/UnitRaceQuery.h"
#include "simulation/FormSelectCaller.h"

TfrmSelectHorse* frmSelectHorse = nullptr;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The name boxes hold what the horse tables hold: 36 bytes of Shift-JIS.
constexpr std::size_t kBameiBytes = 36;

// Without a Config the current directory serves as the base for the list files and the timing
// report.
std::string ProgramDir() { return Config != nullptr ? Config->ProgramDir : std::string("."); }

}  // namespace

TfrmSelectHorse::TfrmSelectHorse(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmSelectHorse"));
  setWindowTitle(QStringLiteral("父（または母父）の選択"));
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  root->addLayout(top);
  auto* notes = new QVBoxLayout;
  notes->addWidget(new QLabel(QStringLiteral("馬名をダブルクリックすると"), this));
  notes->addWidget(new QLabel(QStringLiteral("元の画面に設定できます。"), this));
  top->addLayout(notes);
  auto* buttons = new QVBoxLayout;
  const auto button = [&](QPushButton*& b, const char* name, const char* caption) {
    b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QString::fromUtf8(name));
    buttons->addWidget(b);
  };
  button(btnClose, "btnClose", "閉じる");
  button(btnReSelect, "btnReSelect", "データベースを検索してリストを更新する");
  button(btnSetsumei, "btnSetsumei", "画面の説明を見る");
  top->addLayout(buttons);
  auto* filter = new QGroupBox(QStringLiteral("絞り込み"), this);
  auto* filterLayout = new QHBoxLayout(filter);
  grpBamei = new QButtonGroup(filter);
  // Runs parallel to `names` below: entry i of both describes the same radio button, so an entry
  // added or moved in one must be added or moved in the other. The enum value becomes the button's
  // id, which DispUMInfoSelect casts back to the filter.
  static const std::array<std::pair<const char*, HorseInitial>, 12> radios = {{
      {"全て", HorseInitial::All}, {"ア", HorseInitial::A},   {"カ", HorseInitial::KA}, {"サ", HorseInitial::SA},
      {"タ", HorseInitial::TA},    {"ナ", HorseInitial::NA},  {"ワ", HorseInitial::WA}, {"ラ", HorseInitial::RA},
      {"ヤ", HorseInitial::YA},    {"マ", HorseInitial::MA},  {"ハ", HorseInitial::HA}, {"英字", HorseInitial::Eiji}}};
  static const std::array<const char*, 12> names = {"radBameiALL", "radBameiA",  "radBameiKA", "radBameiSA",
                                                    "radBameiTA",  "radBameiNA", "radBameiWA", "radBameiRA",
                                                    "radBameiYA",  "radBameiMA", "radBameiHA", "radBameiE"};
  for (std::size_t i = 0; i < radios.size(); ++i) {
    auto* r = new QRadioButton(QString::fromUtf8(radios[i].first), filter);
    r->setObjectName(QString::fromUtf8(names[i]));
    grpBamei->addButton(r, static_cast<int>(radios[i].second));
    filterLayout->addWidget(r);
  }
  grpBamei->button(static_cast<int>(HorseInitial::All))->setChecked(true);
  root->addWidget(filter);
  grdSelectHorse = new platform::QtGrid(this);
  grdSelectHorse->setObjectName(QStringLiteral("grdSelectHorse"));
  platform::Grid& g = grdSelectHorse->store();
  g.SetColCount(2);
  g.SetRowCount(1);
  g.SetCells(0, 0, "馬名");
  g.SetCells(1, 0, "頭数");
  // Row 0 is the header and is centred; below it names stand left and counts right.
  g.OnGetAlignment = [](int col, int row, platform::GridAlign& align) {
    align = row == 0 ? platform::GridAlign::Center : col == 0 ? platform::GridAlign::Left : platform::GridAlign::Right;
  };
  root->addWidget(grdSelectHorse, 1);
  grdSelectHorse->OnDblClickCell = [this](int col, int row) { grdSelectHorseDblClickCell(col, row); };
  // idClicked answers clicks, not setChecked, so PrepareHorseList can reset the filter without
  // drawing the list a second time.
  connect(grpBamei, &QButtonGroup::idClicked, this, [this](int) { DispUMInfoSelect(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  connect(btnReSelect, &QPushButton::clicked, this, [this] { btnReSelectClick(); });
  connect(btnSetsumei, &QPushButton::clicked, this, [this] { btnSetsumeiClick(); });
  rebuild_ = false;
  if (ErrorLog != nullptr) ErrorLog->SetShowDialog(1);
  Log("起動");
  resize(300, 600);
}

TfrmSelectHorse::~TfrmSelectHorse() {
  // Another dialog may have taken the global pointer since; only the one still registered clears
  // it.
  if (frmSelectHorse == this) frmSelectHorse = nullptr;
}

void TfrmSelectHorse::Log(const std::string& text) const {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(windowTitle().toStdString(), text);
}

// Central racing starts at index 0 and local at 2, and a dam-sire list lies one after its sire
// list: local dam-sires are 2 + 1 = 3.
std::vector<_ShukeiInfo>& TfrmSelectHorse::List() { return lists_[(Central() ? 0 : 2) + (Sire() ? 0 : 1)]; }

// Any `central` other than 1 means local racing, and any `kind` other than "F" means dam-sires.
// Nothing is loaded here: the grid keeps the rows of the former mode until PrepareHorseList runs.
void TfrmSelectHorse::SetSelectMode(std::uint8_t central, const std::string& kind, const std::string& caller) {
  central_ = central, kind_ = kind, caller_ = caller;
  const std::string what = kind == "F" ? "父選択" : "母父選択";
  setWindowTitle(Q(central == 1 ? "現役馬の" + what : "地方の" + what));
  if (frmProgress != nullptr) frmProgress->SetMessage2("");
  grdSelectHorse->store().SetColWidths(0, 160);
  grdSelectHorse->store().SetColWidths(1, 64);
}

// Stages cannot nest, since there is one start time and one stage number; each BeginStage needs
// its EndStage before the next begins.
void TfrmSelectHorse::BeginStage(int stage) {
  stage_ = stage;
  stageStart_ = std::chrono::steady_clock::now();
}

// Adds to the stage's time rather than setting it, which is why PrepareHorseList zeroes the times
// first.
void TfrmSelectHorse::EndStage() {
  stages_[static_cast<std::size_t>(stage_)] +=
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stageStart_);
}

// The list file is tried only when memory has no list and no rebuild was asked for, and the table
// is searched only when the file did not serve. Failures are logged, and the steps after the try
// block run all the same, so the progress window closes and the grid comes back.
void TfrmSelectHorse::PrepareHorseList() {
  ShowList(false);
  bool build = false;
  // One horse buffer serves all four modes. Emptying it here keeps the horses of another mode out
  // of the count if the search below fails or there is no database.
  if (List().empty()) {
    horses_.clear();
    build = true;
  }
  // A return of 0 means that the file has filled List(), so the table need not be searched.
  if (build && !rebuild_ && LoadListFile(Central(), kind_) == 0) build = false;
  if (rebuild_) build = true;
  grdSelectHorse->store().ClearToHeader();
  stages_ = {};
  start_ = std::chrono::steady_clock::now();
  try {
    BeginStage(0);
    if (build && dmdKV != nullptr) {
      if (frmProgress != nullptr) frmProgress->Start(Sire() ? "父の検索を開始します" : "母父の検索を開始します", true, false);
      try {
        // The maximum is set once, at the first horse; the name may be missing, and then the
        // former message stays.
        horses_ = SelectUMInfo(dmdKV->conHorse, Central() ? "UM" : "NU", Sire(), [](int index, int count, const std::string* name) {
          if (frmProgress == nullptr) return;
          if (index == 1) frmProgress->SetMax(count);
          if (name != nullptr) frmProgress->SetMessage2(*name);
          frmProgress->SetPosition(index);
        });
      } catch (const std::exception& e) {
        // Caught here so that a failed search does not skip the display and the stage times; the
        // horse buffer keeps what it held before the call.
        if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "SelectUMInfo", std::string("Exception ") + e.what(), "");
      }
      if (frmProgress != nullptr) frmProgress->setWindowTitle(QStringLiteral("処理中"));
    }
    EndStage();
    BeginStage(1);
    if (build) CountHorseList(horses_, Sire(), List());
    EndStage();
    // Must come before the display and the save: SaveListFile reads the grid, so a narrower filter
    // left checked would drop the other names from the file.
    grpBamei->button(static_cast<int>(HorseInitial::All))->setChecked(true);
    BeginStage(2);
    DispUMInfoSelect();
    EndStage();
    SaveListFile(Central(), kind_);
    platform::ProcessMessages();
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "父（または母父）の選択", std::string("Exception ") + e.what(), "");
  }
  if (frmProgress != nullptr) frmProgress->close();
  // Reset outside the try block, so that a failed rebuild does not make the next call rebuild too.
  rebuild_ = false;
  ShowList(true);
  WriteTimingReport();
}

void TfrmSelectHorse::DispUMInfoSelect() {
  // checkedId gives -1 when no button is checked; that becomes 0 before the cast.
  const auto filter = static_cast<HorseInitial>(std::max(0, grpBamei->checkedId()));
  platform::Grid& g = grdSelectHorse->store();
  {
    platform::GridUpdate update(g);
    g.ClearToHeader();
    for (const _ShukeiInfo& e : HorseListRows(List(), filter)) {
      const int y = g.AddRow();
      g.SetCells(0, y, e.Bamei);
      g.SetCells(1, y, std::to_string(e.Count));
    }
  }
  ShowList(true);
}

// Fills the list of the current mode whatever the arguments say, so they must name that same mode.
int TfrmSelectHorse::LoadListFile(bool central, const std::string& kind) {
  return LoadHorseListFile(HorseListPath(ProgramDir(), central, kind), List());
}

// Saves what the grid shows, not List(). Row 0 is the header, so the data starts at 1, and the
// counts are turned back from text into numbers.
void TfrmSelectHorse::SaveListFile(bool central, const std::string& kind) {
  const platform::Grid& g = grdSelectHorse->store();
  std::vector<_ShukeiInfo> rows;
  for (int y = 1; y < g.RowCount(); ++y) rows.push_back({0, g.Cells(0, y), DecimalTextOr0(g.Cells(1, y))});
  // An empty grid writes nothing, so a search without result leaves an earlier list file in place.
  if (rows.empty()) return;
  std::string error;
  if (!SaveHorseListFile(HorseListPath(ProgramDir(), central, kind), rows, &error) && ErrorLog != nullptr)
    ErrorLog->WriteError(-999, "父（または母父）の選択", "Exception " + error, "");
}

void TfrmSelectHorse::ShowList(bool show) {
  btnClose->setEnabled(show);
  grdSelectHorse->setVisible(show);
}

// Drops the list of the current mode only, then has PrepareHorseList pass over the file and search
// the table. The buttons are disabled because PrepareHorseList processes window messages, and a
// click arriving then could start a second run inside the first.
void TfrmSelectHorse::btnReSelectClick() {
  for (QPushButton* b : {btnClose, btnReSelect, btnSetsumei}) b->setEnabled(false);
  SetSelectMode(central_, kind_, caller_);
  rebuild_ = true;
  List().clear();
  horses_.clear();
  PrepareHorseList();
  for (QPushButton* b : {btnClose, btnReSelect, btnSetsumei}) b->setEnabled(true);
}

void TfrmSelectHorse::btnSetsumeiClick() {
  platform::ShowInformation(
      "現役馬の父（または母父）を表示しています。\r\n速度重視のためにあらかじめ用意したデータを読み込んでいますので\r\n"
      "例えば「新種牡馬が見当たらない」というような場合は、\r\n「データベースを検索してリストを更新する」をしてください。\r\n"
      "更新処理は数分かかる場合があります。\r\n\r\nまた、馬名は配信された馬名をそのまま使用しており、\r\n"
      "このソフトではカタカナと英字の区別はしておりません。");
}

void TfrmSelectHorse::btnCloseClick() {
  Log("「閉じる」ボタン");
  reject();
}

void TfrmSelectHorse::grdSelectHorseDblClickCell(int, int row) {
  const platform::Grid& g = grdSelectHorse->store();
  // A double-click on the header or outside the rows neither sets a name nor closes the dialog.
  if (row < 1 || row >= g.RowCount()) return;
  if (QWidget* caller = SelectCaller(caller_ == "SIM" ? "SIM" : "AUTO")) {
    // The dialog finds the box by its object name, so renaming it in the caller's window breaks
    // the link silently: the dialog would still close as accepted. The limit of 36 bytes holds 18
    // double-byte characters.
    if (auto* box = caller->findChild<QLineEdit*>(Sire() ? QStringLiteral("edtUma1BameiF") : QStringLiteral("edtUma1BameiMF")))
      box->setText(Q(CutSjisBytes(g.Cells(0, row), kBameiBytes)));
  }
  accept();
}

// The total runs from after the attempt to load the list file until now. It therefore leaves out
// that loading but takes in the saving, and can exceed the sum of the three stages.
void TfrmSelectHorse::WriteTimingReport() const {
  const auto total = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
  const std::string text = "トータル処理時間 = " + FormatStageTime(total.count()) + "\r\n\r\n競走馬マスタ取得・・・" +
                           FormatStageTime(stages_[0].count()) + "\r\n取得した情報を集計・・" +
                           FormatStageTime(stages_[1].count()) + "\r\n集計した内容を表示・・" +
                           FormatStageTime(stages_[2].count()) + "\r\n";
  const std::filesystem::path path = std::filesystem::path(ProgramDir()) / "Log" / "ReportSelectHorse.txt";
  // The error_code form does not throw when the directory cannot be made, which matters because
  // the caller runs this outside its try block.
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  platform::WriteFileAtomically(path, platform::Utf8ToSjis(text));
}
