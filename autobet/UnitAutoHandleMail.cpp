/*
 * Builds the run's notification mails and sends them over SMTP with libcurl. SendMail forms the
 * subject, converts the body and queues a job in an Outbox, whose thread takes the jobs one after
 * another. Each job goes through SendMailPlain or SendMailTls to Send, which builds the message,
 * hands it to Transfer and retries failures. The thread's log lines and errors collect under the
 * Outbox's mutex until the owner calls DeliverMailLog, WaitForMails or FinishMails on its own
 * thread. FinishMails or the destructor closes the queue, with a grace period before waiting mails
 * are given up.
 */
#include "autobet/UnitAutoHandleMail.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <array>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "autobet/ClassAutoHandleConfig.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "core/UnitInetUtility.h"
#include "platform/Base64.h"
#include "platform/CodePage.h"
#include "platform/CurlTransfer.h"
#include "platform/DialogService.h"
#include "platform/NetworkLimits.h"
#include "platform/PlatformIni.h"

namespace {

// Tries per mail in total, the first one included, so there are at most two waits between them.
constexpr int kAttempts = 3;
constexpr std::size_t kEncodedWordLimit = 75;  // the longest encoded word a header may hold

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A CR or LF inside a header value would end that header and start another, so the builder and the
// server name check both refuse it.
bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::string Trim(std::string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

// Length of the UTF-8 character that starts with `lead`.
std::size_t CharLength(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

}  // namespace

// Converts to ISO-2022-JP by retrying: each refused character is replaced and the whole text
// converted again, so a text with three such characters takes four passes.
std::string MailJisText(std::string_view utf8) {
  std::string text(utf8);
  for (;;) {
    try {
      return platform::Utf8ToMailJis(text);
    } catch (const platform::ConversionError& e) {
      // A character without a JIS code (髙, 﨑 ...) becomes 〓 rather than costing the mail.
      const std::size_t at = std::min(e.offset(), text.size() - 1);
      // The length is capped at the end of the text, so a character cut short at the end cannot
      // reach past it.
      text.replace(at, std::min(CharLength(static_cast<unsigned char>(text[at])), text.size() - at), "〓");
    }
  }
}

namespace {

// The wrapping takes 18 characters, so within the limit of 75 there is room for 56 Base64
// characters, which is 42 bytes of JIS text with its escape sequences.
std::string EncodedWord(std::string_view utf8) {
  return "=?ISO-2022-JP?B?" + platform::Base64Encode(MailJisText(utf8)) + "?=";
}

// The subject as encoded words of at most 75 characters each, split between characters and
// folded onto continuation lines.
std::string EncodeSubject(std::string_view subject) {
  if (subject.empty()) return {};
  std::vector<std::string> words;
  std::size_t start = 0;
  std::size_t end = 0;
  while (end < subject.size()) {
    const std::size_t next =
        std::min(subject.size(), end + CharLength(static_cast<unsigned char>(subject[end])));
    // The candidate word is encoded in full each time because escape sequences and Base64 padding
    // keep the length from growing evenly per character. The test `end > start` gives every word
    // at least one character, so the loop cannot push an empty word.
    if (end > start && EncodedWord(subject.substr(start, next - start)).size() > kEncodedWordLimit) {
      words.push_back(EncodedWord(subject.substr(start, end - start)));
      start = end;
    }
    end = next;
  }
  words.push_back(EncodedWord(subject.substr(start)));
  std::string out;
  // The line break and space fold the header; mail readers drop white space between neighbouring
  // encoded words, so the subject joins up again without gaps.
  for (std::size_t i = 0; i < words.size(); ++i) out += (i == 0 ? "" : "\r\n ") + words[i];
  return out;
}

// Formats the Date header from a clock value that holds local time, for example "Sat, 3 May 2025
// 14:05:09 +0900".
std::string DateHeader(platform::DateTime now) {
  using namespace std::chrono;
  const auto day = floor<days>(now);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> t{floor<seconds>(now - day)};
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, hence the two subtractions; the month then
  // serves directly as the index into kMonths.
  local.tm_year = static_cast<int>(ymd.year()) - 1900;
  local.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
  local.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
  local.tm_hour = static_cast<int>(t.hours().count());
  local.tm_min = static_cast<int>(t.minutes().count());
  local.tm_sec = static_cast<int>(t.seconds().count());
  // A negative value lets mktime decide whether summer time applies at that moment.
  local.tm_isdst = -1;
  // The clock speaks local time; the header needs the zone's offset at that moment.
  const std::time_t stamp = std::mktime(&local);
  std::tm zoned{};
  localtime_r(&stamp, &zoned);
  // Minutes east of UTC: 32400 seconds give 540, printed as +0900. The sign is printed apart and
  // the digits come from the absolute value, so -210 minutes gives -0330.
  const long offset = zoned.tm_gmtoff / 60;
  static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const unsigned weekday = std::chrono::weekday{day}.c_encoding();
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %c%02ld%02ld", kDays[weekday], local.tm_mday,
                kMonths[static_cast<std::size_t>(local.tm_mon)], local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec, offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
  return text;
}

// Cuts the Base64 text into lines of 76 characters, the longest MIME allows, each ended by CR LF.
// Empty input gives no line at all.
std::string Base64Lines(std::string_view bytes) {
  const std::string all = platform::Base64Encode(bytes);
  std::string out;
  for (std::size_t i = 0; i < all.size(); i += 76) out += all.substr(i, 76) + "\r\n";
  return out;
}

// Read position in the message during one transfer. It does not own the text, so the message must
// outlive the transfer.
struct Upload {
  const std::string* data;
  std::size_t offset = 0;
};

// libcurl's read callback: copies as much as fits in the buffer and moves the offset on. Once
// everything is handed over it returns 0, which libcurl takes as the end of the mail.
std::size_t ReadUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* up = static_cast<Upload*>(user);
  const std::size_t room = size * count;
  const std::size_t left = up->data->size() - up->offset;
  const std::size_t n = std::min(room, left);
  std::copy_n(up->data->data() + up->offset, n, buffer);
  up->offset += n;
  return n;
}

// Without an ErrorLog object the entry is dropped silently, so a mail failure cannot bring down a
// program that has none.
void WriteQuietError(const char* process, const std::string& content) {
  if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(kMailFailed, process, content, "");
}

}  // namespace

// Splits at commas and semicolons, trims each piece and drops the empty ones: "a;; b," gives "a"
// and "b". Duplicates stay.
std::vector<std::string> SplitMailAddresses(std::string_view to) {
  std::vector<std::string> out;
  std::size_t p = 0;
  // The end of the text counts as a separator, after which `p` is one past the size and the loop
  // ends; this is why the test is `<=`.
  while (p <= to.size()) {
    const std::size_t e = std::min(to.find_first_of(",;", p), to.size());
    std::string item = Trim(to.substr(p, e - p));
    if (!item.empty()) out.push_back(std::move(item));
    p = e + 1;
  }
  return out;
}

// Judges the text of the name alone, without a name lookup: "localhost" in any case, an IPv4
// address whose first number is 127, or the IPv6 loopback with or without brackets. Another name
// that happens to resolve to this machine answers false, and Transfer then demands TLS for a
// login.
bool IsLoopbackMailServer(std::string_view server) {
  std::string host = Trim(server);
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (host == "localhost") return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

// `body` must already be in the bytes of `charset`; it is not converted here, just wrapped in
// Base64. Throws std::invalid_argument for a line break in a header value, which Send counts as a
// failed attempt.
AutoHandleMailMessage BuildAutoHandleMail(std::string_view from, std::string_view fromName, std::string_view to,
                                          std::string_view subject, std::string_view body, MailCharset charset,
                                          platform::DateTime now) {
  // Checked before trimming, so even a line break at the very end of a value is refused.
  if (HasLineBreak(from) || HasLineBreak(fromName) || HasLineBreak(to) || HasLineBreak(subject)) {
    throw std::invalid_argument("a mail header holds a line break");
  }
  AutoHandleMailMessage m;
  m.from = Trim(from);
  m.recipients = SplitMailAddresses(to);
  std::string& d = m.data;
  if (fromName.empty()) {
    d += "From: " + m.from + "\r\n";
  } else {
    std::string quoted;
    for (char c : fromName) {
      // Quotes and backslashes need a backslash inside a quoted name, or the name would end early.
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    d += "From: \"" + quoted + "\" <" + m.from + ">\r\n";
  }
  std::string toHeader;
  for (const std::string& r : m.recipients) toHeader += (toHeader.empty() ? "" : ", ") + r;
  d += "To: " + toHeader + "\r\n";
  // The subject is ISO-2022-JP whatever `charset` says; each encoded word names its own character
  // set, so it may differ from the body.
  d += "Subject: " + EncodeSubject(subject) + "\r\n";
  d += "Date: " + DateHeader(now) + "\r\n";
  d += "MIME-Version: 1.0\r\n";
  d += std::string("Content-Type: text/plain; charset=\"") +
       (charset == MailCharset::Iso2022Jp ? "ISO-2022-JP" : "UTF-8") + "\"\r\n";
  // The second CR LF is the empty line that separates the headers from the body.
  d += "Content-Transfer-Encoding: base64\r\n\r\n";
  d += Base64Lines(body);
  return m;
}

// ---- Senders ------------------------------------------------------------------------------------

// The run's mails wait here for their thread. The thread sends with a sender of its own whose
// log lines and error entries are kept until the owner's thread takes them: the screen log and
// the error log belong to that thread.
struct TAutoHandleMail::Outbox {
  using Job = std::function<void(TAutoHandleMail& sender)>;

  // Guards the queue, the three flags, `lines` and `errors`. It is not recursive, and the sender's
  // three callbacks lock it, so no sender method may be called while it is held.
  std::mutex mutex;
  // Signals in both directions: new work or closing to the thread, and a finished job to
  // WaitUntilEmpty. Both sides wait on it, hence notify_all.
  std::condition_variable changed;
  std::deque<Job> jobs;
  // Covers the job already taken from the queue but still running; without it the queue would look
  // finished during the last mail.
  bool sending = false;
  // Lets the thread end once the queue has run dry; jobs already queued are still sent.
  bool closing = false;
  bool stop = false;  // under mutex; also read by the sender's wait
  std::vector<std::string> lines;
  std::vector<std::pair<std::string, std::string>> errors;
  TAutoHandleMail sender;
  std::thread thread;

  // Copies the certificate file and time limits once. Later changes to the owner's values take
  // effect with the next Outbox, after FinishMails has dropped this one.
  explicit Outbox(const TAutoHandleMail& owner) {
    sender.CaFile = owner.CaFile;
    sender.ConnectTimeoutMs = owner.ConnectTimeoutMs;
    sender.TimeoutMs = owner.TimeoutMs;
    sender.AddLog = [this](const std::string& text) {
      const std::lock_guard<std::mutex> lock(mutex);
      lines.push_back(text);
    };
    sender.QuietError = [this](const std::string& process, const std::string& content) {
      const std::lock_guard<std::mutex> lock(mutex);
      errors.emplace_back(process, content);
    };
    // Asked during transfers and retry waits; false once `stop` is set makes the sender give up
    // the mail in hand.
    sender.WhileWaiting = [this] {
      const std::lock_guard<std::mutex> lock(mutex);
      return !stop;
    };
    // Started last, because Run may use the sender and its callbacks at once.
    thread = std::thread([this] { Run(); });
  }

  void Run() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return !jobs.empty() || closing; });
        // An empty queue here means closing. With `stop` set the thread leaves even if jobs
        // remain, and those mails are not sent.
        if (jobs.empty() || stop) return;
        job = std::move(jobs.front());
        jobs.pop_front();
        // Set under the same lock as the pop, so no other thread can see an empty queue with the
        // job not yet marked as running.
        sending = true;
      }
      try {
        // Runs without the lock, so mails can be added and log lines taken during a slow transfer.
        job(sender);
      } catch (const std::exception& e) {
        // An exception leaving the thread function would terminate the program, so it becomes an
        // error entry and the next job goes on.
        sender.WriteFailure("自動投票 - メール送信", e.what());
        sender.Log("メール送信処理エラー");
      }
      {
        const std::lock_guard<std::mutex> lock(mutex);
        sending = false;
      }
      changed.notify_all();
    }
  }

  void Add(Job job) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      jobs.push_back(std::move(job));
    }
    changed.notify_all();
  }

  // Waits until the queue is empty, or `limit` has passed; answers whether it is empty.
  bool WaitUntilEmpty(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, limit, [this] { return jobs.empty() && !sending; });
  }

  // Shuts down in steps: announce closing, give the queue `grace` to drain, then set `stop` to
  // abandon what is left, and join. Call it once per Outbox, as the thread can be joined just
  // once.
  void Close(std::chrono::milliseconds grace) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      closing = true;
    }
    changed.notify_all();
    if (!WaitUntilEmpty(grace)) {
      const std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    changed.notify_all();
    thread.join();
  }

  // Moves out both collections and leaves them empty under one lock, so each entry is handed over
  // exactly once.
  std::pair<std::vector<std::string>, std::vector<std::pair<std::string, std::string>>> Take() {
    const std::lock_guard<std::mutex> lock(mutex);
    return {std::exchange(lines, {}), std::exchange(errors, {})};
  }
};

