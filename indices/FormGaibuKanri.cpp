/*
 * Builds the window for the six outside-index slots and connects it to kanri_, which does the
 * fetching and reaches the window through callbacks. The constructor lays out the controls,
 * installs the callbacks and then fills the controls from Config. SaveSettings copies the period
 * and folder back into Config before a fetch and on close, while a slot's index is stored by its
 * own button. fetching_ counts the running fetches, and the window refuses to close while it is
 * above zero. frmGaibuKanri holds the open window, so ShowFrmGaibuKanri can raise it instead of
 * making a second one.
 */
#include "indices/FormGaibuKanri.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

#include "core/ClassConfig.h"
#include "core/FormGetDirectory.h"
#include "core/FormOptionSetting.h"
#include "core/RightEdit.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralForms.h"
#include "core/UnitMainFrame.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "statistics/FormShukeiParts.h"

// Set as the last step of the constructor and reset by the destructor, so it stays unset while a
// window is still being built.
TfrmGaibuKanri* frmGaibuKanri = nullptr;

namespace {

constexpr const char* kCaption = "外部指数管理";

QPushButton* Button(const char* name, const char* text, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromUtf8(name));
  return b;
}

// The order is year, month, day of the start and then of the end. LoadSettings and SaveSettings
// pair these pointers with the boxes by index, so both arrays must keep this order.
std::array<std::string*, 6> PeriodSettings() {
  return {&Config->GaibuSisuYYYY1, &Config->GaibuSisuMM1, &Config->GaibuSisuDD1,
          &Config->GaibuSisuYYYY2, &Config->GaibuSisuMM2, &Config->GaibuSisuDD2};
}

}  // namespace

