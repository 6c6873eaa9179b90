/*
 * Drives the mail sender against an SMTP server on this machine and compares what arrives with
 * what was asked for. The fixture holds the clock, points the sender at its config and collects
 * the log; Start runs a server and stores its port in the config, and message n is then found in
 * out_ as n.eml. SendMail and SendErrorMail need WaitForMails before log and files are read, while
 * SendMailPlain and SendMailTls return their result, 0 for a mail sent. The last tests check
 * subjects, JIS text and loopback names without a server.
 */
#include "autobet/UnitAutoHandleMail.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "autobet/ClassAutoHandleConfig.h"
#include "platform/Base64.h"
#include "platform/Clock.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TempDir.h"

namespace {

// A missing file gives an empty string, so the tests ask Exists before they read a message. Binary
// mode keeps the CRLFs that Header and DecodedBody search for.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A header's value in a received message (the first line of it).
std::string Header(const std::string& message, const std::string& name) {
  // The CRLF put in front lets a header on the first line match too, and keeps the name from
  // matching inside another line. It also shifts positions by two, hence the - 2: for "From: a"
  // the key has 8 bytes, p is 0 and the value starts at 6.
  const std::string key = "\r\n" + name + ": ";
  const std::size_t p = ("\r\n" + message).find(key);
  if (p == std::string::npos) return {};
  const std::size_t start = p + key.size() - 2;
  return message.substr(start, message.find("\r\n", start) - start);
}

// Needs a message whose headers end with an empty line. The line breaks that fold the base64 are
// dropped before decoding, and text that cannot be decoded gives a marker, so it is not mistaken
// for an empty body.
std::string DecodedBody(const std::string& message) {
  const std::size_t p = message.find("\r\n\r\n");
  std::string b64;
  for (char c : message.substr(p + 4)) {
    if (c != '\r' && c != '\n') b64 += c;
  }
  return platform::Base64Decode(b64).value_or("<not base64>");
}

class AutoHandleMailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Held time makes the waits between attempts exact to the millisecond and gives the error mail
    // its (09:30). TearDown has to release it, or later tests in the same process would keep this
    // time.
    platform::Clock::SetNowForTest(platform::MakeDateTime(2026, 12, 19, 9, 30));
    std::filesystem::create_directories(out_.path());
    config_.MailEnabled = true;
    config_.MailServer = "127.0.0.1";
    config_.MailFrom = "from@example.jp";
    config_.MailTo = "to1@example.jp, to2@example.jp";
    config_.MailAccount = "user";
    config_.MailPass = "secret";
    mail_.Config = &config_;
    mail_.RunDay = platform::Date{std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{19}};
    mail_.AddLog = [this](const std::string& line) { log_.push_back(line); };
  }
  void TearDown() override { platform::Clock::ReleaseForTest(); }

  // Starts a server; skips the test when the machine cannot run one.
  std::unique_ptr<TestSmtpServer> Start(std::vector<std::string> options) {
    auto server = std::make_unique<TestSmtpServer>(out_.path(), std::move(options));
    if (server->FirstLine() == "NOSMTP") ADD_FAILURE() << "python3-aiosmtpd is missing (scripts/install-deps.sh)";
    if (server->FirstLine() == "NOTLS") ADD_FAILURE() << "openssl cannot make a test certificate";
    // Without a port there is nothing to send to; the null pointer makes ASSERT_TRUE(server) end
    // the calling test before it uses the config's port.
    if (server->Port() == 0) return nullptr;
    config_.MailSmtpPort = server->Port();
    return server;
  }
  std::string Received(int n) const { return ReadFile(out_.path() / (std::to_string(n) + ".eml")); }
  bool Exists(int n) const { return std::filesystem::exists(out_.path() / (std::to_string(n) + ".eml")); }

  TempDir certs_;
  TempDir out_;
  TAutoHandleConfig config_{"/nonexistent", "/nonexistent"};
  TAutoHandleMail mail_;
  std::vector<std::string> log_;
};

