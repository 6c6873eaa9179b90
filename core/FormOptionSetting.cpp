/*
 * Moves the options between `Config` and the dialog's controls, and writes them out only through
 * the OK button. The constructor builds the pages, connects the list and calls FormCreate, which
 * copies `Config` into the controls; lstOptionClick then turns pages by the selected entry.
 * btnOKClick runs ValidateInput, StoreSettings, SaveMemberAccount and SaveSettings in this order,
 * as both saves work on the values that StoreSettings put into `Config`. A refused check stops the
 * chain before `Config` is touched. The sign-up label behaves as a link through eventFilter.
 */
#include "core/FormOptionSetting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QFont>
#include <exception>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/RightEdit.h"
#include "core/SettingsFile.h"
#include "platform/DialogService.h"
#include "platform/PlatformIni.h"
#include "platform/QtDialogButtons.h"

TfrmOptionSetting* frmOptionSetting = nullptr;

namespace {

using namespace option_setting;

// The list entries, in list order.
constexpr const char* kEntries[] = {"システム", "出馬表", "オッズ", "距離区分と馬場", "認証情報の設定"};

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

QString Number(std::int32_t value) { return QString::number(value); }

// Like a radio group's item index: below -1 checks nothing, past the last item checks the last.
void SetItemIndex(QButtonGroup* group, int index) {
  // The groups number their buttons by position, so the clamped index is also the id: with two
  // buttons an index of 5 becomes 1.
  const int count = static_cast<int>(group->buttons().size());
  if (index >= count) index = count - 1;
  if (index >= 0) {
    group->button(index)->setChecked(true);
    return;
  }
  // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
  // while a negative index clears them all.
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(false);
  group->setExclusive(true);
}

void SetBoxColour(QLineEdit* edit, const QColor& colour) {
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, colour);
  edit->setPalette(palette);
}

// Asks the application's palette, not the edit's own, which SetBoxColour may have turned yellow.
QColor WindowColour(const QLineEdit* edit) { return QApplication::palette(edit).color(QPalette::Base); }

}  // namespace

