/*
 * Deletes race rows dated on or before a chosen day, one table after another. The execute button
 * turns the date boxes into toDate_, asks for confirmation, runs one DELETE per table and then
 * compacts if the check box is ticked. DeleteRecords relies on ValidateDeleteDate having set
 * toDate_ first. Messages processed between tables let the cancel button set cancel_ during the
 * run, while running_ and the disabled buttons hold off closing and a second start. The date texts
 * come from the settings and are written back by the close button.
 */
#include "core/FormDelete.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <optional>
#include <string>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/DatabaseSchema.h"
#include "core/FormKeyFilter.h"
#include "core/FormMainDatabase.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "platform/Database.h"
#include "platform/DialogService.h"

namespace {

// The race tables, in the order they are emptied.
constexpr const char* kTables[] = {"レース詳細", "馬毎レース情報", "払戻"};
// Must equal the number of names in kTables: the loop walks the array, but the progress bar takes
// its maximum from here.
constexpr int kTableCount = 3;

constexpr const char* kQuestion = "削除すると元に戻す事はできません。\r\n本当に削除してもよろしいですか?";

// A box's value: 0 for "any" (empty or "*"), the number when it is one above 0, -1 otherwise.
int BoxValue(const QLineEdit* edit) {
  const std::string text = edit->text().toStdString();
  if (text.empty() || text == "*") return 0;
  const std::optional<std::int32_t> value = TryStrToInt(text);
  // The text "12" gives 12, while "0" gives -1, so a typed zero is refused and does not count as
  // "any".
  return value && *value > 0 ? *value : -1;
}

}  // namespace

TfrmDelete::TfrmDelete(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName("frmDelete");
  setWindowTitle("レコード削除");
  setModal(true);

  auto makeEdit = [this](const char* name, int maxLength, int width) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    edit->setFixedWidth(width);
    edit->setAlignment(Qt::AlignRight);
    // FormCreate fills the boxes with setText, which involves no key press, so BoxValue still has
    // to judge the whole text.
    InstallKeyFilter(edit, PermitIntOnly);
    return edit;
  };
  edtYY2 = makeEdit("edtYY2", 4, 48);
  edtMM2 = makeEdit("edtMM2", 2, 32);
  edtDD2 = makeEdit("edtDD2", 2, 32);

  auto* dateRow = new QHBoxLayout;
  dateRow->addWidget(edtYY2);
  dateRow->addWidget(new QLabel("年", this));
  dateRow->addWidget(edtMM2);
  dateRow->addWidget(new QLabel("月", this));
  dateRow->addWidget(edtDD2);
  dateRow->addWidget(new QLabel("日以前のデータを削除する", this));
  dateRow->addStretch(1);

  auto* note = new QLabel(
      "※データベースのファイルサイズが２ＧＢを超えると\n"
      "　ソフトが正しく動作しなくなる恐れがあります。\n"
      "　たまにdbフォルダ下のファイルを確認してみてください。",
      this);
  note->setObjectName("lblNote");

  chkCompactMDB = new QCheckBox("削除後にデータベース最適化を行う（推奨）", this);
  chkCompactMDB->setObjectName("chkCompactMDB");

  prbBar = new QProgressBar(this);
  prbBar->setObjectName("prbBar");
  prbBar->setTextVisible(false);
  auto* progressRow = new QHBoxLayout;
  progressRow->addWidget(new QLabel("処理状況：", this));
  progressRow->addWidget(prbBar, 1);

  btnExecute = new QPushButton("実行", this);
  btnExecute->setObjectName("btnExecute");
  btnCancel = new QPushButton("キャンセル", this);
  btnCancel->setObjectName("btnCancel");
  btnClose = new QPushButton("閉じる", this);
  btnClose->setObjectName("btnClose");
  // Return in a date box must not start a deletion.
  for (QPushButton* button : {btnExecute, btnCancel, btnClose}) button->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnExecute);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnClose);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(dateRow);
  layout->addWidget(note);
  layout->addWidget(chkCompactMDB);
  layout->addLayout(progressRow);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnExecute, &QPushButton::clicked, this, &TfrmDelete::btnExecuteClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmDelete::btnCancelClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmDelete::btnCloseClick);

  // Comes last because it writes into the widgets created above.
  FormCreate();
}

void TfrmDelete::FormCreate() {
  edtYY2->setText(QString::fromStdString(Config->DeleteYY2));
  edtMM2->setText(QString::fromStdString(Config->DeleteMM2));
  edtDD2->setText(QString::fromStdString(Config->DeleteDD2));
  chkCompactMDB->setChecked(true);
  prbBar->setRange(0, kTableCount);
  prbBar->setValue(0);
  // Borrowed from the data module, which must outlive this window's use of it.
  conRace_ = &dmdKV->conRace;
}

// Tags the line with the window title; without an error log the line is dropped.
void TfrmDelete::LogLine(const char* text) const {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(windowTitle().toStdString(), text);
}