TEST_F(AutoHandleMailTest, PlainModeWritesIso2022JpAndWidensKana) {
  const auto server = Start({"--auth", "user:secret"});
  ASSERT_TRUE(server);
  config_.MailHoshiki = 0;
  mail_.SendMail(1, "", "ｶﾞｲﾄﾞ～テスト\r\n");
  // The mail may still be under way when SendMail returns, so the log and the received file are
  // complete only after this wait.
  mail_.WaitForMails();
  const std::vector<std::string> steps = {"メール件名設定", "ポート番号設定", "メール送信処理開始", "昔ながらの送信方式",
                                          "SMTP接続",       "メール送信",     "SMTP切断",           "メール送信処理正常終了"};
  EXPECT_EQ(log_, steps);
  ASSERT_TRUE(Exists(1));
  const std::string m = Received(1);
  EXPECT_EQ(Header(m, "Subject"), "=?ISO-2022-JP?B?MTIvMTkbJEI8K0YwRWpJPBsoQg==?=");  // 12/19自動投票
  EXPECT_EQ(Header(m, "Content-Type"), "text/plain; charset=\"ISO-2022-JP\"");
  EXPECT_EQ(Header(m, "Content-Transfer-Encoding"), "base64");
  EXPECT_EQ(Header(m, "From"), "from@example.jp");
  EXPECT_EQ(Header(m, "To"), "to1@example.jp, to2@example.jp");
  EXPECT_EQ(Header(m, "MIME-Version"), "1.0");
  // ｶﾞｲﾄﾞ widened to ガイド, ～ written as JIS 0x2141, and the line end SendMail adds.
  EXPECT_EQ(DecodedBody(m), "\x1b$B%,%$%I!A%F%9%H\x1b(B\r\n\r\n");
  // The envelope has the two recipients one by one, without the comma and blank that the To header
  // keeps, and the login name last.
  EXPECT_EQ(ReadFile(out_.path() / "1.env"), "from@example.jp\nto1@example.jp\nto2@example.jp\nuser\n");
}

TEST_F(AutoHandleMailTest, SecureModeUsesStartTlsAndAUtf8Body) {
  const auto server = Start({"--tls", certs_.path().string(), "--auth", "user:secret"});
  ASSERT_TRUE(server);
  // The test certificate is known to no authority, so it is named as its own CA; without this the
  // secure mode refuses the server.
  mail_.CaFile = (certs_.path() / "cert.pem").string();
  config_.MailHoshiki = 1;
  mail_.TestMode = true;
  mail_.SendMail(3, "東京11R", "ｶﾞｲﾄﾞ～テスト");
  mail_.WaitForMails();
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ(log_[3], "ここ最近の送信方式");
  EXPECT_EQ(log_.back(), "メール送信処理正常終了");
  ASSERT_TRUE(Exists(1));
  const std::string m = Received(1);
  // 12/19東京11R 成績　テスト
  EXPECT_EQ(Header(m, "Subject"), "=?ISO-2022-JP?B?MTIvMTkbJEJFbDV+GyhCMTFSIBskQkAuQFMhISVGJTklSBsoQg==?=");
  EXPECT_EQ(Header(m, "Content-Type"), "text/plain; charset=\"UTF-8\"");
  EXPECT_EQ(Header(m, "From"), "\"from@example.jp\" <from@example.jp>");
  // A UTF-8 body keeps its half-width kana and ～ as they are. The widening seen in the plain mode
  // belongs to ISO-2022-JP.
  EXPECT_EQ(DecodedBody(m), "ｶﾞｲﾄﾞ～テスト\r\n");
}

TEST_F(AutoHandleMailTest, Port465SpeaksTlsFromTheFirstByte) {
  // Built directly and not through Start, because a fixed port may be taken, and Unix systems
  // often reserve ports below 1024. That is a reason to skip the test, not to fail it.
  TestSmtpServer server(out_.path(), {"--tls", certs_.path().string(), "--implicit-tls", "--port", "465", "--auth",
                                      "user:secret"});
  if (server.FirstLine() == "NOPORT") GTEST_SKIP() << "port 465 is taken or needs privileges here";
  ASSERT_EQ(server.Port(), 465) << server.FirstLine();
  mail_.CaFile = (certs_.path() / "cert.pem").string();
  // Even the plain mode, which would otherwise speak in clear to a loopback server.
  EXPECT_EQ(mail_.SendMailPlain("127.0.0.1", "from@example.jp", "user", "secret", "to@example.jp", "件名",
                                MailJisText("本文"), 465),
            0);
  EXPECT_TRUE(Exists(1));
}

TEST_F(AutoHandleMailTest, RefusedTwiceThenAccepted) {
  // The first two attempts are refused and the third goes through. A refused attempt leaves no
  // file, so the accepted mail is number 1, and a number 2 would mean it was sent twice.
  const auto server = Start({"--tls", certs_.path().string(), "--auth", "user:secret", "--refuse", "2"});
  ASSERT_TRUE(server);
  mail_.CaFile = (certs_.path() / "cert.pem").string();
  const auto before = platform::Clock::Now();
  EXPECT_EQ(mail_.SendMailTls("127.0.0.1", "from@example.jp", "user", "secret", "to1@example.jp", "件名", "本文",
                              config_.MailSmtpPort),
            0);
  int retries = 0;
  for (const std::string& l : log_) retries += l == "メール送信リトライ";
  EXPECT_EQ(retries, 2);
  EXPECT_EQ(platform::Clock::Now() - before, std::chrono::milliseconds(4000));  // two waits of 2 s
  EXPECT_TRUE(Exists(1));
  EXPECT_FALSE(Exists(2));
}