TAutoHandleMail::TAutoHandleMail() : CaFile(platform::PlatformIni::Current().MailCaFile().string()) {}

// Kept errors still reach the error log, but kept screen lines are dropped and the owner's
// callbacks are not called. Call FinishMails first to have them delivered.
TAutoHandleMail::~TAutoHandleMail() {
  if (!outbox_) return;
  outbox_->Close(std::chrono::milliseconds(CloseGraceMs));
  for (const auto& [process, content] : outbox_->Take().second) WriteQuietError(process.c_str(), content);
}

void TAutoHandleMail::Log(const std::string& text) const {
  if (AddLog) AddLog(text);
}

// A QuietError callback replaces the error log entry; the Outbox's sender relies on this to keep
// its errors for the owner's thread.
void TAutoHandleMail::WriteFailure(const char* process, const std::string& content) const {
  if (QuietError) {
    QuietError(process, content);
  } else {
    WriteQuietError(process, content);
  }
}

// False means the wait was broken off and no further attempt should follow. Without a WhileWaiting
// callback it waits through WaitWithMessages and answers true.
bool TAutoHandleMail::WaitBeforeRetry(int ms) const {
  if (!WhileWaiting) {
    WaitWithMessages(ms);
    return true;
  }
  using Steady = std::chrono::steady_clock;
  const auto until = Steady::now() + std::chrono::milliseconds(ms);
  while (Steady::now() < until) {
    if (!WhileWaiting()) return false;
    // Sleeping in short slices lets a stop request take effect during the wait instead of after
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(platform::CurlTransfer::kWaitSliceMs));
  }
  return WhileWaiting();
}

