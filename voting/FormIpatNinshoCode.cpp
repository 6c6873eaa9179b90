/*
 * Runs the dialog for the five IPAT code sets and hands the chosen one to the settings object.
 * Opening it reads the stored sets through Config into the rows. OK goes the other way: Validate
 * checks the rows and finds the chosen one, its codes go to Config, SaveCodeSets writes all rows,
 * and the sets are read back before an open automatic-betting window is told. Rows count from 0
 * here, while Config numbers the sets from 1 and uses 0 for no choice.
 */
#include "voting/FormIpatNinshoCode.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneralForms.h"
#include "platform/DialogService.h"
#include "platform/UserKeyStore.h"

namespace {

constexpr const char* kCaption = "JRAネット投票　認証コード";

// A function-local static handed out by reference, so SetAutoHandleRefresh and RefreshAutoHandle
// share one callback that outlives each dialog. It stays empty until it is set.
std::function<void()>& AutoHandleRefresh() {
  static std::function<void()> refresh;
  return refresh;
}

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

// Characters as typed (not bytes, not UTF-16 units).
qsizetype Length(const QLineEdit* edit) { return edit->text().toUcs4().size(); }

void Log(const char* text) {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, text);
}

}  // namespace

TfrmIpatNinshoCode::TfrmIpatNinshoCode(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmIpatNinshoCode"));
  setWindowTitle(QString::fromUtf8(kCaption));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("使用する認証コードを選択／入力して下さい"), this));
  auto* grid = new QGridLayout;
  const char* headers[] = {"使用", "識別名（任意）", "INET-ID", "加入者番号", "暗証番号", "P-ARS番号"};
  for (int c = 0; c < 6; ++c) grid->addWidget(new QLabel(QString::fromUtf8(headers[c]), this), 0, c);
  // The group is exclusive, so at most one of the five rows is in use; Validate relies on this
  // when it keeps a single row number.
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < kSets; ++i) {
    const QString n = QString::number(i + 1);
    radUse[i] = new QRadioButton(this);
    radUse[i]->setObjectName(QStringLiteral("radUse") + n);
    group->addButton(radUse[i]);
    const auto edit = [&](const char* name, int maxLength) {
      auto* e = new QLineEdit(this);
      e->setObjectName(QString::fromUtf8(name) + n);
      if (maxLength > 0) e->setMaxLength(maxLength);
      return e;
    };
    edtName[i] = edit("edtName", 0);
    edtInetID[i] = edit("edtInetID", 8);
    edtKanyushaNo[i] = edit("edtKanyushaNo", 8);
    edtAnshoNo[i] = edit("edtAnshoNo", 4);
    edtAnshoNo[i]->setEchoMode(QLineEdit::Password);
    edtParsNo[i] = edit("edtParsNo", 4);
    QWidget* row[] = {radUse[i], edtName[i], edtInetID[i], edtKanyushaNo[i], edtAnshoNo[i], edtParsNo[i]};
    for (int c = 0; c < 6; ++c) grid->addWidget(row[c], i + 1, c);
  }
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &TfrmIpatNinshoCode::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmIpatNinshoCode::btnCancelClick);
  FormCreate();
}

void TfrmIpatNinshoCode::SetAutoHandleRefresh(std::function<void()> refresh) {
  AutoHandleRefresh() = std::move(refresh);
}

void TfrmIpatNinshoCode::FormCreate() {
  Log("起動");
  LoadCodeSets();
}

void TfrmIpatNinshoCode::LoadCodeSets() {
  try {
    // The settings object reads the sets (and stores a plain set of an earlier installation
    // protected right away); every opening reads them afresh.
    Config->ReadIpatCodeSets();
    for (int i = 0; i < kSets; ++i) {
      const _IpatAccount& a = Config->IpatAccounts[i + 1];
      edtName[i]->setText(QString::fromStdString(a.Name));
      edtInetID[i]->setText(QString::fromStdString(a.InetID));
      edtKanyushaNo[i]->setText(QString::fromStdString(a.KanyushaNo));
      edtAnshoNo[i]->setText(QString::fromStdString(a.AnshoNo));
      edtParsNo[i]->setText(QString::fromStdString(a.ParsNo));
    }
    // 0 stands for no chosen set. The range check also keeps the index inside the five buttons: 3
    // checks radUse[2], while 0 or 6 checks none.
    if (Config->SelectedIpatSetNo >= 1 && Config->SelectedIpatSetNo <= kSets) {
      radUse[Config->SelectedIpatSetNo - 1]->setChecked(true);
    }
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteException(-999, "IPAT認証コード - 読込", e);
  }
}

