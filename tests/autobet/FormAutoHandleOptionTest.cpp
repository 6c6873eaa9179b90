/*
 * Drives the options dialog headlessly: the tests set its widgets directly, a scripted dialog
 * service records the message boxes, and results are read from the widgets or the config object.
 * The dialog reaches the config through the global AutoHandleConfig pointer, fills its widgets
 * from it on construction and writes them back on an accepted OK or StoreSettings. Config values a
 * test wants shown must therefore be set before the dialog is constructed. The mail test sends
 * through a local SMTP server and takes apart the message file it leaves.
 */
#include "autobet/FormAutoHandleOption.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "autobet/ClassAutoHandleConfig.h"
#include "platform/Base64.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/LocalServer.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

namespace {

using platform::MsgResult;

class AutoHandleOptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQApplication();
    config_.LoadSettings();
    AutoHandleConfig = &config_;
  }
  // The global points at a fixture member, so it is cleared before that member is destroyed.
  void TearDown() override { AutoHandleConfig = nullptr; }

  // The warning OK gives, with the tab shown and the control focused; empty when OK closes.
  std::string PressOk(TfrmAutoHandleOption& d) {
    // Boxes of an earlier press are dropped, so back() can only be a box raised by this click.
    dialogs_->ClearBoxes();
    d.btnOK->click();
    // Without a box the dialog must have been accepted; a silent refusal returns a marker text, so
    // it can't pass for the empty string of success.
    if (dialogs_->boxes().empty()) return d.result() == QDialog::Accepted ? "" : "(open without a warning)";
    return dialogs_->boxes().back().text;
  }

  TempDir dir_;
  platform::ScopedScriptedDialogs dialogs_;
  // Declared after dir_ because its initializer reads dir_, and members are initialized in
  // declaration order.
  TAutoHandleConfig config_{dir_.path(), dir_ / "user"};
};