// Call on the owner's thread, since Log and WriteFailure run here. Lines come first and errors
// after, so their order relative to each other is not kept. True when there was anything to
// deliver.
bool TAutoHandleMail::DeliverMailLog() {
  if (!outbox_) return false;
  auto [lines, errors] = outbox_->Take();
  for (const std::string& line : lines) Log(line);
  for (const auto& [process, content] : errors) WriteFailure(process.c_str(), content);
  return !lines.empty() || !errors.empty();
}

bool TAutoHandleMail::MailsPending() const {
  if (!outbox_) return false;
  const std::lock_guard<std::mutex> lock(outbox_->mutex);
  return !outbox_->jobs.empty() || outbox_->sending;
}

// Delivery comes after Close, when the thread has ended and can add nothing more, and before the
// reset that destroys the kept lines. A later SendMail starts a new Outbox.
bool TAutoHandleMail::FinishMails() {
  if (!outbox_) return false;
  outbox_->Close(std::chrono::milliseconds(CloseGraceMs));
  const bool delivered = DeliverMailLog();
  outbox_.reset();
  return delivered;
}

// Has no time limit of its own: it returns when every queued mail has succeeded or failed, and
// leaves the Outbox open for more.
void TAutoHandleMail::WaitForMails() {
  if (!outbox_) return;
  while (!outbox_->WaitUntilEmpty(std::chrono::milliseconds(100))) {
  }
  DeliverMailLog();
}