void TfrmIpatNinshoCode::SaveCodeSets() {
  for (int i = 0; i < kSets; ++i) {
    // The position of each item is its meaning in the stored set: use mark, name, INET-ID,
    // subscriber number, PIN, P-ARS number.
    const std::vector<std::string> items = {radUse[i]->isChecked() ? "1" : "0", Text(edtName[i]), Text(edtInetID[i]),
                                            Text(edtKanyushaNo[i]),          Text(edtAnshoNo[i]), Text(edtParsNo[i])};
    Config->WriteIpatCodeSet(i + 1, JoinCommaText(items));
  }
}

void TfrmIpatNinshoCode::RefreshAutoHandle() {
  // Calling an empty std::function throws, so the callback is tested before it is run.
  if (IsFormOpen("frmAutoHandle") && AutoHandleRefresh()) AutoHandleRefresh()();
}

// Answers false after telling the user what is wrong. On true, `selected` is the chosen row as
// 1..5, or 0 when no row is chosen.
bool TfrmIpatNinshoCode::Validate(int& selected) {
  selected = 0;
  struct Check {
    std::array<QLineEdit*, kSets>& edits;
    qsizetype length;
    const char* message;
  };
  const Check checks[] = {
      {edtInetID, 8, "INET-IDは8文字でなければなりません"},
      {edtKanyushaNo, 8, "加入者番号は8文字でなければなりません"},
      {edtAnshoNo, 4, "暗証番号は4文字でなければなりません"},
      {edtParsNo, 4, "P-ARS番号は4文字でなければなりません"},
  };
  const auto allEmpty = [&](int i) {
    for (const Check& c : checks) {
      if (!c.edits[i]->text().isEmpty()) return false;
    }
    return true;
  };
  for (int i = 0; i < kSets; ++i) {
    // A row without any code is a free slot and passes, even if it has a name, because the name is
    // not among the checks. Once one code is filled in, all four must have their full length.
    if (allEmpty(i)) continue;
    for (const Check& c : checks) {
      if (Length(c.edits[i]) != c.length) {
        platform::ShowError(c.message);
        c.edits[i]->setFocus();
        return false;
      }
    }
    if (radUse[i]->isChecked()) selected = i + 1;
  }
  // Filled rows have passed the length checks by now, so this pass catches a chosen row that is
  // blank. With row 2 chosen and blank, the loop above skips it and leaves `selected` at 0, which
  // alone would look like no choice at all.
  for (int i = 0; i < kSets; ++i) {
    if (!radUse[i]->isChecked()) continue;
    for (const Check& c : checks) {
      if (c.edits[i]->text().isEmpty()) {
        platform::ShowError("選択された口座の項目に不備があります");
        return false;
      }
    }
  }
  return true;
}

void TfrmIpatNinshoCode::btnOKClick() {
  Log("「OK」ボタン");
  try {
    int selected = 0;
    if (!Validate(selected)) return;
    // Answering no leaves the dialog open, with Config and the stored sets untouched.
    if (selected == 0 && !platform::AskYesNo("使用する口座が選択されていませんが終了しますか？")) return;
    if (selected > 0) {
      const int i = selected - 1;
      Config->SelectedInetID = Text(edtInetID[i]);
      Config->SelectedKanyushaNo = Text(edtKanyushaNo[i]);
      Config->SelectedAnshoNo = Text(edtAnshoNo[i]);
      Config->SelectedParsNo = Text(edtParsNo[i]);
    } else {
      Config->SelectedInetID.clear();
      Config->SelectedKanyushaNo.clear();
      Config->SelectedAnshoNo.clear();
      Config->SelectedParsNo.clear();
    }
    Config->SelectedIpatSetNo = static_cast<std::uint8_t>(selected);
    try {
      SaveCodeSets();
    } catch (const platform::UserKeyStoreError&) {
      // The sets stored before stay; reading them back below puts them into the settings again.
      if (ErrorLog != nullptr) {
        ErrorLog->WriteError(-900, "IPAT認証コード レジストリ保存", "レジストリキーを開けない",
                             platform::UserKeyStore(Config->UserFolder()).FilePath().string());
      }
    }
    // The read comes before the refresh so that the automatic-betting window's callback finds the
    // stored sets in Config.
    Config->ReadIpatCodeSets();
    RefreshAutoHandle();
    accept();
  } catch (const std::exception& e) {
    // Any other failure lands here before accept is reached, so the dialog stays open with the
    // typed values.
    if (ErrorLog != nullptr) ErrorLog->WriteException(-999, "IPAT認証コード - 保存", e);
  }
}

void TfrmIpatNinshoCode::btnCancelClick() {
  Log("「キャンセル」ボタン");
  reject();
}