TEST_F(AutoHandleOptionTest, FilledFromTheSettings) {
  config_.TekichuHanteiSpan = 70;
  config_.KishuHenkoJogai = true;
  config_.Shutdown = true;
  config_.MailHoshiki = 1;
  config_.MailNaiyoKubun = 0;
  config_.MailServer = "smtp.example.jp";
  config_.MailPass = "pw";
  TfrmAutoHandleOption d;
  EXPECT_EQ(d.windowTitle(), QStringLiteral("自動投票設定"));
  EXPECT_EQ(d.pcOption->currentWidget(), d.tabKihon);
  EXPECT_FALSE(d.pcOption->isTabVisible(d.pcOption->indexOf(d.tabKaimeOption)));
  EXPECT_EQ(d.edtShoriTimeNN->text(), QStringLiteral("1"));
  EXPECT_EQ(d.edtTekichuHanteiSpan->text(), QStringLiteral("70"));
  EXPECT_EQ(d.edtTsushinRetryCount->text(), QStringLiteral("1"));
  EXPECT_EQ(d.edtRetryWaitTime->text(), QStringLiteral("3"));
  EXPECT_EQ(d.edtMailSmtpPort->text(), QStringLiteral("25"));
  EXPECT_TRUE(d.chkKishuHenkoJogai->isChecked());
  EXPECT_TRUE(d.chkShutdown->isChecked());
  EXPECT_TRUE(d.radMailHoshiki1->isChecked());
  EXPECT_TRUE(d.radMailNaiyoKubun0->isChecked());
  EXPECT_EQ(d.edtMailServer->text(), QStringLiteral("smtp.example.jp"));
  EXPECT_EQ(d.edtMailPass->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(d.chkMailTekichuHantei->isEnabled());
  EXPECT_FALSE(d.chkMailAllSeisekiInfo->isEnabled());
  d.chkMailEnabled->click();
  EXPECT_TRUE(d.chkMailTekichuHantei->isEnabled());
  EXPECT_TRUE(d.chkMailAllSeisekiInfo->isEnabled());

  // The span of 70 loaded from the file is refused until it is mended.
  d.chkMailEnabled->click();
  EXPECT_EQ(PressOk(d), "的中判定は1～59の範囲で設定してください。");
  // The dialog is never shown, so no widget has real keyboard focus; focusWidget() still gives the
  // child last asked to take it.
  EXPECT_EQ(d.focusWidget(), d.edtTekichuHanteiSpan);
  // A refused OK leaves the config as it was.
  EXPECT_EQ(config_.TekichuHanteiSpan, 70);
  d.edtTekichuHanteiSpan->setText(QStringLiteral("5"));
  EXPECT_EQ(PressOk(d), "");
  EXPECT_EQ(config_.TekichuHanteiSpan, 5);
  EXPECT_TRUE(config_.KishuHenkoJogai);  // its tab is hidden; the value passes through
}

TEST_F(AutoHandleOptionTest, ChecksInOrderWithTabAndFocus) {
  struct Case {
    void (*set)(TfrmAutoHandleOption&);
    const char* warning;
    // A pointer to member lets a row name its edit before any dialog exists. It fits only line
    // edits, so the check that focuses a check box is tested after the loop.
    QLineEdit* TfrmAutoHandleOption::*focus;
  };
  // Each mail row fills one more field than the row before, which moves the refusal to the next
  // check: with server and sender filled, the recipient is the one reported.
  const Case cases[] = {
      {[](TfrmAutoHandleOption& d) { d.edtShoriTimeNN->setText("60"); }, "処理時刻は0～59の範囲で設定してください。",
       &TfrmAutoHandleOption::edtShoriTimeNN},
      {[](TfrmAutoHandleOption& d) { d.edtShoriTimeSS->setText("60"); }, "処理時刻は0～59の範囲で設定してください。",
       &TfrmAutoHandleOption::edtShoriTimeSS},
      {[](TfrmAutoHandleOption& d) { d.edtTekichuHanteiStart->setText(""); }, "的中判定は1～59の範囲で設定してください。",
       &TfrmAutoHandleOption::edtTekichuHanteiStart},
      {[](TfrmAutoHandleOption& d) { d.edtTekichuHanteiSpan->setText("0"); }, "的中判定は1～59の範囲で設定してください。",
       &TfrmAutoHandleOption::edtTekichuHanteiSpan},
      {[](TfrmAutoHandleOption& d) { d.chkMailEnabled->setChecked(true); },
       "メール送信指定時は、メールサーバーを指定する必要があります", &TfrmAutoHandleOption::edtMailServer},
      {[](TfrmAutoHandleOption& d) { d.chkMailEnabled->setChecked(true), d.edtMailServer->setText("s"); },
       "メール送信指定時は、送信元メールアドレスを指定する必要があります", &TfrmAutoHandleOption::edtMailFrom},
      {[](TfrmAutoHandleOption& d) {
         d.chkMailEnabled->setChecked(true), d.edtMailServer->setText("s"), d.edtMailFrom->setText("f");
       },
       "メール送信指定時は、送信先メールアドレスを指定する必要があります", &TfrmAutoHandleOption::edtMailTo},
      {[](TfrmAutoHandleOption& d) { d.edtMailSmtpPort->setText("  "); }, "ポート番号を指定してください",
       &TfrmAutoHandleOption::edtMailSmtpPort},  // with mail off, too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    // A new dialog per row starts from the unchanged config, so one row's edits can't trigger
    // another row's warning.
    TfrmAutoHandleOption d;
    c.set(d);
    EXPECT_EQ(PressOk(d), c.warning);
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.focusWidget(), d.*c.focus);
    // The focused edit must lie on the current tab, otherwise the user would be warned about a
    // field out of sight.
    EXPECT_TRUE(d.pcOption->currentWidget()->isAncestorOf(d.*c.focus));
  }
  TfrmAutoHandleOption d;
  d.chkMailEnabled->setChecked(true);
  d.edtMailServer->setText("s");
  d.edtMailFrom->setText("f");
  d.edtMailTo->setText("t");
  d.chkMailAllSeisekiInfo->setChecked(true);
  // The three mail fields are filled by now, so OK gets as far as the content check, which fails
  // only with both content boxes clear.
  d.chkMailSeisekiInfoPay->setChecked(false);
  d.chkMailSeisekiInfoChakujun->setChecked(false);
  EXPECT_EQ(PressOk(d), "成績情報を送信する場合は、その内容を指定する必要があります");
  EXPECT_EQ(d.focusWidget(), d.chkMailSeisekiInfoPay);
  d.edtShoriTimeNN->setText(" 7 ");
  d.chkMailSeisekiInfoChakujun->setChecked(true);
  EXPECT_EQ(PressOk(d), "");
  EXPECT_EQ(d.edtShoriTimeNN->text(), QStringLiteral("7"));
  EXPECT_EQ(config_.ShoriTimeNN, 7);
  EXPECT_TRUE(config_.MailAllSeisekiInfo);
}

TEST_F(AutoHandleOptionTest, ModeButtonsAndStoring) {
  TfrmAutoHandleOption d;
  // The return value tells whether any setting differed from the config, which is why the repeated
  // call after a successful store gives false again.
  EXPECT_FALSE(d.StoreSettings());  // nothing changed
  d.edtMailSmtpPort->setText("587");
  d.radMailHoshiki1->click();
  EXPECT_EQ(d.edtMailSmtpPort->text(), QStringLiteral("587"));
  d.radMailHoshiki0->click();
  // Choosing mode 0 puts the port back to 25, while choosing mode 1 kept the typed 587. A custom
  // port therefore has to be entered after the mode, as is done with 465 below.
  EXPECT_EQ(d.edtMailSmtpPort->text(), QStringLiteral("25"));
  d.radMailHoshiki1->click();
  d.edtMailSmtpPort->setText("465");
  d.edtTohyoRetryCount->setText("2");
  d.edtMailAccount->setText("acc");
  d.edtMailPass->setText("pw");
  d.chkShutdown->setChecked(true);
  EXPECT_TRUE(d.StoreSettings());
  EXPECT_EQ(config_.MailHoshiki, 1);
  EXPECT_EQ(config_.MailSmtpPort, 465);
  EXPECT_EQ(config_.TohyoRetryCount, 2);
  EXPECT_EQ(config_.MailAccount, "acc");
  EXPECT_EQ(config_.MailPass, "pw");
  EXPECT_TRUE(config_.Shutdown);
  EXPECT_FALSE(d.StoreSettings());
  // キャンセル stores nothing.
  d.edtTohyoRetryCount->setText("5");
  d.btnCancel->click();
  EXPECT_EQ(config_.TohyoRetryCount, 2);
}