TfrmGaibuKanri::TfrmGaibuKanri(QWidget* parent)
    : QWidget(parent), kanri_(EnsureDownload(Config->ProgramDir)) {
  setObjectName(QStringLiteral("frmGaibuKanri"));
  setWindowTitle(QString::fromUtf8(kCaption));
  // Qt frees the window once a close is accepted, so a pointer kept elsewhere ends with it; the
  // destructor resets frmGaibuKanri for that reason.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(1000, 720);

  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  top->addLayout(left, 1);

  auto* period = new QGroupBox(QStringLiteral("データ取得期間"), this);
  auto* periodLayout = new QVBoxLayout(period);
  const std::array<TRightEdit*, 6> boxes = BuildShukeiDateBoxes(period, periodLayout);
  edtYYYY1 = boxes[0], edtMM1 = boxes[1], edtDD1 = boxes[2];
  edtYYYY2 = boxes[3], edtMM2 = boxes[4], edtDD2 = boxes[5];
  chkFromToday = new QCheckBox(QStringLiteral("常に今日以降を取得する"), period);
  chkFromToday->setObjectName(QStringLiteral("chkFromToday"));
  periodLayout->addWidget(chkFromToday);
  left->addWidget(period);

  auto* bao = new QGroupBox(QStringLiteral("馬王Ｚのデータベースフォルダの選択"), this);
  auto* baoLayout = new QVBoxLayout(bao);
  baoLayout->addWidget(new QLabel(
      QStringLiteral("詳細は馬王Ｚソフトのファイル→データベース情報→「メインデータベース情報」に記載されています。"), bao));
  baoLayout->addWidget(new QLabel(QStringLiteral("例：　/home/ユーザー名/Documents/BaoZ/DB"), bao));
  auto* baoRow = new QHBoxLayout;
  edtDBDir = new QLineEdit(bao);
  edtDBDir->setObjectName(QStringLiteral("edtDBDir"));
  btnSisuReadPathBAO = Button("btnSisuReadPathBAO", "参照", bao);
  baoRow->addWidget(edtDBDir, 1);
  baoRow->addWidget(btnSisuReadPathBAO);
  baoLayout->addLayout(baoRow);
  left->addWidget(bao);

  auto* slotGrid = new QGridLayout;
  for (int i = 0; i < 6; ++i) {
    // Slots count from 1 in the settings, captions and handlers, but from 0 in the widget arrays,
    // hence i + 1 here.
    const std::string digit = GaibuSisuSlotDigit(i + 1);
    auto* group = new QGroupBox(QString::fromStdString("外部指数" + digit + "の設定"), this);
    group->setObjectName(QString::fromStdString("grpGaibuSisu" + std::to_string(i + 1)));
    auto* layout = new QVBoxLayout(group);
    auto* list = new QListWidget(group);
    list->setObjectName(QString::fromStdString("lstGaibuSisu" + std::to_string(i + 1)));
    for (const char* choice : kGaibuSisuChoices) list->addItem(QString::fromUtf8(choice));
    // Room for seven rows plus the frame above and below: rows of 18 pixels and a frame of 1 give
    // 7 * 18 + 2 = 128. The list must be filled first, because an empty list has no row 0 to
    // measure.
    list->setMinimumHeight(list->sizeHintForRow(0) * 7 + 2 * list->frameWidth());
    auto* set = new QPushButton(QStringLiteral("選択された指数を設定する"), group);
    set->setObjectName(QString::fromStdString("btnSetGaibuSisu" + std::to_string(i + 1)));
    layout->addWidget(list);
    layout->addWidget(set);
    grpGaibuSisu[static_cast<std::size_t>(i)] = group;
    lstGaibuSisu[static_cast<std::size_t>(i)] = list;
    btnSetGaibuSisu[static_cast<std::size_t>(i)] = set;
    // Two rows of three: slot 5 has i = 4 and lands in row 1, column 1.
    slotGrid->addWidget(group, i / 3, i % 3);
    connect(set, &QPushButton::clicked, this, [this, i] { btnSetGaibuSisuClick(i + 1); });
  }
  left->addLayout(slotGrid);

  auto* buttons = new QHBoxLayout;
  btnImport = Button("btnImport", "設定された外部指数を取得する", this);
  btnCalllOptioin = Button("btnCalllOptioin", "認証情報の設定画面を開く", this);
  btnCancel = Button("btnCancel", "キャンセル", this);
  btnClose = Button("btnClose", "閉じる", this);
  buttons->addWidget(btnImport);
  buttons->addWidget(btnCalllOptioin);
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnClose);
  left->addLayout(buttons);
  left->addStretch();

  memLog = new QPlainTextEdit(this);
  memLog->setObjectName(QStringLiteral("memLog"));
  memLog->setReadOnly(true);
  memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  top->addWidget(memLog, 1);

  connect(btnImport, &QPushButton::clicked, this, &TfrmGaibuKanri::btnImportClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmGaibuKanri::btnCancelClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmGaibuKanri::btnCloseClick);
  connect(btnCalllOptioin, &QPushButton::clicked, this, &TfrmGaibuKanri::btnCalllOptioinClick);
  connect(btnSisuReadPathBAO, &QPushButton::clicked, this, &TfrmGaibuKanri::btnSisuReadPathBAOClick);
  // Ticking the box from the settings runs the handler too.
  connect(chkFromToday, &QCheckBox::toggled, this, [this] { chkFromTodayClick(); });

  // These callbacks capture the window, while the download object lives on after it, so what is
  // set here has to be taken off in the destructor.
  TDownload& download = kanri_.Download;
  download.LogSink = [this](const std::string& line) { AddLog(line); };
  // A cancelled dialog returns false and leaves the caller's folder as it was.
  download.BrowseFolder = [this](const std::string& caption, std::string& folder) {
    TfrmGetDirectory dialog(this, Config->ProgramDir);
    if (dialog.Execute(QString::fromStdString(caption), QString(), QString()) != QDialog::Accepted) return false;
    folder = dialog.GetPath().toStdString();
    return true;
  };
  // The texts are read when kanri_ asks, so it gets what stands in the boxes at that moment.
  kanri_.PeriodBoxes = [this] {
    std::array<std::string, 6> texts;
    const std::array<TRightEdit*, 6> all{edtYYYY1, edtMM1, edtDD1, edtYYYY2, edtMM2, edtDD2};
    for (std::size_t i = 0; i < 6; ++i) texts[i] = all[i]->text().toStdString();
    return texts;
  };
  // The box number follows the order of PeriodBoxes, 0 for the start year to 5 for the end day;
  // other numbers are ignored.
  kanri_.FocusBox = [this](int box) {
    const std::array<TRightEdit*, 6> all{edtYYYY1, edtMM1, edtDD1, edtYYYY2, edtMM2, edtDD2};
    if (box >= 0 && box < 6) all[static_cast<std::size_t>(box)]->setFocus();
  };
  kanri_.SetFetching = [this](bool busy) { btnImport->setEnabled(!busy); };
  kanri_.DBFolder = [this] { return edtDBDir->text().toStdString(); };
  kanri_.FocusDBFolder = [this] { edtDBDir->setFocus(); };
  kanri_.SaveWindowSettings = [this] { SaveSettings(); };

  // Opening.
  AddLog("自動投票処理前に外部指数データの取得をしてください。");
  AddLog("");
  kanri_.TargetKubun.clear();
  LoadSettings();
  // The lock is decided once, at opening, and is not lifted when the automatic window closes; that
  // is why the log asks to reopen this window.
  if (IsFormOpen("frmAutoHandle")) {
    slotsLocked_ = true;
    for (int i = 0; i < 6; ++i) {
      btnSetGaibuSisu[static_cast<std::size_t>(i)]->setEnabled(false);
      grpGaibuSisu[static_cast<std::size_t>(i)]->setEnabled(false);
    }
    AddLog("自動投票画面を開いているときは外部指数の設定は変更できません。");
    AddLog("変更する場合は自動投票画面を閉じて、この画面も開き直してください。");
    AddLog("また自動投票稼働中は指数の取得もお控えください。");
    AddLog("");
  }
  frmGaibuKanri = this;
}

