/*
 * Drives the account dialog through its click handlers and checks what reaches the message boxes,
 * Config and the user's key store. OK first validates the rows, then stores all five as protected
 * comma-separated records and copies the chosen account to Config; a new dialog loads the records
 * in its constructor. Config and ErrorLog are globals that the fixture sets before a dialog is
 * built. Store contents are read through a separately opened store, so they show what was really
 * written.
 */
#include "voting/FormIpatNinshoCode.h"

#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "platform/AtomicFile.h"
#include "platform/DataProtection.h"
#include "platform/ScriptedDialogService.h"
#include "platform/UserKeyStore.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

namespace {

using platform::MsgIcon;
using platform::MsgResult;

// tmp_ is declared before config_ and log_, so it is destroyed after them and their folders exist
// as long as they do.
class IpatCodeDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQApplication();
    config_ = std::make_unique<TConfig>(tmp_ / "home", tmp_ / "user");
    Config = config_.get();
    log_ = std::make_unique<TErrorLog>(tmp_ / "home");
    ErrorLog = log_.get();
  }
  // The globals are cleared here because the objects they point to are destroyed with the fixture,
  // right after this.
  void TearDown() override {
    ErrorLog = nullptr;
    Config = nullptr;
  }

  // Opens without creating the key, so "(no key)" means that nothing has been stored yet.
  std::string Stored(const char* name) const {
    platform::UserKeyStore store(tmp_ / "user");
    if (!store.OpenKey(false)) return "(no key)";
    return store.ReadString(name);
  }
  void PutStored(const char* name, const std::string& value) const {
    platform::UserKeyStore store(tmp_ / "user");
    store.OpenKey(true);
    store.WriteString(name, value);
  }
  // The raw file, for checking that a secret appears nowhere in it in plain text, whichever entry
  // it might be under.
  std::string StoreBytes() const {
    std::string bytes;
    platform::ReadWholeFile(platform::UserKeyStore(tmp_ / "user").FilePath(), bytes);
    return bytes;
  }
  // n counts from 1 like the IPATCODE names, while the edit arrays count from 0: n = 2 fills index
  // 1, stored as IPATCODE2.
  static void Fill(TfrmIpatNinshoCode& d, int n, const char* name, const char* inet, const char* kanyusha,
                   const char* pin, const char* pars) {
    d.edtName[n - 1]->setText(QString::fromUtf8(name));
    d.edtInetID[n - 1]->setText(QString::fromUtf8(inet));
    d.edtKanyushaNo[n - 1]->setText(QString::fromUtf8(kanyusha));
    d.edtAnshoNo[n - 1]->setText(QString::fromUtf8(pin));
    d.edtParsNo[n - 1]->setText(QString::fromUtf8(pars));
  }

  TempDir tmp_;
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TErrorLog> log_;
  platform::ScopedScriptedDialogs dialogs_;
};