// Returns the refusal code itself, so a check can warn, move the focus and leave in one statement.
int TfrmDelete::Refuse(const char* message, QLineEdit* focus) {
  platform::ShowWarning(message);
  focus->setFocus();
  return -900;
}

// Checks run from year to day, and a smaller unit needs the larger ones. Year empty with month 5
// sends the focus to the year box; year 2020 with month empty and day 3 sends it to the month box.
int TfrmDelete::ValidateDeleteDate() {
  const int year = BoxValue(edtYY2);
  if (year < 0) return Refuse("年を正しく指定して下さい", edtYY2);
  const int month = BoxValue(edtMM2);
  if (month < 0) return Refuse("月を正しく指定して下さい", edtMM2);
  if (month > 0 && year == 0) return Refuse("月を指定する場合は年の指定も必要です", edtYY2);
  const int day = BoxValue(edtDD2);
  if (day < 0) return Refuse("日を正しく指定して下さい", edtDD2);
  if (day > 0 && year == 0) return Refuse("日を指定する場合は年の指定も必要です", edtYY2);
  if (day > 0 && month == 0) return Refuse("日を指定する場合は月の指定も必要です", edtMM2);
  const std::optional<platform::Date> to = MakeToDate(year, month, day);
  if (!to) return Refuse("日付の値が不正です", edtYY2);
  // Stored before the question is asked, so ToDate() gives the new date even when the user answers
  // no.
  toDate_ = *to;

  // Empty boxes mean "up to the end of this year": the question names the date, so that
  // nobody deletes future races without seeing it.
  const std::string question =
      std::string(kQuestion) + "\r\n\r\n削除対象 : " + FormatShortDate(toDate_) + " 以前のデータ";
  const bool yes = platform::AskYesNo(question, {}, platform::MsgIcon::Warning, platform::MsgResult::No);
  return yes ? 0 : -900;
}

void TfrmDelete::DeleteRecords() {
  // Clears a cancel click left from before this run, which would otherwise stop it at the first
  // table.
  cancel_ = false;
  prbBar->setRange(0, kTableCount);
  prbBar->setValue(0);
  for (const char* table : kTables) {
    // Delivers a waiting click on the cancel button; the loop occupies the interface thread, so
    // cancel_ could not change without this.
    platform::ProcessMessages();
    if (cancel_) {
      platform::ShowInformation("キャンセルされました");
      prbBar->setValue(0);
      // Leaving here undoes nothing: rows already deleted from earlier tables are not put back.
      return;
    }
    // A table name cannot be a bound parameter, so it is quoted into the text, while the date is
    // bound. The comparison includes the end date: with 2020-12-31, rows of that day go too.
    platform::DbStatement remove =
        conRace_->Prepare("DELETE FROM " + QuoteIdentifier(table) + " WHERE \"開催年月日\" <= ?");
    remove.Bind(1, toDate_);
    remove.Run();
    // Counts finished tables only. If Run throws, the bar stays at the last finished count until
    // the next run resets it.
    prbBar->setValue(prbBar->value() + 1);
  }
  platform::ShowInformation("レコード削除を完了しました");
  prbBar->setValue(0);
}

void TfrmDelete::btnExecuteClick() {
  LogLine("「実行」ボタン");
  // Set before validation, since the question box already handles events while this method is
  // still active.
  running_ = true;
  btnExecute->setEnabled(false);
  btnClose->setEnabled(false);
  platform::Dialogs().BeginWaitCursor();
  try {
    if (ValidateDeleteDate() == 0) {
      DeleteRecords();
      if (chkCompactMDB->isChecked()) CompactDBExecute();
    }
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) {
      ErrorLog->WriteError(-999, "レコード削除", e.what(), "");
    } else {
      platform::ShowError(std::string("レコード削除\r\n") + e.what());
    }
  }
  // Reached after success, refusal, cancel and a caught exception alike, so the wait cursor is
  // ended once for its one start and the buttons come back.
  platform::Dialogs().EndWaitCursor();
  btnExecute->setEnabled(true);
  btnClose->setEnabled(true);
  running_ = false;
}

// Only raises a flag that DeleteRecords reads before each table; a DELETE already running
// completes.
void TfrmDelete::btnCancelClick() { cancel_ = true; }

void TfrmDelete::btnCloseClick() {
  LogLine("「閉じる」ボタン");
  // The texts are stored as typed, without the checks of ValidateDeleteDate, so an empty box or
  // "*" is kept as well.
  Config->DeleteYY2 = edtYY2->text().toStdString();
  Config->DeleteMM2 = edtMM2->text().toStdString();
  Config->DeleteDD2 = edtDD2->text().toStdString();
  Config->SaveSettings();
  close();
}

void TfrmDelete::reject() {
  // Closing now would hide the window while btnExecuteClick is still at work beneath the message
  // processing.
  if (running_) return;
  QDialog::reject();
}