// The pointer is reset only if it still names this window, so the end of another instance would
// not hide the open one.
TfrmGaibuKanri::~TfrmGaibuKanri() {
  if (frmGaibuKanri == this) frmGaibuKanri = nullptr;
  // The download object outlives the window: its log and dialog go with the window.
  kanri_.Download.LogSink = nullptr;
  kanri_.Download.BrowseFolder = nullptr;
}

void TfrmGaibuKanri::AddLog(const std::string& text) {
  QString line = QString::fromStdString(text);
  // A CR LF pair becomes one line feed, so it counts as a single line break. An empty text adds a
  // blank line, which the handlers use as a separator.
  line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  memLog->appendPlainText(line);
}

// ---- Settings -------------------------------------------------------------------------------------

void TfrmGaibuKanri::LoadSettings() {
  for (int slot = 1; slot <= 6; ++slot) {
    QListWidget* list = lstGaibuSisu[static_cast<std::size_t>(slot - 1)];
    const std::string* code = GaibuSisuSlotSetting(slot);
    const QString name = QString::fromStdString(GaibuSisuCodeToName(code == nullptr ? std::string() : *code));
    // Row 0 is the fallback when the slot has no setting or its name is not in the list, so some
    // row is selected in a filled list.
    int row = 0;
    for (int r = 0; r < list->count(); ++r)
      if (list->item(r)->text() == name) row = r;
    list->setCurrentRow(row);
  }
  edtDBDir->setText(QString::fromStdString(Config->ExpBaoDBDir));
  const std::array<TRightEdit*, 6> boxes{edtYYYY1, edtMM1, edtDD1, edtYYYY2, edtMM2, edtDD2};
  const std::array<std::string*, 6> stored = PeriodSettings();
  for (std::size_t i = 0; i < 6; ++i) boxes[i]->setText(QString::fromStdString(*stored[i]));
  // Must stay behind the period boxes. A stored tick fires toggled, and chkFromTodayClick puts
  // today into the start and empties the end; set earlier, the stored dates would overwrite that.
  chkFromToday->setChecked(Config->GaibuSisuFromToday);
}

// Copies the boxes as they stand, with no check of the period, and then writes Config. kanri_ can
// call it too, through SaveWindowSettings.
void TfrmGaibuKanri::SaveSettings() {
  Config->ExpBaoDBDir = edtDBDir->text().toStdString();
  const std::array<TRightEdit*, 6> boxes{edtYYYY1, edtMM1, edtDD1, edtYYYY2, edtMM2, edtDD2};
  const std::array<std::string*, 6> stored = PeriodSettings();
  for (std::size_t i = 0; i < 6; ++i) *stored[i] = boxes[i]->text().toStdString();
  Config->GaibuSisuFromToday = chkFromToday->isChecked();
  Config->SaveSettings();
}

// ---- Handlers -------------------------------------------------------------------------------------

void TfrmGaibuKanri::btnSetGaibuSisuClick(int slot) {
  const std::string digit = GaibuSisuSlotDigit(slot);
  // slotsLocked_ covers an automatic window that was open when this one was made; the second test
  // covers one opened later.
  if (slotsLocked_ || IsFormOpen("frmAutoHandle")) {
    AddLog("自動投票画面を開いているときは外部指数の設定は変更できません。");
    AddLog("");
    return;
  }
  QListWidget* list = lstGaibuSisu[static_cast<std::size_t>(slot - 1)];
  // A list can have a current item that is not selected, so both are tested before the name is
  // used.
  if (list->currentItem() == nullptr || !list->currentItem()->isSelected()) {
    AddLog("外部指数" + digit + "に設定する指数が選択されていません。");
    return;
  }
  const std::string name = list->currentItem()->text().toStdString();
  *GaibuSisuSlotSetting(slot) = GaibuSisuNameToCode(name);
  AddLog("外部指数" + digit + "に" + name + "が設定されました。");
  // Written at once, unlike the period and folder boxes, whose contents wait for the window's own
  // SaveSettings.
  Config->SaveSettings();
}