// Makes one attempt. An empty result means the server took the mail; otherwise it is the reason
// for the error log.
std::string TAutoHandleMail::Transfer(const Attempt& how, const std::string& server, std::int32_t port,
                                      const std::string& account, const std::string& password,
                                      const AutoHandleMailMessage& message) const {
  if (!CurlReady()) return "libcurl could not start";
  // The name is pasted into a URL, where these characters would shift the boundary between host,
  // path and user part.
  if (server.empty() || HasLineBreak(server) || server.find_first_of("/?#@ ") != std::string::npos) {
    return "invalid mail server name";
  }
  if (port <= 0 || port > 65535) return "invalid port number";
  if (message.recipients.empty()) return "no recipient";
  const bool credentials = !account.empty() || !password.empty();
  // Port 465 speaks TLS from the first byte; elsewhere TLS comes with STARTTLS.
  const bool implicitTls = port == 465;
  bool requireTls = how.requireTls;
  // So even SendMailPlain, which asks for no TLS, gets it when an account or password is set and
  // the server is another machine.
  if (credentials && !IsLoopbackMailServer(server)) requireTls = true;  // no password in clear
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) return "libcurl could not start";
  CURL* h = curl.get();
  const std::string url = std::string(implicitTls ? "smtps://" : "smtp://") + server + ":" + std::to_string(port);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, implicitTls ? "smtps" : "smtp");
  // CURLUSESSL_ALL makes the transfer fail when the server offers no TLS, rather than carry on
  // unencrypted.
  curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(requireTls || implicitTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!CaFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, CaFile.c_str());
  if (credentials) {
    curl_easy_setopt(h, CURLOPT_USERNAME, account.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
  }
  const std::string mailFrom = "<" + message.from + ">";
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, mailFrom.c_str());
  std::unique_ptr<curl_slist, ListDeleter> rcpt;
  for (const std::string& r : message.recipients) {
    curl_slist* grown = curl_slist_append(rcpt.get(), ("<" + r + ">").c_str());
    if (grown == nullptr) return "out of memory";
    // Appending returns the head of the list, the same pointer from the second recipient on.
    // Releasing first keeps reset from freeing the list it is about to hold; on failure above, the
    // old list is still owned and freed.
    rcpt.release();
    rcpt.reset(grown);
  }
  // libcurl keeps this pointer without copying the list, so `rcpt` must live until the transfer is
  // over.
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());
  Upload upload{&message.data};
  curl_easy_setopt(h, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(h, CURLOPT_READDATA, &upload);
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  platform::NetworkLimits limits;
  limits.ConnectTimeoutMs = ConnectTimeoutMs;
  platform::ApplyNetworkLimits(h, limits);
  // Set after the shared limits so that this class's own limit on the whole transfer is the one
  // that stands.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, TimeoutMs);
  // Keeps libcurl from using signals for timeouts, which is needed because transfers run on the
  // Outbox's thread.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  // Used when no WhileWaiting callback is set: window messages are processed during the transfer,
  // and it is never broken off from here.
  const auto letMessagesThrough = [] {
    platform::ProcessMessages();
    return true;
  };
  const auto result = static_cast<CURLcode>(
      platform::PerformTransfer(h, WhileWaiting ? WhileWaiting : std::function<bool()>(letMessagesThrough)));
  if (result == CURLE_OK) return {};
  // The error buffer holds the more precise text but may stay empty, in which case the general
  // text for the code is used.
  return error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(result));
}

