/*
 * Lets the user pick a background and a text colour for one stallion, previewed on a sample label,
 * and applies them in two places. SetTarget names the stallion and the setters load the current
 * colours; the colour dialog and the tick box then change only the sample. The set button copies
 * the choice into the applied colours and the change record, updates the horse rows by sire and by
 * dam-sire, then writes the colour file. UpdateHorseColors reads members for the colours and the
 * number, so these must be in place before it is called.
 */
#include "core/FormSetColorOne.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"

TfrmSetColorOne::TfrmSetColorOne(QWidget* parent, std::filesystem::path programFolder)
    : QDialog(parent),
      programFolder_(programFolder.empty() ? platform::ProgramFolder() : std::move(programFolder)) {
  setObjectName("frmSetColorOne");
  setWindowTitle("父と母父の表示色の設定");
  setModal(true);

  shpFMFColor = new QFrame(this);
  shpFMFColor->setObjectName("shpFMFColor");
  shpFMFColor->setFrameShape(QFrame::Box);
  // A child widget fills itself with its palette's Window colour only when this is on;
  // SetSampleColor relies on it.
  shpFMFColor->setAutoFillBackground(true);
  shpFMFColor->setMinimumSize(200, 40);
  lblBamei = new QLabel(shpFMFColor);
  lblBamei->setObjectName("lblBamei");
  lblBamei->setAlignment(Qt::AlignCenter);
  auto* sampleLayout = new QVBoxLayout(shpFMFColor);
  sampleLayout->addWidget(lblBamei);

  btnSelectColor = new QPushButton("背景色を選択", this);
  btnSelectColor->setObjectName("btnSelectColor");
  chkFontWhite = new QCheckBox("文字の色は白", this);
  chkFontWhite->setObjectName("chkFontWhite");
  btnSetColor = new QPushButton("色を設定する", this);
  btnSetColor->setObjectName("btnSetColor");
  btnClose = new QPushButton("閉じる", this);
  btnClose->setObjectName("btnClose");
  dlgColor = new QColorDialog(this);
  dlgColor->setObjectName("dlgColor");
  dlgColor->setOption(QColorDialog::DontUseNativeDialog);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(shpFMFColor);
  auto* choice = new QHBoxLayout;
  choice->addWidget(btnSelectColor);
  choice->addWidget(chkFontWhite);
  layout->addLayout(choice);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnSetColor);
  buttons->addWidget(btnClose);
  layout->addLayout(buttons);

  SetSampleColor(kWhite);
  SetLabelFontColor(kBlack);

  connect(btnSelectColor, &QPushButton::clicked, this, &TfrmSetColorOne::btnSelectColorClick);
  // Ticking the box from code (the race card does so) changes the label like a click.
  connect(chkFontWhite, &QCheckBox::toggled, this, &TfrmSetColorOne::chkFontWhiteClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmSetColorOne::btnCloseClick);
  connect(btnSetColor, &QPushButton::clicked, this, &TfrmSetColorOne::btnSetColorClick);

  FormCreate();
}

void TfrmSetColorOne::FormCreate() {
  if (ErrorLog != nullptr) ErrorLog->SetShowDialog(1);
  LogLine("起動");
}

// Tags the line with the window title, which is why the constructor sets the title before
// FormCreate logs. Without an error log the line is dropped.
void TfrmSetColorOne::LogLine(const std::string& text) const {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(windowTitle().toStdString(), text);
}