TfrmOptionSetting::TfrmOptionSetting(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName("frmOptionSetting");
  setWindowTitle("環境設定");
  setModal(true);

  lstOption = new QListWidget(this);
  lstOption->setObjectName("lstOption");
  for (const char* entry : kEntries) lstOption->addItem(QString::fromUtf8(entry));
  lstOption->setFixedWidth(140);

  pagOption = new QStackedWidget(this);
  pagOption->setObjectName("pagOption");
  tabDefMsg = MakeDefMsgPage();
  tabSystem = MakeSystemPage();
  tabDenma1 = MakeDenmaPage();
  tabOddsSet = MakeOddsPage();
  tabShukeiAll = MakeShukeiPage();
  tabNinshoCode = MakeNinshoCodePage();
  for (QWidget* page : {tabDefMsg, tabSystem, tabDenma1, tabOddsSet, tabShukeiAll, tabNinshoCode}) {
    pagOption->addWidget(page);
  }

  const platform::OkCancelRow closing = platform::MakeOkCancelRow(*this);
  btnOK = closing.ok;
  btnCancel = closing.cancel;
  btnCancel->setAutoDefault(false);

  auto* body = new QHBoxLayout;
  body->addWidget(lstOption);
  body->addWidget(pagOption, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addLayout(closing.row);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // A click on the entry already selected shows its page again after a check turned away.
  connect(lstOption, &QListWidget::itemClicked, this, &TfrmOptionSetting::lstOptionClick);
  // Covers the arrow keys as well. The slot takes no arguments and reads the selection from the
  // list itself.
  connect(lstOption, &QListWidget::currentRowChanged, this, &TfrmOptionSetting::lstOptionClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmOptionSetting::btnOKClick);

  // Comes last because it writes into controls that the page makers create.
  FormCreate();
}

void TfrmOptionSetting::FormCreate() {
  const TConfig& c = *Config;
  chkLogOutput->setChecked(c.LogOutput);
  chkAutoDelete->setChecked(c.AutoDelete);
  edtLogHozonKikan->setText(Number(c.LogHozonKikan));
  edtSokuhoDataHozonKikan->setText(Number(c.SokuhoDataHozonKikan));
  chkAutoGetDataNARRACE->setChecked(c.AutoGetDataNARRACE);
  chkAutoGetDataNARDIFF->setChecked(c.AutoGetDataNARDIFF);
  chkCloseAfterExport->setChecked(c.CloseAfterExport);
  chkKeitoUpdateWhenInsert->setChecked(c.KeitoUpdateWhenInsert);

  edtKaisaiFromDate->setText(Number(c.KaisaiFromDate));
  chkAutoSokuhoDataGet->setChecked(c.AutoSokuhoDataGet);
  edtSokuhoDataGetInterval->setText(Number(c.SokuhoDataGetInterval));
  chkAutoSokuhoOddsGet->setChecked(c.AutoSokuhoOddsGet);
  SetItemIndex(rdoRaceDispOrder, c.RaceDispOrderIndex);
  edtRaceDispJokenNN->setText(QString::fromStdString(c.RaceDispJokenNN));

  SetItemIndex(rgrFukushoTekiyo, c.DenmaFukushoTekiyo);
  SetItemIndex(rgrWideTekiyo, c.DenmaWideTekiyo);

  // Must stay in the order of KyoriEdits, since the loop pairs the two by position: kyori[1] is
  // KyoriKubun2_1 and edits[1] is edtKyoriKubun2_1.
  const std::int32_t kyori[] = {c.KyoriKubun1_2, c.KyoriKubun2_1, c.KyoriKubun2_2, c.KyoriKubun3_1,
                                c.KyoriKubun3_2, c.KyoriKubun4_1, c.KyoriKubun4_2, c.KyoriKubun5_1};
  const auto edits = KyoriEdits();
  for (int i = 0; i < kKyoriEditCount; ++i) edits[i]->setText(Number(kyori[i]));
  (c.BabaTypeIndex == 0 ? radBabaType0 : radBabaType1)->setChecked(true);

  edtMiradelID->setText(QString::fromStdString(c.MiradelID));
  edtMiradelPass->setText(QString::fromStdString(c.MiradelPass));

  pagOption->setCurrentWidget(tabDefMsg);
}

// CheckKyoriKubun uses the positions in a KyoriFault as indexes into this array, so another order
// would mark and focus the wrong boxes.
std::array<TRightEdit*, kKyoriEditCount> TfrmOptionSetting::KyoriEdits() const {
  return {edtKyoriKubun1_2, edtKyoriKubun2_1, edtKyoriKubun2_2, edtKyoriKubun3_1,
          edtKyoriKubun3_2, edtKyoriKubun4_1, edtKyoriKubun4_2, edtKyoriKubun5_1};
}

void TfrmOptionSetting::SelectOption(int index) {
  // setCurrentRow signals nothing when the row is already current, so the slot is also called
  // directly; running it twice changes nothing.
  lstOption->setCurrentRow(index);
  lstOptionClick();
}

void TfrmOptionSetting::lstOptionClick() {
  const QListWidgetItem* item = lstOption->currentItem();
  // A row can be current without being selected, for instance when the list has just received the
  // focus. It then counts as no entry, and tabDefMsg stays.
  const std::string entry = item != nullptr && item->isSelected() ? item->text().toStdString() : std::string();
  // Runs parallel to kEntries: "オッズ" is kEntries[2], and pages[2] is tabOddsSet. A new entry needs
  // its place in both arrays and in the Entry enum.
  QWidget* const pages[] = {tabSystem, tabDenma1, tabOddsSet, tabShukeiAll, tabNinshoCode};
  QWidget* page = tabDefMsg;
  for (int i = 0; i < static_cast<int>(std::size(kEntries)); ++i) {
    if (entry == kEntries[i]) page = pages[i];
  }
  pagOption->setCurrentWidget(page);
}

// ---- OK ----------------------------------------------------------------------------------------

bool TfrmOptionSetting::Refuse(const std::string& message, QWidget* page, QWidget* focus) {
  // The page turns first, so that the user sees the box in question behind the warning. The focus
  // follows once the warning is closed, and the fixed false lets a check end with `return
  // Refuse(...)`.
  pagOption->setCurrentWidget(page);
  platform::ShowWarning(message);
  focus->setFocus();
  return false;
}

bool TfrmOptionSetting::ValidateInput() {
  // The fallback 0 lets one comparison refuse empty text, text that is no number, and numbers
  // below 1: "" gives 0 and is refused, "1" passes. The two retention boxes on the system page are
  // not checked at all; StoreSettings turns unusable text there into 0.
  if (NumberOr(Text(edtKaisaiFromDate), 0) < 1) return Refuse(kMsgIntOneOrMore, tabDenma1, edtKaisaiFromDate);
  if (NumberOr(Text(edtSokuhoDataGetInterval), 0) < 1) {
    return Refuse(kMsgIntervalOneOrMore, tabDenma1, edtSokuhoDataGetInterval);
  }
  if (!CheckKyoriKubun()) return false;
  if (!IsRaceDispJokenNNValid(Text(edtRaceDispJokenNN))) {
    return Refuse(kMsgSixtyOrLess, tabDenma1, edtRaceDispJokenNN);
  }
  // The boxes whose text is stored as it is, in fenloW.ini (Shift-JIS): a character the file
  // cannot hold would never be saved. The number boxes store numbers, the account the key store.
  const std::pair<QLineEdit*, QWidget*> textBoxes[] = {{edtRaceDispJokenNN, tabDenma1}};
  for (const auto& [edit, page] : textBoxes) {
    if (const auto message = settings_file::UnstorableValueMessage(Text(edit))) return Refuse(*message, page, edit);
  }
  return true;
}

bool TfrmOptionSetting::CheckKyoriKubun() {
  QWidget* before = pagOption->currentWidget();
  pagOption->setCurrentWidget(tabShukeiAll);
  const auto edits = KyoriEdits();
  // CheckKyoriValues sees numbers only; an empty box takes part as 0.
  KyoriValues values{};
  for (int i = 0; i < kKyoriEditCount; ++i) values[i] = NumberOr(Text(edits[i]), 0);

  if (const std::optional<KyoriFault> fault = CheckKyoriValues(values)) {
    for (const int i : fault->marked) SetBoxColour(edits[i], Qt::yellow);
    platform::ShowWarning(fault->message);
    // A negative focus means that the fault points to no single box.
    if (fault->focus >= 0) edits[fault->focus]->setFocus();
    return false;
  }
  for (TRightEdit* edit : edits) SetBoxColour(edit, WindowColour(edit));
  pagOption->setCurrentWidget(before);
  return true;
}

void TfrmOptionSetting::StoreSettings() {
  TConfig& c = *Config;
  c.LogOutput = chkLogOutput->isChecked();
  c.AutoDelete = chkAutoDelete->isChecked();
  c.LogHozonKikan = NumberOr(Text(edtLogHozonKikan), 0);
  c.SokuhoDataHozonKikan = NumberOr(Text(edtSokuhoDataHozonKikan), 0);
  c.AutoGetDataNARRACE = chkAutoGetDataNARRACE->isChecked();
  c.AutoGetDataNARDIFF = chkAutoGetDataNARDIFF->isChecked();
  c.CloseAfterExport = chkCloseAfterExport->isChecked();
  c.KeitoUpdateWhenInsert = chkKeitoUpdateWhenInsert->isChecked();

  // After ValidateInput the fallbacks 1 and 3 of this block cannot come into play, because it has
  // refused such text; they count only when StoreSettings is called on its own.
  c.KaisaiFromDate = NumberOr(Text(edtKaisaiFromDate), 1);
  c.AutoSokuhoDataGet = chkAutoSokuhoDataGet->isChecked();
  c.SokuhoDataGetInterval = NumberOr(Text(edtSokuhoDataGetInterval), 3);
  c.AutoSokuhoOddsGet = chkAutoSokuhoOddsGet->isChecked();
  c.RaceDispOrderIndex = rdoRaceDispOrder->checkedId();
  c.RaceDispJokenNN = Text(edtRaceDispJokenNN);

  // The ids run from 0 to 2, as MakeOddsPage gives each group three buttons, so they fit the byte.
  c.DenmaFukushoTekiyo = static_cast<std::uint8_t>(rgrFukushoTekiyo->checkedId());
  c.DenmaWideTekiyo = static_cast<std::uint8_t>(rgrWideTekiyo->checkedId());

  // The fallbacks form bands without gap or overlap: the upper end of one is the lower end of the
  // next, as with 1400 and 1400. The page labels the ends "以上" and "未満", so 1400 itself belongs to
  // the second band.
  c.KyoriKubun1_2 = NumberOr(Text(edtKyoriKubun1_2), 1400);
  c.KyoriKubun2_1 = NumberOr(Text(edtKyoriKubun2_1), 1400);
  c.KyoriKubun2_2 = NumberOr(Text(edtKyoriKubun2_2), 1800);
  c.KyoriKubun3_1 = NumberOr(Text(edtKyoriKubun3_1), 1800);
  c.KyoriKubun3_2 = NumberOr(Text(edtKyoriKubun3_2), 2200);
  c.KyoriKubun4_1 = NumberOr(Text(edtKyoriKubun4_1), 2200);
  c.KyoriKubun4_2 = NumberOr(Text(edtKyoriKubun4_2), 3000);
  c.KyoriKubun5_1 = NumberOr(Text(edtKyoriKubun5_1), 3000);
  // FormCreate checks radBabaType1 for any stored value other than 0, so such a value is stored as
  // 1 here. With neither button checked the old value stays.
  if (radBabaType0->isChecked()) {
    c.BabaTypeIndex = 0;
  } else if (radBabaType1->isChecked()) {
    c.BabaTypeIndex = 1;
  }

  c.MiradelID = Text(edtMiradelID);
  c.MiradelPass = Text(edtMiradelPass);
}

void TfrmOptionSetting::SaveMemberAccount() {
  // Keeps the exception alive beyond its catch block, so that it can be thrown again below with
  // its original type.
  std::exception_ptr failure;
  {
    platform::WaitCursor hourglass;
    try {
      // Writes the ID and password that `Config` holds, not the text of the boxes, so
      // StoreSettings must have run before.
      Config->WriteMemberAccount();
    } catch (const std::exception&) {
      failure = std::current_exception();
    }
  }
  // Logged after the hourglass is gone, so that the error box is not covered by it. The store's
  // and the protection's messages name files and values, never their contents; the box shows
  // their text for the user, the log also the system's reason.
  if (!failure) return;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) {
      ErrorLog->WriteException(-999, kMemberAccountProcess, e);
    } else {
      platform::ShowError(std::string(kMemberAccountProcess) + "\r\n" + e.what());
    }
  }
}