// Repeats the whole attempt, message included, until one succeeds. Every failure gets its own
// error entry and is retried whatever its cause, even an invalid port.
int TAutoHandleMail::Send(const Attempt& how, const std::string& server, const std::string& from,
                          const std::string& account, const std::string& password, const std::string& to,
                          const std::string& subject, const std::string& body, std::int32_t port) {
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    std::string failure;
    try {
      // A queued mail carries the time it was queued, so its Date header is the same on every
      // retry; without that time each attempt takes the current one.
      const AutoHandleMailMessage message = BuildAutoHandleMail(from, how.nameTheSender ? from : std::string(), to,
                                                                subject, body, how.charset,
                                                                messageTime_.value_or(platform::Clock::Now()));
      Log("SMTP接続");
      Log("メール送信");
      failure = Transfer(how, server, port, account, password, message);
      Log("SMTP切断");
    } catch (const std::exception& e) {
      failure = e.what();
    }
    if (failure.empty()) return kMailOk;
    WriteFailure(how.errorProcess, failure);
    // No wait follows the last attempt, and a wait that was broken off ends the tries early.
    if (attempt == kAttempts || !WaitBeforeRetry(how.waitMs)) break;
    Log("メール送信リトライ");
  }
  return kMailFailed;
}

// `body` must already be ISO-2022-JP bytes, as SendMail prepares it. Waits 3 seconds between
// attempts, so three failures cost 6 seconds besides the transfers.
int TAutoHandleMail::SendMailPlain(const std::string& server, const std::string& from, const std::string& account,
                                   const std::string& password, const std::string& to, const std::string& subject,
                                   const std::string& body, std::int32_t port) {
  return Send({false, MailCharset::Iso2022Jp, false, "自動投票 - メール送信サブ", 3000}, server, from, account,
              password, to, subject, body, port);
}