TEST_F(AutoHandleMailTest, ThreeRefusalsFailTheMail) {
  const auto server = Start({"--auth", "user:secret", "--refuse", "3"});
  ASSERT_TRUE(server);
  const auto before = platform::Clock::Now();
  // The third refusal ends the mail without a further wait, which is why three attempts cost two
  // waits and not three.
  EXPECT_EQ(mail_.SendMailPlain("127.0.0.1", "from@example.jp", "user", "secret", "to@example.jp", "s",
                                MailJisText("x"), config_.MailSmtpPort),
            kMailFailed);
  EXPECT_EQ(platform::Clock::Now() - before, std::chrono::milliseconds(6000));  // two waits of 3 s
  EXPECT_FALSE(Exists(1));
}

TEST_F(AutoHandleMailTest, NoFallBackToPlainTextAndNoUnverifiedServer) {
  {
    // The secure mode against a server without STARTTLS.
    const auto server = Start({"--auth", "user:secret"});
    ASSERT_TRUE(server);
    EXPECT_EQ(mail_.SendMailTls("127.0.0.1", "from@example.jp", "user", "secret", "to@example.jp", "s", "b",
                                config_.MailSmtpPort),
              -999);
    EXPECT_FALSE(Exists(1));
  }
  {
    // A certificate nobody vouches for.
    const auto server = Start({"--tls", certs_.path().string(), "--auth", "user:secret"});
    ASSERT_TRUE(server);
    // Server and login are those of the secure test that succeeds; only CaFile is left unset, and
    // that alone turns the result into a failure.
    EXPECT_EQ(mail_.SendMailTls("127.0.0.1", "from@example.jp", "user", "secret", "to@example.jp", "s", "b",
                                config_.MailSmtpPort),
              -999);
    EXPECT_FALSE(Exists(1));
  }
  // A header that would smuggle in another line is refused before anything is sent.
  EXPECT_EQ(mail_.SendMailPlain("127.0.0.1", "a@example.jp\r\nBcc: x@example.jp", "", "", "to@example.jp", "s",
                                "b", ClosedPort()),
            -999);
}

TEST_F(AutoHandleMailTest, ErrorMailOfARace) {
  const auto server = Start({"--auth", "user:secret"});
  ASSERT_TRUE(server);
  config_.MailHoshiki = 0;
  // Code "05" prints as 東京, race 7 as 07R with two digits, and 11 as 芝. The reason is logged
  // before the mail's own steps and appears again in the body.
  mail_.SendErrorMail(2, 2, "オッズ取得失敗", 11, "05", 7);
  mail_.WaitForMails();
  EXPECT_EQ(log_.front(), "オッズ取得失敗");
  EXPECT_EQ(log_.back(), "メール送信処理正常終了");
  ASSERT_TRUE(Exists(1));
  const std::string m = Received(1);
  // 12/19東京07R 投票
  EXPECT_EQ(Header(m, "Subject"), "=?ISO-2022-JP?B?MTIvMTkbJEJFbDV+GyhCMDdSIBskQkVqSTwbKEI=?=");
  // 東京07R芝 / (09:30) / 投票が中止されました / 事由：オッズ取得失敗
  EXPECT_EQ(DecodedBody(m),
            "\x1b$BEl5~\x1b(B07R\x1b$B<G\x1b(B\r\n(09:30)\r\n\x1b$BEjI<$,Cf;_$5$l$^$7$?\x1b(B\r\n"
            "\x1b$B;vM3!'%*%C%:<hF@<:GT\x1b(B\r\n");

  // With mail off only the log line stays.
  log_.clear();
  config_.MailEnabled = false;
  mail_.SendErrorMail(3, 1, "理由", 11, "05", 7);
  EXPECT_EQ(log_, std::vector<std::string>{"理由"});
  EXPECT_FALSE(Exists(2));
}

