/*
 * Lets the user choose a background and a black or white font for each bloodline group, and hands
 * the choice to work_ to be applied. The constructor builds one group of controls per entry of
 * kKeitoLines, and that entry's index ties together the table, the lines array and the click
 * handlers. Choosing colours only repaints the preview; btnUpdateColorClick passes them to work_
 * and then records them in Config, and the sample run goes through that same handler line by line.
 * Long operations sit between SetControlsEnabled(false) and SetControlsEnabled(true). Closing the
 * window copies the check boxes to Config and calls SaveSettings.
 */
#include "racecard/FormSetColorList.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstring>
#include <exception>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/FormAlarmDialog.h"
#include "core/FormSetColorOne.h"
#include "core/RightEdit.h"
#include "core/UnitGeneral.h"
#include "core/FormKeyFilter.h"
#include "core/UnitKeyFilter.h"
#include "core/UnitGeneralForms.h"
#include "core/UnitMainFrame.h"
#include "platform/DialogService.h"

// The window now open, or null. The constructor sets it and the destructor clears it, which lets
// ShowFrmSetColorList reuse an open window.
TfrmSetColorList* frmSetColorList = nullptr;

namespace {

constexpr const char* kCaption = "系統ごと色設定";

constexpr const char* kExplanation =
    "１．設定できる系統は主要なものだけです。他は出馬表で個別に設定してください。\r\n"
    "　個別の設定は父（または母父）が表示されている画面で右クリックするとメニューが表示されます。\r\n\r\n"
    "２．変更したい系統の背景色と文字色を設定したら、「色を設定する」ボタンを押してください。\r\n"
    "　出馬表を開いている場合は他のレースを選択すると色が反映されます。\r\n\r\n"
    "３．「父（または母父）指定で設定した色も上書きする」のチェックをすると\r\n"
    "　出馬表で父（または母父）を個別に指定した色も上書きされるようになります。\r\n\r\n"
    "４．ヘイローとサンデーサイレンスのように親子関係がある場合は、親の系統はその子の系統を含んでいません。\r\n"
    "　上記の例でいうと、サンデーサイレンス系を除いたヘイロー系という意味です。\r\n\r\n"
    "５．表示されているシェアは２０１９年１１月時点の現役馬の父系の値です。\r\n";

// Turns a stored integer colour into the #rrggbb text that a style sheet accepts; the byte order
// is left to ToQColor.
QString Css(std::int32_t color) { return TfrmSetColorOne::ToQColor(color).name(); }

}  // namespace