// Takes a UTF-8 body, demands TLS and shows the sender's address as display name too. Waits 2
// seconds between attempts.
int TAutoHandleMail::SendMailTls(const std::string& server, const std::string& from, const std::string& account,
                                 const std::string& password, const std::string& to, const std::string& subject,
                                 const std::string& body, std::int32_t port) {
  return Send({true, MailCharset::Utf8, true, "自動投票 - メールＳＳＬ送信", 2000}, server, from, account, password,
              to, subject, body, port);
}

// ---- The run's mails ----------------------------------------------------------------------------

std::string TAutoHandleMail::MailSubject(int kind, std::string_view subjectPart) const {
  char day[8];
  std::snprintf(day, sizeof day, "%02u/%02u", static_cast<unsigned>(RunDay.month()),
                static_cast<unsigned>(RunDay.day()));
  std::string subject;
  switch (kind) {
    case 1:
      subject = std::string(day) + "自動投票";
      break;
    case 2:
      // With a run day of 3 May and the part "東京11R" this gives "05/03東京11R 投票".
      subject = std::string(day) + std::string(subjectPart) + " " + "投票";
      break;
    case 3:
      subject = std::string(day) + std::string(subjectPart) + " " + "成績";
      break;
    case 4:
      subject = std::string(day) + "成績情報";
      break;
    default:
      // An unknown kind gives an empty subject, without the test mark.
      return {};
  }
  if (TestMode) subject += "　テスト";
  return subject;
}