void TfrmOptionSetting::btnOKClick() {
  if (!ValidateInput()) return;
  StoreSettings();
  SaveMemberAccount();
  Config->SaveSettings();  // a failure shows its own box; the dialog closes all the same
  accept();
}

// ---- Sign-up link ---------------------------------------------------------------------------------

void TfrmOptionSetting::lblMemberTorokuLinkMiradelClick() {
  // Loaded on each click, so a change to the file counts without opening the dialog again.
  platform::PlatformIni ini{std::filesystem::path(Config->ProgramDir)};
  ini.Load();
  const std::string url = MemberTorokuUrl(ini.PartnerBaseUrl());
  if (url.empty()) return;  // no partner service configured
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void TfrmOptionSetting::lblMemberTorokuLinkMiradelMouseEnter() {
  // Works on a copy of the current font, so that only the underline changes and family and size
  // remain.
  QFont font = lblMemberTorokuLinkMiradel->font();
  font.setUnderline(true);
  lblMemberTorokuLinkMiradel->setFont(font);
  lblMemberTorokuLinkMiradel->setCursor(Qt::PointingHandCursor);
}

void TfrmOptionSetting::lblMemberTorokuLinkMiradelMouseLeave() {
  QFont font = lblMemberTorokuLinkMiradel->font();
  font.setUnderline(false);
  lblMemberTorokuLinkMiradel->setFont(font);
  lblMemberTorokuLinkMiradel->unsetCursor();
}

// A QLabel has no clicked signal, so its raw events are turned into the three link handlers here.
// MakeNinshoCodePage installs this dialog as the label's filter. The events are passed on to
// QDialog and not swallowed, so the label still handles them itself.
bool TfrmOptionSetting::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblMemberTorokuLinkMiradel) {
    switch (event->type()) {
      case QEvent::Enter:
        lblMemberTorokuLinkMiradelMouseEnter();
        break;
      case QEvent::Leave:
        lblMemberTorokuLinkMiradelMouseLeave();
        break;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) lblMemberTorokuLinkMiradelClick();
        break;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}