void TfrmGaibuKanri::chkFromTodayClick() {
  // Removing the tick leaves the dates in the boxes, ready to be edited.
  if (!chkFromToday->isChecked()) return;
  // The texts are zero-padded: 5 March 2025 gives "2025", "03" and "05". The end is emptied below,
  // which leaves the period open from today on.
  const platform::Date today = platform::Clock::Today();
  char yyyy[8], mm[4], dd[4];
  std::snprintf(yyyy, sizeof yyyy, "%04d", static_cast<int>(today.year()));
  std::snprintf(mm, sizeof mm, "%02u", static_cast<unsigned>(today.month()));
  std::snprintf(dd, sizeof dd, "%02u", static_cast<unsigned>(today.day()));
  edtYYYY1->setText(QString::fromLatin1(yyyy));
  edtMM1->setText(QString::fromLatin1(mm));
  edtDD1->setText(QString::fromLatin1(dd));
  edtYYYY2->clear();
  edtMM2->clear();
  edtDD2->clear();
}

void TfrmGaibuKanri::btnSisuReadPathBAOClick() {
  TfrmGetDirectory dialog(this, Config->ProgramDir);
  if (dialog.Execute(QStringLiteral("馬王Ｚのデータベースフォルダの選択"), edtDBDir->text(), QString()) ==
      QDialog::Accepted)
    edtDBDir->setText(dialog.GetPath());
  // This check also runs after a cancelled dialog, on the text already in the box. It only warns
  // and keeps the text; the error_code form reports a failed lookup as "not a directory" instead
  // of throwing.
  const std::string folder = edtDBDir->text().toStdString();
  std::error_code ec;
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
    platform::ShowWarning("指定されたフォルダは存在しません");
}

void TfrmGaibuKanri::btnCalllOptioinClick() {
  TfrmOptionSetting dialog(this);
  dialog.SelectOption(TfrmOptionSetting::kEntryNinshoCode);
  dialog.exec();
}

// Only raises a flag for the running fetch to notice. SetControlsEnabled leaves this button alone,
// so it can be pressed while the fetch lets messages through.
void TfrmGaibuKanri::btnCancelClick() { kanri_.Download.CancelRequested = true; }

void TfrmGaibuKanri::btnCloseClick() {
  // In the frame the child window closes, which asks this window first.
  FrameWindowOf(this)->close();
}

// The slot groups come back after a fetch only if they were not locked at opening.
void TfrmGaibuKanri::SetControlsEnabled(bool enabled) {
  btnImport->setEnabled(enabled);
  btnCalllOptioin->setEnabled(enabled);
  for (QGroupBox* group : grpGaibuSisu) group->setEnabled(enabled && !slotsLocked_);
}

void TfrmGaibuKanri::btnImportClick() {
  // The fetch processes messages, so a second start could arrive while the first still runs.
  if (Fetching()) return;
  TDownload& download = kanri_.Download;
  // The download object keeps its state between runs; without this reset the last result and an
  // earlier cancel would still stand.
  download.LastResult = 0;
  download.CancelRequested = false;
  kanri_.BaoDone = false;
  SaveSettings();
  // Step back on every path, an exception included.
  struct Frame {
    TfrmGaibuKanri* window;
    // The count goes up first, so a close that arrives from here on is already refused.
    explicit Frame(TfrmGaibuKanri* w) : window(w) {
      ++window->fetching_;
      platform::Dialogs().BeginWaitCursor();
      window->SetControlsEnabled(false);
    }
    // Runs when btnImportClick is left in whatever way. The target is cleared because it applies
    // to one run, and the count drops last, after the controls are usable again.
    ~Frame() {
      DeleteFilesInFolder(window->kanri_.Download.TempFolder());
      window->kanri_.TargetKubun.clear();
      platform::Dialogs().EndWaitCursor();
      window->SetControlsEnabled(true);
      --window->fetching_;
    }
  } frame(this);
  // Files left from an earlier run are removed before the fetch, as the clearing at the end of a
  // run may not have happened.
  DeleteFilesInFolder(download.TempFolder());
  kanri_.FetchAll();
}

void TfrmGaibuKanri::closeEvent(QCloseEvent* event) {
  // The fetch still uses the window's lists and boxes; it lets messages through, so a close can
  // arrive while it runs.
  if (Fetching()) {
    event->ignore();
    return;
  }
  // Set before SaveSettings, which writes Config to its store; afterwards it would miss this save.
  Config->ChildFormMaximize = FrameWindowOf(this)->isMaximized();
  SaveSettings();
  event->accept();
}

// The constructor sets frmGaibuKanri, so the pointer is valid for the raise even when the window
// has just been made. The new window frees itself on close, so the caller does not own the result.
TfrmGaibuKanri* ShowFrmGaibuKanri() {
  if (frmGaibuKanri == nullptr) ShowInFrame(new TfrmGaibuKanri, true);
  RaiseInFrame(frmGaibuKanri);
  return frmGaibuKanri;
}