// Queues the mail and returns before it is sent; the outcome shows up in the log once the kept
// lines are delivered. Does nothing when mail is off or during a pre-check run, and exceptions
// while preparing are logged, not passed on.
void TAutoHandleMail::SendMail(int kind, std::string_view subjectPart, std::string_view body) {
  if (Config == nullptr || !Config->MailEnabled || PreCheckRun) return;
  try {
    Log("メール件名設定");
    const std::string subject = MailSubject(kind, subjectPart);
    Log("ポート番号設定");
    const std::int32_t port = Config->MailSmtpPort;
    const std::string text = std::string(body) + "\r\n";
    Log("メール送信処理開始");
    const bool plain = Config->MailHoshiki == 0;
    Log(plain ? "昔ながらの送信方式" : "ここ最近の送信方式");
    // What the thread needs is copied now: the settings may change while the mail waits.
    const std::string server = Config->MailServer, from = Config->MailFrom, account = Config->MailAccount,
                      password = Config->MailPass, to = Config->MailTo;
    // The plain way names ISO-2022-JP in its header, so the body is converted here to match; the
    // other way sends the UTF-8 text as it is.
    const std::string bodyBytes = plain ? MailJisText(text) : text;
    const platform::DateTime queued = platform::Clock::Now();
    // The thread starts with the first mail, so a run without mails has none.
    if (!outbox_) outbox_ = std::make_unique<Outbox>(*this);
    // Captures copies and works through `sender`, never the owner, because it runs on the other
    // thread.
    outbox_->Add([=](TAutoHandleMail& sender) {
      sender.messageTime_ = queued;
      const int result = plain ? sender.SendMailPlain(server, from, account, password, to, subject, bodyBytes, port)
                               : sender.SendMailTls(server, from, account, password, to, subject, bodyBytes, port);
      sender.Log(result == kMailOk ? "メール送信処理正常終了" : "メール送信処理エラー");
    });
  } catch (const std::exception& e) {
    WriteQuietError("自動投票 - メール送信", e.what());
    Log("メール送信処理エラー");
  }
}

// Race 5 over 1600 metres at 14:05 gives the course name, "05R", the track name and "1600m", then
// "(14:05)" on a line of its own. A distance of 0 is left out.
std::string TAutoHandleMail::MakeRaceHeader(std::string_view courseCode, int raceNo, std::uint8_t trackCode,
                                            int distance) {
  const auto now = platform::Clock::Now();
  const std::chrono::hh_mm_ss time(now - std::chrono::floor<std::chrono::days>(now));
  char text[48];
  std::snprintf(text, sizeof text, "%02dR", raceNo);
  std::string header = CourseCodeToName(courseCode) + text + TrackCodeToName(trackCode);
  if (distance != 0) header += std::to_string(distance) + "m";
  std::snprintf(text, sizeof text, "\r\n(%02d:%02d)", static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()));
  return header + text;
}

// Kinds 2 and 3 concern a single race and start with its header. A `reasonKind` outside 1 to 3
// leaves the sentence line empty, and the reason still follows.
std::string TAutoHandleMail::MakeErrorMailBody(int kind, int reasonKind, std::string_view reason,
                                               std::uint8_t trackCode, std::string_view courseCode, int raceNo) {
  std::string body;
  if (kind == 2 || kind == 3) body = MakeRaceHeader(courseCode, raceNo, trackCode, 0) + "\r\n";
  body += reasonKind == 2 ? "投票が中止されました" : reasonKind == 1 || reasonKind == 3 ? "エラーが発生しました" : "";
  body += "\r\n";
  body += "事由：" + std::string(reason);
  return body;
}

void TAutoHandleMail::SendErrorMail(int kind, int reasonKind, std::string_view reason, std::uint8_t trackCode,
                                    std::string_view courseCode, int raceNo) {
  // Logged before the settings are checked, so the reason reaches the screen even when mail is
  // switched off.
  Log(std::string(reason));
  if (Config == nullptr || !Config->MailEnabled) return;
  // Subject part and body are built before SendMail's own try block begins, so their exceptions
  // need catching here.
  try {
    char race[16];
    std::snprintf(race, sizeof race, "%02dR", raceNo);
    SendMail(kind, CourseCodeToName(courseCode) + race,
             MakeErrorMailBody(kind, reasonKind, reason, trackCode, courseCode, raceNo));
  } catch (const std::exception& e) {
    WriteQuietError("自動投票 - メール送信", e.what());
  }
}
