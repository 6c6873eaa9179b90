#pragma once
// The options dialog 「自動投票設定」 (`TfrmAutoHandleOption`): edits most of the automatic-betting
// settings in memory (`AutoHandleConfig`, which must exist) and sends a test mail. The file and
// the key store are written when the automatic-betting window closes.

#include <QDialog>

#include "autobet/ClassYosoUpload.h"
#include "autobet/UnitAutoHandleMail.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

class TfrmAutoHandleOption : public QDialog {
  Q_OBJECT
 public:
  // Builds the dialog and fills it from AutoHandleConfig (FormCreate).
  explicit TfrmAutoHandleOption(QWidget* owner = nullptr);

  // Trims and checks the boxes in order; the first failure shows its tab, focuses its control
  // and warns: -900. 0 when everything passes.
  int CheckInput();
  // Copies the controls into AutoHandleConfig; answers whether any value changed.
  bool StoreSettings();
  // The sender of the test mail; its owner points its screen log at the window's.
  TAutoHandleMail& Mail() { return mail_; }

  QTabWidget* pcOption;
  QWidget* tabKihon;
  QWidget* tabKaimeOption;
  QWidget* tabMail;
  QLineEdit* edtShoriTimeNN;
  QLineEdit* edtShoriTimeSS;
  QLineEdit* edtTekichuHanteiStart;
  QLineEdit* edtTekichuHanteiSpan;
  QCheckBox* chkCourseHenkoCancel;
  QCheckBox* chkGetJustBeforeSisu;
  QLineEdit* edtTsushinRetryCount;
  QLineEdit* edtTohyoRetryCount;
  QLineEdit* edtRetryWaitTime;
  QCheckBox* chkNagashiMatome;
  QCheckBox* chkShutdown;
  QCheckBox* chkKishuHenkoJogai;
  QCheckBox* chkMailEnabled;
  QLineEdit* edtMailServer;
  QLineEdit* edtMailSmtpPort;
  QLineEdit* edtMailFrom;
  QLineEdit* edtMailAccount;
  QLineEdit* edtMailTo;
  QLineEdit* edtMailPass;
  QRadioButton* radMailHoshiki0;
  QRadioButton* radMailHoshiki1;
  QPushButton* btnMailTest;
  QCheckBox* chkMailTekichuHantei;
  QCheckBox* chkMailAllSeisekiInfo;
  QCheckBox* chkMailSeisekiInfoPay;
  QCheckBox* chkMailSeisekiInfoChakujun;
  QRadioButton* radMailNaiyoKubun0;
  QRadioButton* radMailNaiyoKubun1;
  // The prediction files' upload account (operator mode only).
  QWidget* tabFtp;
  QLineEdit* edtFtpHost;
  QLineEdit* edtFtpUser;
  QLineEdit* edtFtpPass;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 public slots:
  void btnOKClick();
  void btnMailTestClick();
  void chkMailEnabledClick();
  void radMailHoshikiClick();

 private:
  void FormCreate();
  // Shows the tab of `control`, focuses it and warns: -900.
  int Refuse(QWidget* control, const char* message);
  // Server, sender and recipients given: 0, else the refusal of the first empty box.
  int CheckMailAddresses();
  // The upload account's tab, filled from the key store and shown in operator mode only.
  void BuildFtpTab();
  // Stores the account when it changed; false (after its box) when the key store refused it.
  bool SaveFtpAccount();

  TAutoHandleMail mail_;
  YosoFtpAccount shownFtp_;  // what the tab showed, so that an unchanged account is not rewritten
};