TEST_F(IpatCodeDialogTest, Validation) {
  struct Case {
    const char* name;
    const char* inet;
    const char* kanyusha;
    const char* pin;
    const char* pars;
    bool checked;
    const char* message;
    int field;  // 0 INET-ID .. 3 P-ARS; -1 none focused
  };
  // Each of the first four cases has one field a character short. The first is not selected, so
  // lengths are checked on unselected rows too; the last shows that a wholly empty row is an error
  // once it is selected.
  const Case cases[] = {
      {"inet 7 unchecked", "A123456", "12345678", "1234", "5678", false, "INET-IDは8文字でなければなりません", 0},
      {"kanyusha 7", "A1234567", "1234567", "1234", "5678", true, "加入者番号は8文字でなければなりません", 1},
      {"pin 3", "A1234567", "12345678", "123", "5678", true, "暗証番号は4文字でなければなりません", 2},
      {"pars 3", "A1234567", "12345678", "1234", "567", true, "P-ARS番号は4文字でなければなりません", 3},
      {"checked empty", "", "", "", "", true, "選択された口座の項目に不備があります", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_->ClearBoxes();
    TfrmIpatNinshoCode d;
    // The dialog must be shown, or the check that it stays open after the error would mean
    // nothing.
    d.show();
    Fill(d, 2, "x", c.inet, c.kanyusha, c.pin, c.pars);
    d.radUse[1]->setChecked(c.checked);
    d.btnOKClick();
    ASSERT_EQ(dialogs_->boxes().size(), 1u);
    EXPECT_EQ(dialogs_->boxes()[0].text, c.message);
    EXPECT_EQ(dialogs_->boxes()[0].icon, MsgIcon::Error);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // Rejected is also the result a QDialog starts with, so only this line proves that OK did not
    // close it.
    EXPECT_TRUE(d.isVisible());
    QLineEdit* fields[] = {d.edtInetID[1], d.edtKanyushaNo[1], d.edtAnshoNo[1], d.edtParsNo[1]};
    if (c.field >= 0) {
      EXPECT_EQ(d.focusWidget(), fields[c.field]);
    }
    // Validation comes before the first write, so a bad row leaves the store untouched.
    EXPECT_EQ(Stored("IPATCODE2"), "(no key)");
  }
}

TEST_F(IpatCodeDialogTest, ProtectedRoundTrip) {
  {
    TfrmIpatNinshoCode d;
    EXPECT_EQ(d.edtAnshoNo[0]->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.edtInetID[0]->maxLength(), 8);
    // The comma and quotes in the name would split the record if it were not quoted; the stored
    // text below doubles the inner quotes.
    Fill(d, 2, "main, \"blue\" acct", "A1234567", "K7654321", "9876", "P555");
    // A filled row without a name is accepted, and is stored although it is not the selected one.
    Fill(d, 4, "", "B1234567", "K1111111", "4321", "P444");
    d.radUse[1]->setChecked(true);
    d.btnOKClick();
    EXPECT_TRUE(dialogs_->boxes().empty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
  EXPECT_EQ(Config->SelectedIpatSetNo, 2);
  EXPECT_EQ(Config->SelectedInetID, "A1234567");
  EXPECT_EQ(Config->SelectedAnshoNo, "9876");
  // Empty rows are protected as well, so every entry exists after OK.
  for (const char* name : {"IPATCODE1", "IPATCODE2", "IPATCODE3", "IPATCODE4", "IPATCODE5"}) {
    EXPECT_TRUE(platform::DataProtection::IsProtected(Stored(name))) << name;
  }
  EXPECT_EQ(StoreBytes().find("9876"), std::string::npos);
  EXPECT_EQ(StoreBytes().find("P555"), std::string::npos);
  platform::DataProtection protection(tmp_ / "user");
  EXPECT_EQ(protection.Unprotect(Stored("IPATCODE2")).value_or(""),
            "1,\"main, \"\"blue\"\" acct\",A1234567,K7654321,9876,P555");
  // The leading 0 marks a row that is not selected, and five empty fields follow; the selected row
  // above starts with 1.
  EXPECT_EQ(protection.Unprotect(Stored("IPATCODE5")).value_or("x"), "0,,,,,");

  TfrmIpatNinshoCode again;
  EXPECT_EQ(again.edtName[1]->text().toStdString(), "main, \"blue\" acct");
  EXPECT_EQ(again.edtParsNo[1]->text().toStdString(), "P555");
  EXPECT_EQ(again.edtInetID[3]->text().toStdString(), "B1234567");
  EXPECT_TRUE(again.radUse[1]->isChecked());
  EXPECT_FALSE(again.radUse[3]->isChecked());
}

TEST_F(IpatCodeDialogTest, NothingSelected) {
  // No has to come first: both rounds share one store, and after Yes the "(no key)" check could
  // not hold.
  for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
    dialogs_->ClearBoxes();
    Config->SelectedInetID = "OLD";
    // The answer is queued before the click because the handler asks its question during the call.
    dialogs_->QueueAnswer(answer);
    TfrmIpatNinshoCode d;
    d.btnOKClick();
    ASSERT_EQ(dialogs_->boxes().size(), 1u);
    EXPECT_EQ(dialogs_->boxes()[0].text, "使用する口座が選択されていませんが終了しますか？");
    EXPECT_EQ(dialogs_->boxes()[0].buttons, platform::MsgButtons::YesNo);
    if (answer == MsgResult::No) {
      EXPECT_EQ(d.result(), QDialog::Rejected);
      EXPECT_EQ(Stored("IPATCODE1"), "(no key)");
    } else {
      EXPECT_EQ(d.result(), QDialog::Accepted);
      // Leaving without a selection clears the earlier account instead of keeping OLD, and set
      // number 0 stands for none.
      EXPECT_EQ(Config->SelectedInetID, "");
      EXPECT_EQ(Config->SelectedIpatSetNo, 0);
      platform::DataProtection protection(tmp_ / "user");
      EXPECT_EQ(protection.Unprotect(Stored("IPATCODE1")).value_or("x"), "0,,,,,");
    }
  }
}

TEST_F(IpatCodeDialogTest, LegacyPlainSetRewrittenOnOpen) {
  PutStored("IPATCODE3", "1,old,A7654321,K1234567,2468,P135");
  // Construction alone reads the plain record and writes it back protected; no button is needed.
  TfrmIpatNinshoCode d;
  EXPECT_TRUE(d.radUse[2]->isChecked());
  EXPECT_EQ(d.edtAnshoNo[2]->text().toStdString(), "2468");
  EXPECT_TRUE(platform::DataProtection::IsProtected(Stored("IPATCODE3")));
  EXPECT_EQ(StoreBytes().find("2468"), std::string::npos);
  // Cancel stores nothing more.
  const std::string before = Stored("IPATCODE3");
  // An edit that Cancel must discard; without it, an unchanged record would prove little.
  d.edtAnshoNo[2]->setText("1111");
  d.btnCancelClick();
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_EQ(Stored("IPATCODE3"), before);
}

TEST_F(IpatCodeDialogTest, ForeignProtectedSetIsEmpty) {
  TempDir other("fenlow-other-user");
  platform::DataProtection foreign(other.path());
  // Protected under another user's folder, so it cannot be opened here. The record starts with 1,
  // so a checked button would show that it had been read; the row stays blank instead.
  PutStored("IPATCODE1", foreign.Protect("1,x,A1234567,K1234567,1234,P123"));
  TfrmIpatNinshoCode d;
  EXPECT_EQ(d.edtInetID[0]->text(), QString());
  EXPECT_FALSE(d.radUse[0]->isChecked());
}

}  // namespace