TEST_F(AutoHandleOptionTest, TestMailWithTheDialogsValues) {
  // The subject carries the time of sending, so the clock is held at 9:05 until the mail has gone
  // out.
  platform::Clock::SetNowForTest(platform::MakeDateTime(2026, 12, 19, 9, 5));
  TempDir out;
  TempDir certs;
  TestSmtpServer server(out.path(), {"--tls", certs.path().string(), "--auth", "acc:pw"});
  ASSERT_NE(server.Port(), 0) << server.FirstLine();
  TfrmAutoHandleOption d;
  std::vector<std::string> log;
  d.Mail().AddLog = [&](const std::string& l) { log.push_back(l); };
  // The server's own certificate is given as the CA file so that the TLS connection can be
  // verified.
  d.Mail().CaFile = (certs.path() / "cert.pem").string();
  d.edtMailServer->setText("127.0.0.1");
  d.edtMailFrom->setText("from@example.jp");
  d.edtMailTo->setText("to@example.jp");
  d.edtMailAccount->setText("acc");
  d.edtMailPass->setText("pw");
  d.radMailHoshiki1->click();
  // The trailing blank shows that the port is trimmed before it is used.
  d.edtMailSmtpPort->setText(QString::number(server.Port()) + " ");

  // The box is answered inside click(), so the answer must be queued first.
  dialogs_->QueueAnswer(MsgResult::Cancel);
  d.btnMailTest->click();
  EXPECT_TRUE(log.empty());
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "メール送信テストを行います\r\n\r\n（上記のアドレスにテストメールが送信されます）");

  dialogs_->QueueAnswer(MsgResult::Ok);
  d.btnMailTest->click();
  platform::Clock::ReleaseForTest();
  EXPECT_TRUE(d.isEnabled());
  EXPECT_TRUE(d.btnMailTest->isEnabled());
  EXPECT_EQ(log, (std::vector<std::string>{"SMTP接続", "メール送信", "SMTP切断"}));
  // Binary mode keeps the CRLF pairs that the header search and the unfolding depend on.
  std::ifstream in(out.path() / "1.eml", std::ios::binary);
  const std::string m(std::istreambuf_iterator<char>(in), {});
  ASSERT_FALSE(m.empty());
  // メール送信テスト　09時05分, folded into encoded words of at most 75 characters.
  const std::size_t start = m.find("Subject: ") + 9;
  const std::string header = m.substr(start, m.find("\r\nDate:") - start);
  std::string jis;
  // Splits the folded header at each CRLF and blank, three characters that p then skips. After the
  // last word e is the header size, so p passes the end and the loop stops.
  for (std::size_t p = 0; p < header.size();) {
    std::size_t e = header.find("\r\n ", p);
    if (e == std::string::npos) e = header.size();
    const std::string word = header.substr(p, e - p);
    EXPECT_LE(word.size(), 75u);
    ASSERT_EQ(word.rfind("=?ISO-2022-JP?B?", 0), 0u) << word;
    // The prefix is 16 characters and the closing ?= two more, hence 18. A word that fails to
    // decode adds a question mark and spoils the comparison below.
    jis += platform::Base64Decode(word.substr(16, word.size() - 18)).value_or("?");
    p = e + 3;
  }
  // These 44 bytes need 60 Base64 characters, and with the 18 of framing a single word would be 78
  // long, over the limit of 75, so this subject has to be folded.
  EXPECT_EQ(jis, "\x1b$B%a!<%kAw?.%F%9%H!!\x1b(B09\x1b$B;~\x1b(B05\x1b$BJ,\x1b(B");
  const std::string body = "このメールはソフトからのテスト送信です。\r\n正しく送信されているかをご確認下さい。\r\n";
  // Only the first 60 characters, the encoding of 45 bytes, are searched for, so the check doesn't
  // depend on where later Base64 lines break.
  EXPECT_NE(m.find(platform::Base64Encode(body).substr(0, 60)), std::string::npos);

  // Empty boxes are refused before anything is asked.
  dialogs_->ClearBoxes();
  d.edtMailTo->clear();
  d.btnMailTest->click();
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "メール送信指定時は、送信先メールアドレスを指定する必要があります");
}

}  // namespace
