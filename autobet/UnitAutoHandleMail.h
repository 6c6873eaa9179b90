#pragma once
// The mail of automatic betting: the run's mails by kind (`SendMail`) and the two senders, the
// plain one with an ISO-2022-JP body and the secure one with a UTF-8 body, each making up to
// three attempts. Messages are built here (text/plain, BASE64, subject as an ISO-2022-JP
// encoded word) and sent over SMTP with libcurl.
//
// Safety: the secure mode requires TLS (STARTTLS, or TLS from the first byte on port 465) and
// never falls back to plain text; certificates and host names are always verified. The plain
// mode never sends a password without TLS, except to a server on the loopback address.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/NetworkLimits.h"

class TAutoHandleConfig;

inline constexpr int kMailOk = 0;
inline constexpr int kMailFailed = -999;

// One message as it goes over the wire (CR LF line ends), and what the senders check before.
struct AutoHandleMailMessage {
  std::string from;
  std::vector<std::string> recipients;
  std::string data;
};

// Body charsets of the two modes.
enum class MailCharset { Iso2022Jp, Utf8 };

// Builds the message. `body` is already in the charset's bytes (ISO-2022-JP or UTF-8); the
// subject is UTF-8 and is written as ISO-2022-JP "B" encoded words. `fromName` non-empty gives
// the sender as a name and an address. Throws std::invalid_argument for an address or subject
// that holds a line break.
AutoHandleMailMessage BuildAutoHandleMail(std::string_view from, std::string_view fromName, std::string_view to,
                                          std::string_view subject, std::string_view body, MailCharset charset,
                                          platform::DateTime now);

// ISO-2022-JP mail text of a UTF-8 text (half-width kana widened, ～ as 〜); a character that
// has no JIS code is written as 〓.
std::string MailJisText(std::string_view utf8);

// The recipients of an address text: items separated by "," or ";", blanks trimmed.
std::vector<std::string> SplitMailAddresses(std::string_view to);

// True for "localhost", 127.0.0.0/8 and ::1.
bool IsLoopbackMailServer(std::string_view server);

class TAutoHandleMail {
 public:
  // Takes the certificates to trust from platform.ini ([Mail] CaFile).
  TAutoHandleMail();
  // FinishMails, except that what the sending logged goes only to the error log: the owner of
  // the hooks may be gone.
  ~TAutoHandleMail();
  TAutoHandleMail(const TAutoHandleMail&) = delete;
  TAutoHandleMail& operator=(const TAutoHandleMail&) = delete;

  // The run's screen log (each call one step; the window saves its log file after it).
  std::function<void(const std::string&)> AddLog;
  // Certificates to trust instead of the system's (a test server's); empty for the system's.
  std::string CaFile;
  // Time for the connection and for a whole attempt; a server silent for the shared stall limit
  // (platform/NetworkLimits.h) ends the attempt sooner.
  long ConnectTimeoutMs = platform::NetworkLimits{}.ConnectTimeoutMs;
  long TimeoutMs = 120'000;

  // Called about twenty times a second while a sender waits for the server or between two
  // attempts; answering false gives the mail up. Empty: messages are let through (the window
  // that waits keeps painting).
  std::function<bool()> WhileWaiting;
  // A failed attempt's quiet error entry (process, content); empty: the program's error log.
  std::function<void(const std::string& process, const std::string& content)> QuietError;
  // How long closing waits for the run's mails still queued.
  long CloseGraceMs = 10'000;

  // What SendMail reads of the run and the settings.
  const TAutoHandleConfig* Config = nullptr;
  platform::Date RunDay{};
  bool TestMode = false;
  bool PreCheckRun = false;

  // The run's mail of a kind (1 run end, 2 votes or error, 3 hit result, 4 results): nothing
  // when mail is off or in a pre-check run. Failures are logged and written as quiet error
  // entries; the run goes on. The mail goes out on a thread of its own, one after the other in
  // the order queued: a mail server that is slow or silent never holds the run's next vote.
  // The sender's log lines and error entries reach AddLog and the error log through
  // DeliverMailLog.
  void SendMail(int kind, std::string_view subjectPart, std::string_view body);
  // On the owner's thread: what the sending thread logged since the last call; answers whether
  // there was any.
  bool DeliverMailLog();
  // A mail is queued or being sent.
  bool MailsPending() const;
  // Waits until every queued mail is sent or given up, then DeliverMailLog.
  void WaitForMails();
  // Waits up to CloseGraceMs for the queued mails, gives up the one under way after that, ends
  // the sending thread and delivers what it logged (answers whether there was any). A later
  // SendMail starts a new thread.
  bool FinishMails();

  // The plain sender: `body` in ISO-2022-JP bytes. 0 sent, -999 when three attempts failed.
  int SendMailPlain(const std::string& server, const std::string& from, const std::string& account,
                    const std::string& password, const std::string& to, const std::string& subject,
                    const std::string& body, std::int32_t port);
  // The secure sender: `body` in UTF-8. 0 sent, -999 when three attempts failed.
  int SendMailTls(const std::string& server, const std::string& from, const std::string& account,
                  const std::string& password, const std::string& to, const std::string& subject,
                  const std::string& body, std::int32_t port);

  // The mail of an event that abandons or impairs the voting of a race: the reason is logged;
  // with mail on, a mail of `kind` whose subject part is the course name and "%.2d" + "R", and
  // whose body holds the race header (kinds 2 and 3), the caption of the reason kind (2 voting
  // abandoned; 1 and 3 an error) and "事由：" + the reason.
  void SendErrorMail(int kind, int reasonKind, std::string_view reason, std::uint8_t trackCode,
                     std::string_view courseCode, int raceNo);
  // The body of such a mail.
  static std::string MakeErrorMailBody(int kind, int reasonKind, std::string_view reason, std::uint8_t trackCode,
                                       std::string_view courseCode, int raceNo);
  // Course name, race number "%.2d" + "R", track name, the distance + "m" unless it is 0, then a
  // line break and the time of day as "(hh:nn)".
  static std::string MakeRaceHeader(std::string_view courseCode, int raceNo, std::uint8_t trackCode, int distance);

  // The subject of a kind for the run's day: "mm/dd" and the kind's text ("" for another kind),
  // "　テスト" after it in the test mode.
  std::string MailSubject(int kind, std::string_view subjectPart) const;

 private:
  struct Attempt {
    bool requireTls;
    MailCharset charset;
    bool nameTheSender;
    const char* errorProcess;
    int waitMs;
  };
  int Send(const Attempt& how, const std::string& server, const std::string& from, const std::string& account,
           const std::string& password, const std::string& to, const std::string& subject, const std::string& body,
           std::int32_t port);
  // One connection: empty on success, else what failed.
  std::string Transfer(const Attempt& how, const std::string& server, std::int32_t port, const std::string& account,
                       const std::string& password, const AutoHandleMailMessage& message) const;
  void Log(const std::string& text) const;
  void WriteFailure(const char* process, const std::string& content) const;
  // The wait between two attempts; false when WhileWaiting gave the mail up.
  bool WaitBeforeRetry(int ms) const;

  // The queue and thread of the run's mails, made at the first one.
  struct Outbox;
  std::unique_ptr<Outbox> outbox_;
  // The Date header of a queued mail: the time it was queued.
  std::optional<platform::DateTime> messageTime_;
};
