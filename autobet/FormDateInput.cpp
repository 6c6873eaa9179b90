/*
 * Builds a small modal form of three number boxes and turns their text into a date. Each reading
 * goes through one helper that maps unusable text to 0. The OK handler checks the three numbers
 * and either accepts or rejects the dialog, and GetDate reads the same boxes again afterwards.
 * SetDate fills them before the dialog is shown.
 */
#include "autobet/FormDateInput.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/RightEdit.h"
#include "core/UnitGeneral.h"
#include "platform/DialogService.h"
#include "platform/QtDialogButtons.h"

namespace {

// A box's text as a whole number; 0 when it is none from 0 to 65535.
std::uint16_t BoxNumber(const QLineEdit* edit) {
  bool ok = false;
  const uint v = edit->text().toUInt(&ok);
  // The range test comes before the cast because narrowing would wrap: 65537 would turn into 1.
  // Empty or negative text fails toUInt and also ends as 0.
  return ok && v <= 65535 ? static_cast<std::uint16_t>(v) : 0;
}

}  // namespace

TfrmDateInput::TfrmDateInput(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmDateInput"));
  setWindowTitle(QStringLiteral("日付入力"));
  auto* layout = new QVBoxLayout(this);
  lblMessage = new QLabel(QStringLiteral("買い目シミュレーションを行う開催日付を入力して下さい"), this);
  layout->addWidget(lblMessage);
  auto* row = new QHBoxLayout;
  lblHizuke = new QLabel(QStringLiteral("日付："), this);
  row->addWidget(lblHizuke);
  const auto box = [&](const char* name, int maxLength, const char* unit) {
    auto* e = new TRightEdit(this);
    e->setObjectName(QString::fromUtf8(name));
    e->setMaxLength(maxLength);
    // Room for three more digits than may be typed, so the year box is seven zeros wide in the
    // dialog's font.
    e->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0")) * (maxLength + 3));
    row->addWidget(e);
    row->addWidget(new QLabel(QString::fromUtf8(unit), this));
    return e;
  };
  edtYY = box("edtYY", 4, "年");
  edtMM = box("edtMM", 2, "月");
  edtDD = box("edtDD", 2, "日");
  row->addStretch();
  layout->addLayout(row);
  const platform::OkCancelRow closing = platform::MakeOkCancelRow(*this);
  btnOK = closing.ok;
  btnCancel = closing.cancel;
  layout->addLayout(closing.row);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(btnOK, &QPushButton::clicked, this, &TfrmDateInput::btnOKClick);
}

void TfrmDateInput::SetDate(std::string_view yyyymmdd) {
  if (yyyymmdd.size() != 8) {
    edtYY->clear();
    edtMM->clear();
    edtDD->clear();
    return;
  }
  // The parts are not checked here: "20240115" gives 2024, 01 and 15, and wrong digits wait for
  // the OK button.
  edtYY->setText(QString::fromUtf8(yyyymmdd.substr(0, 4)));
  edtMM->setText(QString::fromUtf8(yyyymmdd.substr(4, 2)));
  edtDD->setText(QString::fromUtf8(yyyymmdd.substr(6, 2)));
}

platform::Date TfrmDateInput::GetDate() const {
  using namespace std::chrono;
  // No check is made here; an empty box gives a zero part, so the date is only good after
  // btnOKClick has accepted it.
  return platform::Date{year{BoxNumber(edtYY)}, month{BoxNumber(edtMM)}, day{BoxNumber(edtDD)}};
}

void TfrmDateInput::btnOKClick() {
  if (IsValidYmd(BoxNumber(edtYY), BoxNumber(edtMM), BoxNumber(edtDD))) {
    accept();
    return;
  }
  // The caller treats a wrong date like a cancelled dialog.
  platform::ShowWarning("入力された日付が不正です");
  reject();
}