TfrmSetColorList::TfrmSetColorList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmSetColorList"));
  setWindowTitle(QString::fromUtf8(kCaption));
  // Qt deletes the object once it has closed, so nobody may keep using a pointer to it after that;
  // the destructor resets the global one.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(1000, 700);
  frmSetColorList = this;

  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel(QStringLiteral("この画面は、出馬表に表示される父（または母父）の色を系統ごとに設定する画面です。"), this));
  auto* upper = new QHBoxLayout;
  grpKeito = new QGroupBox(QStringLiteral("【準備処理】系統の設定（この処理は通常１回限りでOK）"), this);
  auto* keito = new QGridLayout(grpKeito);
  keito->addWidget(new QLabel(QStringLiteral("設定状況："), grpKeito), 0, 0);
  prgBar = new QProgressBar(grpKeito);
  prgBar->setObjectName(QStringLiteral("prgBar"));
  prgBar->setValue(0);
  keito->addWidget(prgBar, 0, 1, 1, 3);
  btnUpdateKeito = new QPushButton(QStringLiteral("系統を設定する"), grpKeito);
  btnUpdateKeito->setObjectName(QStringLiteral("btnUpdateKeito"));
  keito->addWidget(btnUpdateKeito, 1, 0);
  chkNoKeitoOnly = new QCheckBox(QStringLiteral("系統が設定済みの馬は処理をスキップする"), grpKeito);
  chkNoKeitoOnly->setObjectName(QStringLiteral("chkNoKeitoOnly"));
  keito->addWidget(chkNoKeitoOnly, 1, 1, 1, 3);
  edtTorokuNYearAgo = new TRightEdit(grpKeito);
  edtTorokuNYearAgo->setObjectName(QStringLiteral("edtTorokuNYearAgo"));
  edtTorokuNYearAgo->setMaxLength(1);
  edtTorokuNYearAgo->setText(QStringLiteral("1"));
  edtTorokuNYearAgo->setFixedWidth(32);
  // With a length of one and digits only, the field holds 0 to 9 or is empty; btnUpdateKeitoClick
  // deals with the empty case.
  InstallKeyFilter(edtTorokuNYearAgo, PermitIntOnly);
  keito->addWidget(edtTorokuNYearAgo, 2, 0, Qt::AlignRight);
  keito->addWidget(new QLabel(QStringLiteral("年以内に登録された馬は抹消済みでも対象とする"), grpKeito), 2, 1, 1, 3);
  upper->addWidget(grpKeito);
  memMain = new QPlainTextEdit(this);
  memMain->setObjectName(QStringLiteral("memMain"));
  memMain->setReadOnly(true);
  upper->addWidget(memMain, 1);
  auto* basho = new QGroupBox(QStringLiteral("処理対象"), this);
  basho->setObjectName(QStringLiteral("radBasho"));
  auto* bashoLayout = new QVBoxLayout(basho);
  radBashoJRA = new QRadioButton(QStringLiteral("中央競馬"), basho);
  radBashoNAR = new QRadioButton(QStringLiteral("地方競馬"), basho);
  bashoLayout->addWidget(radBashoJRA);
  bashoLayout->addWidget(radBashoNAR);
  radBashoJRA->setChecked(true);
  upper->addWidget(basho);
  top->addLayout(upper);

  pagSetColor = new QTabWidget(this);
  pagSetColor->setObjectName(QStringLiteral("pagSetColor"));
  // Five slots here and in placed below, indexed by tab position, so kKeitoTabs must not grow past
  // five without enlarging both.
  std::array<QGridLayout*, 5> pages{};
  for (std::size_t t = 0; t < kKeitoTabs.size(); ++t) {
    auto* scroll = new QScrollArea(pagSetColor);
    auto* page = new QWidget(scroll);
    pages[t] = new QGridLayout(page);
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    pagSetColor->addTab(scroll, QString::fromUtf8(kKeitoTabs[t]));
  }
  std::array<int, 5> placed{};
  for (std::size_t i = 0; i < kKeitoLines.size(); ++i) {
    const TKeitoLine& l = kKeitoLines[i];
    // The page is found by comparing text, not pointers. Each Tab in kKeitoLines has to occur in
    // kKeitoTabs, because an unmatched one yields kKeitoTabs.size(), which is no valid page index.
    const std::size_t tab =
        static_cast<std::size_t>(std::find_if(kKeitoTabs.begin(), kKeitoTabs.end(), [&](const char* t) { return std::strcmp(t, l.Tab) == 0; }) -
                                 kKeitoTabs.begin());
    QWidget* page = pages[tab]->parentWidget();
    LineControls& c = lines[i];
    const QString key = QString::fromUtf8(l.Key);
    c.grp = new QGroupBox(QString::fromUtf8(l.Caption), page);
    c.grp->setObjectName("grp" + key);
    auto* g = new QGridLayout(c.grp);
    c.shp = new QFrame(c.grp);
    c.shp->setObjectName("shp" + key);
    c.shp->setFrameShape(QFrame::Box);
    c.shp->setMinimumSize(200, 36);
    auto* inShape = new QHBoxLayout(c.shp);
    c.lbl = new QLabel(QString::fromUtf8(l.Name), c.shp);
    c.lbl->setObjectName("lbl" + key);
    c.lbl->setAlignment(Qt::AlignCenter);
    inShape->addWidget(c.lbl);
    c.chkWhite = new QCheckBox(QStringLiteral("文字の色は白"), c.grp);
    c.chkWhite->setObjectName("chkWhite" + key);
    c.btnSelectColor = new QPushButton(QStringLiteral("背景色を選択"), c.grp);
    c.btnSelectColor->setObjectName("btnSelectColor" + key);
    c.btnUpdateColor = new QPushButton(QStringLiteral("色を設定する"), c.grp);
    c.btnUpdateColor->setObjectName("btnUpdateColor" + key);
    g->addWidget(c.shp, 0, 0, 1, 2);
    g->addWidget(c.chkWhite, 1, 0, 1, 2);
    g->addWidget(c.btnSelectColor, 2, 0);
    g->addWidget(c.btnUpdateColor, 2, 1);
    // Counts the groups per tab and fills rows of four: the sixth group on a tab has n = 5 and
    // goes to row 1, column 1.
    const int n = placed[tab]++;
    pages[tab]->addWidget(c.grp, n / 4, n % 4);
    // The index is captured by value, since i changes with the loop. The clicked signal fires for
    // user clicks but not for setChecked, so loading Config or applying samples can set the box
    // without running chkWhiteClick.
    connect(c.chkWhite, &QCheckBox::clicked, this, [this, i] { chkWhiteClick(i); });
    connect(c.btnSelectColor, &QPushButton::clicked, this, [this, i] { btnSelectColorClick(i); });
    connect(c.btnUpdateColor, &QPushButton::clicked, this, [this, i] { btnUpdateColorClick(i); });
  }
  // The row after the last used one takes all spare height, which keeps the groups packed at the
  // top of the page.
  for (QGridLayout* p : pages) p->setRowStretch(p->rowCount(), 1);
  top->addWidget(pagSetColor, 1);

  auto* bottom = new QHBoxLayout;
  btnRecommendedColor = new QPushButton(QStringLiteral("サンプル色の一括設定"), this);
  btnRecommendedColor->setObjectName(QStringLiteral("btnRecommendedColor"));
  btnUpdateInitColor = new QPushButton(QStringLiteral("色を全て初期値に戻す"), this);
  btnUpdateInitColor->setObjectName(QStringLiteral("btnUpdateInitColor"));
  btnMessage = new QPushButton(QStringLiteral("この画面について説明"), this);
  btnMessage->setObjectName(QStringLiteral("btnMessage"));
  chkOverWriteColor = new QCheckBox(QStringLiteral("父（または母父）指定で設定した色も上書きする"), this);
  chkOverWriteColor->setObjectName(QStringLiteral("chkOverWriteColor"));
  btnClose = new QPushButton(QStringLiteral("閉じる"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  for (QWidget* w : {static_cast<QWidget*>(btnRecommendedColor), static_cast<QWidget*>(btnUpdateInitColor),
                     static_cast<QWidget*>(btnMessage), static_cast<QWidget*>(chkOverWriteColor)})
    bottom->addWidget(w);
  bottom->addStretch();
  bottom->addWidget(btnClose);
  top->addLayout(bottom);

  dlgColorDialog = new QColorDialog(this);
  dlgColorDialog->setObjectName(QStringLiteral("dlgColorDialog"));
  dlgColorDialog->setOption(QColorDialog::DontUseNativeDialog);

  connect(btnUpdateKeito, &QPushButton::clicked, this, [this] { btnUpdateKeitoClick(); });
  connect(btnRecommendedColor, &QPushButton::clicked, this, [this] { btnRecommendedColorClick(); });
  connect(btnUpdateInitColor, &QPushButton::clicked, this, [this] { btnUpdateInitColorClick(); });
  connect(btnMessage, &QPushButton::clicked, this, [this] { btnMessageClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

  // Both callbacks capture this, so work_ may call them only while the window exists.
  work_.AddMessage = [this](const std::string& line) { AddMessage(line); };
  work_.SetProgress = [this](int position, int max) {
    // A maximum of 0 would turn the bar into Qt's endless busy indicator, hence the lower bound of
    // 1 when there is nothing to process.
    prgBar->setMaximum(std::max(1, max));
    prgBar->setValue(position);
  };

  // FormCreate.
  if (ErrorLog != nullptr) {
    ErrorLog->SetShowDialog(1);
    ErrorLog->AddTaggedLine(kCaption, "起動");
  }
  if (Config != nullptr) {
    chkNoKeitoOnly->setChecked(Config->NoKeitoOnly);
    chkOverWriteColor->setChecked(Config->OverWriteColor);
    for (std::size_t i = 0; i < kKeitoLines.size(); ++i) {
      // Font and Back are pointers to members of Config, so the table entry itself says which
      // setting to read here and which to write after an update.
      const std::int32_t font = Config->*kKeitoLines[i].Font;
      PaintLine(i, Config->*kKeitoLines[i].Back, font);
      // Only an exact kColorWhite ticks the box. Another stored font colour is painted as it is,
      // but the handlers later derive the font from the box and so use black for it.
      lines[i].chkWhite->setChecked(font == kColorWhite);
    }
  }
}

TfrmSetColorList::~TfrmSetColorList() {
  // The comparison keeps an older window from clearing the pointer when a newer one has already
  // taken it over.
  if (frmSetColorList == this) frmSetColorList = nullptr;
}

// Updates the preview and remembers the background in lines[line].back, which the click handlers
// read later. The font is not remembered, as chkWhite stands for it. Nothing is written to Config
// or work_ here.
void TfrmSetColorList::PaintLine(std::size_t line, std::int32_t back, std::int32_t font) {
  LineControls& c = lines[line];
  c.back = back;
  // The selector names this one frame. QLabel derives from QFrame, so a bare QFrame rule would
  // apply to the label inside as well.
  c.shp->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; }").arg(c.shp->objectName(), Css(back)));
  c.lbl->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(Css(font)));
}

void TfrmSetColorList::AddMessage(const std::string& text) { memMain->appendPlainText(QString::fromStdString(text)); }

// A plain switch without a counter: calls do not nest, and the last one decides. A routine that
// calls another one using it must therefore disable the controls again afterwards, as
// ApplySampleColors does.
void TfrmSetColorList::SetControlsEnabled(bool on) {
  if (QWidget* frame = MainFrameWindow()) frame->setEnabled(on);
  grpKeito->setEnabled(on);
  btnUpdateKeito->setEnabled(on);
  btnUpdateInitColor->setEnabled(on);
  btnRecommendedColor->setEnabled(on);
  btnClose->setEnabled(on);
  // Disabling every tab would move the current one; the user's page stays in front.
  const int current = pagSetColor->currentIndex();
  for (int t = 0; t < pagSetColor->count(); ++t) pagSetColor->setTabEnabled(t, on);
  pagSetColor->setCurrentIndex(current);
  for (LineControls& c : lines) c.btnUpdateColor->setEnabled(on);
}

void TfrmSetColorList::btnUpdateKeitoClick() {
  SetControlsEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool ok = false;
  const int years = edtTorokuNYearAgo->text().toInt(&ok);
  // An empty field makes toInt fail and counts as 1 year, the same as the preset text; an entered
  // 0 is passed on as 0.
  work_.UpdateKeito(radBashoNAR->isChecked(), chkNoKeitoOnly->isChecked(), ok ? years : 1);
  QApplication::restoreOverrideCursor();
  prgBar->setValue(0);
  SetControlsEnabled(true);
}

void TfrmSetColorList::chkWhiteClick(std::size_t line) {
  // Keeps the remembered background and swaps only the font in the preview; the choice takes
  // effect with btnUpdateColorClick.
  PaintLine(line, lines[line].back, lines[line].chkWhite->isChecked() ? kColorWhite : kColorBlack);
}

void TfrmSetColorList::btnSelectColorClick(std::size_t line) {
  // The dialog opens on the line's present background. Cancelling returns before PaintLine, so
  // preview and remembered colour stay as they were.
  dlgColorDialog->setCurrentColor(TfrmSetColorOne::ToQColor(lines[line].back));
  if (dlgColorDialog->exec() != QDialog::Accepted) return;
  PaintLine(line, TfrmSetColorOne::FromQColor(dlgColorDialog->currentColor()),
            lines[line].chkWhite->isChecked() ? kColorWhite : kColorBlack);
}

void TfrmSetColorList::btnUpdateColorClick(std::size_t line) {
  const std::int32_t back = lines[line].back;
  const std::int32_t font = lines[line].chkWhite->isChecked() ? kColorWhite : kColorBlack;
  SetControlsEnabled(false);
  // Re-enables the controls on every way out, including an exception from UpdateColor. It is
  // created after the disabling call and runs last, after Config has been updated.
  struct Enable {
    TfrmSetColorList* w;
    ~Enable() { w->SetControlsEnabled(true); }
  } enable{this};
  work_.UpdateColor(radBashoNAR->isChecked(), kKeitoLines[line], back, font, chkOverWriteColor->isChecked());
  // Config follows only once UpdateColor has returned, so a call that throws leaves the stored
  // colours unchanged.
  if (Config != nullptr) {
    Config->*kKeitoLines[line].Back = back;
    Config->*kKeitoLines[line].Font = font;
  }
}

void TfrmSetColorList::btnRecommendedColorClick() {
  // The dialog is created once and shared with btnUpdateInitColorClick, so each caller must set
  // its own texts before exec.
  if (frmAlarmDialog == nullptr) frmAlarmDialog = new TfrmAlarmDialog(MainFrameWindow());
  frmAlarmDialog->SetMessages("サンプル色の一括設定", "一括でサンプル色を設定してもいいですか？", "処理が数分かかる場合がございます。",
                              "はい");
  if (frmAlarmDialog->exec() != TfrmAlarmDialog::mrOk) return;
  ApplySampleColors();
}

void TfrmSetColorList::ApplySampleColors() {
  SetControlsEnabled(false);
  // The bar advances by one per key, so this figure must agree with the length of
  // kSampleColorOrder for it to end exactly full.
  prgBar->setMaximum(27);
  prgBar->setValue(0);
  for (const char* key : kSampleColorOrder) {
    // Keys are matched by text, and the result is used without a further check: every key in
    // kSampleColorOrder must exist in kKeitoLines.
    const auto it = std::find_if(kKeitoLines.begin(), kKeitoLines.end(),
                                 [&](const TKeitoLine& l) { return std::strcmp(l.Key, key) == 0; });
    const auto i = static_cast<std::size_t>(it - kKeitoLines.begin());
    const std::size_t tab = static_cast<std::size_t>(
        std::find_if(kKeitoTabs.begin(), kKeitoTabs.end(), [&](const char* t) { return std::strcmp(t, it->Tab) == 0; }) -
        kKeitoTabs.begin());
    // All tabs are disabled at this point, so the one about to be brought to the front is switched
    // on first.
    pagSetColor->setTabEnabled(static_cast<int>(tab), true);
    pagSetColor->setCurrentIndex(static_cast<int>(tab));
    // Box and preview must be set before btnUpdateColorClick, which takes the font from the box
    // and the background from what PaintLine stored.
    lines[i].chkWhite->setChecked(it->SampleWhite);
    PaintLine(i, it->SampleBack, it->SampleWhite ? kColorWhite : kColorBlack);
    btnUpdateColorClick(i);
    // btnUpdateColorClick has just enabled everything on its way out; this locks the controls
    // again before the pause, so that the user cannot start another operation between two lines.
    SetControlsEnabled(false);
    WaitWithMessages(200);
    prgBar->setValue(prgBar->value() + 1);
  }
  prgBar->setValue(0);
  pagSetColor->setCurrentIndex(0);
  SetControlsEnabled(true);
}

void TfrmSetColorList::btnUpdateInitColorClick() {
  if (frmAlarmDialog == nullptr) frmAlarmDialog = new TfrmAlarmDialog(MainFrameWindow());
  frmAlarmDialog->SetMessages("色を初期値にもどします", "父や母父の色を初期状態に戻していいですか？", "", "はい");
  if (frmAlarmDialog->exec() != TfrmAlarmDialog::mrOk) return;
  ApplyInitColors();
}

void TfrmSetColorList::ApplyInitColors() {
  SetControlsEnabled(false);
  // One call covers all lines. It is given neither the selected racing category nor the overwrite
  // box, unlike UpdateColor.
  work_.ResetColors();
  for (std::size_t i = 0; i < kKeitoLines.size(); ++i) {
    PaintLine(i, kColorWhite, kColorBlack);
    if (Config != nullptr) {
      // The defaults are a white background with a black font, written to the same members the
      // constructor loads from.
      Config->*kKeitoLines[i].Back = kColorWhite;
      Config->*kKeitoLines[i].Font = kColorBlack;
    }
  }
  SetControlsEnabled(true);
}

void TfrmSetColorList::btnMessageClick() { platform::ShowInformation(kExplanation); }

void TfrmSetColorList::btnCloseClick() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, "「閉じる」ボタン");
  // Closes the window that FrameWindowOf returns for this widget, the same one whose maximized
  // state closeEvent records.
  FrameWindowOf(this)->close();
}

void TfrmSetColorList::closeEvent(QCloseEvent* event) {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, "終了");
  // The choices are copied into Config before SaveSettings, otherwise the call would run with the
  // old values. The event is accepted in every case, so nothing here holds the window open.
  if (Config != nullptr) {
    QWidget* frame = FrameWindowOf(this);
    Config->ChildFormMaximize = frame->isMaximized();
    Config->NoKeitoOnly = chkNoKeitoOnly->isChecked();
    Config->OverWriteColor = chkOverWriteColor->isChecked();
    Config->SaveSettings();
  }
  event->accept();
}

TfrmSetColorList* ShowFrmSetColorList() {
  // The result of new needs no assignment, because the constructor has already put itself into
  // frmSetColorList. If a window exists, it is only raised, and colours chosen but not yet applied
  // stay in place.
  if (frmSetColorList == nullptr) ShowInFrame(new TfrmSetColorList, true);
  RaiseInFrame(frmSetColorList);
  return frmSetColorList;
}
