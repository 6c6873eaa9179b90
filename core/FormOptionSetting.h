#pragma once
// The options dialog "環境設定": logging and automatic deletion, the data fetched at start, the
// race card's display and live-data fetching, the applied place and wide odds, the distance
// bands and going definition of the statistics, and the partner-service account. It edits the
// settings object `Config` and saves it whole when the user confirms; the account goes to the
// user's key store, the password only in protected form. Nothing is written before OK.
//
// The caller creates it modally, optionally opens it on a page with SelectOption, calls exec()
// and frees it.

#include <QDialog>
#include <array>
#include <string>

#include "core/UnitOptionSetting.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TRightEdit;

class TfrmOptionSetting : public QDialog {
  Q_OBJECT
 public:
  // List entries; the outside-index screen opens the dialog on the account entry.
  enum Entry : int { kEntrySystem = 0, kEntryDenma, kEntryOdds, kEntryShukei, kEntryNinshoCode };

  // Loads every control from `Config`, which must exist, and shows the first page.
  explicit TfrmOptionSetting(QWidget* owner = nullptr);

  // Selects the list entry `index` and shows its page, before exec().
  void SelectOption(int index);

  // The checks run by OK, in order; each refusal shows its warning, turns to the page and the
  // box to correct and answers false. Last comes a text box holding a character that the
  // settings file cannot store, named in the warning.
  bool ValidateInput();
  // The distance bands; a refusal also marks the boxes concerned yellow and stays on the
  // distance page. On success every box is unmarked and the page shown before comes back.
  bool CheckKyoriKubun();
  // Every control's value into `Config`.
  void StoreSettings();
  // The account from `Config` into the user's key store; a failure is logged, never thrown.
  void SaveMemberAccount();

  // The eight distance boxes in the order of option_setting::KyoriEdit.
  std::array<TRightEdit*, option_setting::kKyoriEditCount> KyoriEdits() const;

  QListWidget* lstOption;
  QStackedWidget* pagOption;
  QWidget* tabDefMsg;
  QWidget* tabSystem;
  QWidget* tabDenma1;
  QWidget* tabOddsSet;
  QWidget* tabShukeiAll;
  QWidget* tabNinshoCode;

  // System
  QCheckBox* chkLogOutput;
  QCheckBox* chkAutoDelete;
  TRightEdit* edtLogHozonKikan;
  TRightEdit* edtSokuhoDataHozonKikan;
  QCheckBox* chkAutoGetDataNARRACE;
  QCheckBox* chkAutoGetDataNARDIFF;
  QCheckBox* chkCloseAfterExport;
  QCheckBox* chkKeitoUpdateWhenInsert;
  // Race card; the radio groups number their buttons from 0 as the settings do.
  TRightEdit* edtKaisaiFromDate;
  QCheckBox* chkAutoSokuhoDataGet;
  TRightEdit* edtSokuhoDataGetInterval;
  QCheckBox* chkAutoSokuhoOddsGet;
  QButtonGroup* rdoRaceDispOrder;
  TRightEdit* edtRaceDispJokenNN;
  // Odds
  QButtonGroup* rgrFukushoTekiyo;
  QButtonGroup* rgrWideTekiyo;
  // Distance bands and going
  TRightEdit* edtKyoriKubun1_2;
  TRightEdit* edtKyoriKubun2_1;
  TRightEdit* edtKyoriKubun2_2;
  TRightEdit* edtKyoriKubun3_1;
  TRightEdit* edtKyoriKubun3_2;
  TRightEdit* edtKyoriKubun4_1;
  TRightEdit* edtKyoriKubun4_2;
  TRightEdit* edtKyoriKubun5_1;
  QRadioButton* radBabaType0;
  QRadioButton* radBabaType1;
  // Partner-service account
  QLineEdit* edtMiradelID;
  QLineEdit* edtMiradelPass;
  QLabel* lblMemberTorokuLinkMiradel;

  QPushButton* btnOK;
  QPushButton* btnCancel;

 public slots:
  // Shows the page of the selected entry; no entry shows the first page.
  void lstOptionClick();
  // Validates, stores, saves the account and the settings, and closes with the OK result; a
  // refused input keeps the dialog open.
  void btnOKClick();
  // Opens the partner service's sign-up page in the user's browser.
  void lblMemberTorokuLinkMiradelClick();
  void lblMemberTorokuLinkMiradelMouseEnter();
  void lblMemberTorokuLinkMiradelMouseLeave();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  QWidget* MakeDefMsgPage();
  QWidget* MakeSystemPage();
  QWidget* MakeDenmaPage();
  QWidget* MakeOddsPage();
  QWidget* MakeShukeiPage();
  QWidget* MakeNinshoCodePage();
  bool Refuse(const std::string& message, QWidget* page, QWidget* focus);
};

// The dialog while the main window shows it.
extern TfrmOptionSetting* frmOptionSetting;