// Red sits in the lowest byte: 33023 is 0x0080FF, giving red 255, green 128 and blue 0.
QColor TfrmSetColorOne::ToQColor(int color) {
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// The inverse of ToQColor: red 255, green 128 and blue 0 give 255 + 32768 = 33023. Alpha is
// dropped.
int TfrmSetColorOne::FromQColor(const QColor& color) {
  return color.red() | (color.green() << 8) | (color.blue() << 16);
}

// Changes neither the colours nor the change record, so values from the previous stallion stay
// until the caller sets them.
void TfrmSetColorOne::SetTarget(std::uint8_t central, const QString& horseName,
                                std::int64_t number) {
  centralFlag = central;
  breedingNumber = number;
  lblBamei->setText(horseName);
}

void TfrmSetColorOne::SetSampleColor(int color) {
  sampleColor_ = color;
  QPalette palette = shpFMFColor->palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  shpFMFColor->setPalette(palette);
}

void TfrmSetColorOne::SetLabelFontColor(int color) {
  labelFontColor_ = color;
  QPalette palette = lblBamei->palette();
  palette.setColor(QPalette::WindowText, ToQColor(color));
  lblBamei->setPalette(palette);
}

void TfrmSetColorOne::btnSelectColorClick() {
  dlgColor->setCurrentColor(ToQColor(sampleColor_));
  if (dlgColor->exec() == QDialog::Accepted) SetSampleColor(FromQColor(dlgColor->currentColor()));
}

void TfrmSetColorOne::chkFontWhiteClick() {
  SetLabelFontColor(chkFontWhite->isChecked() ? kWhite : kBlack);
}

void TfrmSetColorOne::btnCloseClick() {
  LogLine("「閉じる」ボタン");
  close();
}

void TfrmSetColorOne::SetButtonsEnabled(bool enabled) {
  btnSelectColor->setEnabled(enabled);
  btnSetColor->setEnabled(enabled);
  btnClose->setEnabled(enabled);
}

void TfrmSetColorOne::btnSetColorClick() {
  backgroundColor = sampleColor_;
  // Taken from the tick box, not from labelFontColor_, so a caller that preselects white has to
  // tick the box as well.
  textColor = chkFontWhite->isChecked() ? kWhite : kBlack;
  SetButtonsEnabled(false);
  try {
    // The change record is filled before the writes, so it holds the new colours even when writing
    // the colour file fails.
    ColorChanged = 1;
    ChangedBackgroundColor = backgroundColor;
    ChangedTextColor = textColor;
    const std::string table = centralFlag == 1 ? "UM" : "NU";
    // One stallion can be the sire in some rows and the dam-sire in others, so both sets of
    // columns are updated.
    UpdateHorseColors(table, ColorRole::Sire);
    UpdateHorseColors(table, ColorRole::DamSire);
    SaveColorFile(lblBamei->text(), breedingNumber, backgroundColor, textColor);
  } catch (const std::exception& e) {
    // What the program does with any failure nobody catches: a beep and the message in the log.
    QApplication::beep();
    if (ErrorLog != nullptr) ErrorLog->AddLine(e.what());
  }
  SetButtonsEnabled(true);
  LogLine("「閉じる」ボタン");
  close();
}

void TfrmSetColorOne::UpdateHorseColors(const std::string& table, ColorRole role) {
  // The table name is part of the SQL: only the two horse tables.
  if ((table != "UM" && table != "NU") || dmdKV == nullptr) return;
  const bool sire = role == ColorRole::Sire;
  // Only fixed column names and the checked table name are joined into the text; the colours and
  // the number are bound as parameters.
  const std::string sql = "UPDATE " + table + " SET \"色の更新区分\" = 2, " +
                          (sire ? "\"父背景色\" = :＠背景色, \"父文字色\" = :＠文字色 WHERE \"繁殖登録番号父\""
                                : "\"母父背景色\" = :＠背景色, \"母父文字色\" = :＠文字色 WHERE \"繁殖登録番号母父\"") +
                          " = :＠繁殖登録番号";
  try {
    platform::DbStatement update = dmdKV->qryHorse.Prepare(sql);
    update.Bind(":＠背景色", backgroundColor);
    update.Bind(":＠文字色", textColor);
    update.Bind(":＠繁殖登録番号", breedingNumber);
    update.Run();
  } catch (const std::exception&) {
    // The colour file is written all the same; the race card shows the colours from it next
    // time the import adds a horse.
  }
}

std::filesystem::path TfrmSetColorOne::ColorFilePath(std::int64_t number) const {
  // Thrown before any folder is made; btnSetColorClick turns it into a beep and a log line.
  if (number < 0) throw std::runtime_error("no colour file for the breeding number " + std::to_string(number));
  return programFolder_ / "Data" / "Color" / (std::to_string(number) + ".csv");
}

void TfrmSetColorOne::SaveColorFile(const QString& name, std::int64_t number, int background,
                                    int text) const {
  const std::filesystem::path path = ColorFilePath(number);
  // With number 1234, background 255 and white text the line reads 1234,name,255,16777215.
  const std::string line = std::to_string(number) + "," + name.toStdString() + "," +
                           std::to_string(background) + "," + std::to_string(text) + "\r\n";
  // Converted before the disk is touched, so a failed conversion leaves the old file as it was.
  const std::string bytes = platform::Utf8ToSjis(line);
  std::error_code ec;
  // The error code keeps a failure here from throwing; a folder that could not be made shows up as
  // a failed write below.
  std::filesystem::create_directories(path.parent_path(), ec);
  std::string error;
  if (!platform::WriteFileAtomically(path, bytes, &error)) {
    throw std::runtime_error("cannot write " + path.string() + ": " + error);
  }
}