// A mail server that goes silent after MAIL FROM: the waiting window keeps its timers firing,
// and a wait that answers stop gives the mail up at once, with no further attempt.
TEST_F(AutoHandleMailTest, ASilentServerLetsTheWindowLiveAndCanBeGivenUp) {
  const auto server = Start({"--stall-mail"});
  ASSERT_TRUE(server);
  int ticks = 0;
  QTimer timer;
  timer.setInterval(50);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start();
  // The timer can fire only if this callback runs the event loop. After 20 ticks of 50 ms, about
  // one second, it returns false, which ends the wait.
  mail_.WhileWaiting = [&] {
    QCoreApplication::processEvents();
    return ticks < 20;
  };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(mail_.SendMailPlain("127.0.0.1", "from@example.jp", "", "", "to@example.jp", "s", MailJisText("b"),
                                config_.MailSmtpPort),
            kMailFailed);
  // Real time is measured here, since the platform clock is held. Five seconds leave room above
  // the one second that the ticks take.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_GE(ticks, 20);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "メール送信リトライ"), 0);
  EXPECT_FALSE(Exists(1));
}

TEST_F(AutoHandleMailTest, NothingIsSentWhenMailIsOffOrInThePreCheck) {
  config_.MailEnabled = false;
  mail_.SendMail(1, "", "x");
  config_.MailEnabled = true;
  // Mail is on again at this point, so PreCheckRun alone stops the second call. An empty log shows
  // that neither call reached its first step.
  mail_.PreCheckRun = true;
  mail_.SendMail(1, "", "x");
  EXPECT_TRUE(log_.empty());
}

TEST_F(AutoHandleMailTest, SubjectsOfTheKinds) {
  // Kinds 1 and 4 ignore the race name, 2 and 3 put it after the date, and an unknown kind gives
  // an empty subject.
  EXPECT_EQ(mail_.MailSubject(1, "x"), "12/19自動投票");
  EXPECT_EQ(mail_.MailSubject(2, "東京01R"), "12/19東京01R 投票");
  EXPECT_EQ(mail_.MailSubject(3, "東京01R"), "12/19東京01R 成績");
  EXPECT_EQ(mail_.MailSubject(4, "x"), "12/19成績情報");
  EXPECT_EQ(mail_.MailSubject(5, "x"), "");
  mail_.TestMode = true;
  EXPECT_EQ(mail_.MailSubject(1, ""), "12/19自動投票　テスト");
}

TEST(AutoHandleMailMessage, LongSubjectsFoldIntoEncodedWords) {
  // Gives 12/19 and 40 kanji: the 120 blanks make way for 40 characters of 3 bytes. In JIS that is
  // 5 + 3 + 80 + 3 = 91 bytes, or 124 in base64; with 18 for the frame a single word would have
  // 142 characters, well over the limit of 75.
  const std::string subject = "12/19" + std::string(40 * 3, ' ').replace(0, 120, [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "馬";
    return s;
  }());
  const AutoHandleMailMessage m = BuildAutoHandleMail("a@example.jp", "", "b@example.jp", subject, "x",
                                                      MailCharset::Utf8, platform::MakeDateTime(2026, 12, 19, 9, 30));
  const std::size_t start = m.data.find("Subject: ") + 9;
  const std::string header = m.data.substr(start, m.data.find("\r\nDate:") - start);
  std::size_t words = 0;
  for (std::size_t p = 0; p < header.size();) {
    std::size_t e = header.find("\r\n ", p);
    // The last word has no fold after it. Its end must become the header's size, because npos + 3
    // would wrap round to 2 and the loop would not end.
    if (e == std::string::npos) e = header.size();
    const std::string word = header.substr(p, e - p);
    EXPECT_LE(word.size(), 75u);
    EXPECT_EQ(word.rfind("=?ISO-2022-JP?B?", 0), 0u);
    ++words;
    p = e + 3;
  }
  EXPECT_GT(words, 1u);
}

TEST(AutoHandleMailMessage, CharactersWithoutAJisCode) {
  // 髙 is not in JIS X 0208 and becomes the mark 〓 instead of vanishing. A raw escape character
  // gets the same mark, as it could otherwise start a change of character set in the middle of the
  // text.
  EXPECT_EQ(MailJisText("髙橋ｱ"), "\x1b$B\".66%\"\x1b(B");  // 〓橋ア
  EXPECT_EQ(MailJisText("a\x1b"), "a\x1b$B\".\x1b(B");
}

TEST(AutoHandleMailMessage, LoopbackServers) {
  for (const char* s : {"127.0.0.1", "127.1.2.3", "localhost", "LOCALHOST", "::1", "[::1]"}) {
    EXPECT_TRUE(IsLoopbackMailServer(s)) << s;
  }
  for (const char* s : {"smtp.example.jp", "127.0.0.1.example.jp", "10.0.0.1", "::ffff:8.8.8.8", ""}) {
    EXPECT_FALSE(IsLoopbackMailServer(s)) << s;
  }
}

}  // namespace
