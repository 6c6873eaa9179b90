#include "autobet/ClassYosoUpload.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "autobet/ClassYosoXml.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/UnitInetUtility.h"
#include "platform/CurlTransfer.h"
#include "platform/DataProtection.h"
#include "platform/DialogService.h"
#include "platform/NetworkLimits.h"
#include "platform/UserKeyStore.h"

namespace fs = std::filesystem;

namespace {

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::size_t ReadFile(char* buffer, std::size_t size, std::size_t count, void* user) {
  return std::fread(buffer, 1, size * count, static_cast<std::FILE*>(user));
}

// A host as the settings give it may carry a port; anything that could change what the URL
// means (a path, a query, credentials, blanks, line breaks) is refused.
bool PlainHost(const std::string& host) {
  return !host.empty() && host.find_first_of("/?#@ \t\r\n\\") == std::string::npos;
}

std::string Message(CURLcode code, const char* buffer) {
  return buffer[0] != '\0' ? std::string(buffer) : std::string(curl_easy_strerror(code));
}

// The options every request of an upload shares.
void Prepare(CURL* h, const YosoFtpAccount& account, const platform::NetworkLimits& limits, long timeoutMs,
             char* error) {
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(h, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 0L);
  curl_easy_setopt(h, CURLOPT_USERNAME, account.User.c_str());
  curl_easy_setopt(h, CURLOPT_PASSWORD, account.Password.c_str());
  platform::ApplyNetworkLimits(h, limits);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
}

}  // namespace

void TYosoUpload::ReportFailure(const std::string& caption, const std::string& message) {
  // No hourglass over the box.
  platform::Dialogs().EndWaitCursor();
  if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, caption, message, "");
  platform::ShowError(caption);
}

void TYosoUpload::UploadNow(TYosoXml& xml, const FailureReport& report) {
  TYosoUpload upload;
  upload.OnFailure = report;
  try {
    platform::WaitCursor wait;
    upload.UploadTodayFiles(xml);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, kTransferFailure, e.what(), "");
  }
}

fs::path TYosoUpload::DefaultUserFolder() {
  return Config != nullptr ? Config->UserFolder() : platform::UserConfigFolder();
}

TYosoUpload::TYosoUpload(fs::path userFolder) : userFolder_(std::move(userFolder)) {}

YosoFtpAccount TYosoUpload::ReadAccount() const {
  YosoFtpAccount account;
  try {
    platform::UserKeyStore store(userFolder_);
    if (!store.OpenKey(false)) return account;
    const auto pass = platform::DataProtection(userFolder_).ReadSecret(store, kPassName);
    if (!pass) return account;  // protected for another user, or damaged
    account.Host = store.ReadString(kHostName);
    account.User = store.ReadString(kUserName);
    account.Password = *pass;
  } catch (const std::exception&) {
    account = {};
  }
  return account;
}

void TYosoUpload::WriteAccount(const YosoFtpAccount& account) const {
  platform::DataProtection protection(userFolder_);
  const std::string storedPassword = protection.Protect(account.Password);
  platform::UserKeyStore store(userFolder_);
  store.OpenKey(true);
  store.WriteString(kHostName, account.Host);
  store.WriteString(kUserName, account.User);
  store.WriteString(kPassName, storedPassword);
  store.CloseKey();
}

bool TYosoUpload::UploadYosoFile(const fs::path& folder, const std::string& name, TYosoXml& xml) {
  const auto fail = [this](const char* caption, const std::string& message) {
    if (OnFailure) OnFailure(caption, message);
  };
  if (!AccountSet) {
    Account = ReadAccount();
    AccountSet = true;
  }
  std::unique_ptr<CURL, EasyDeleter> curl(CurlReady() ? curl_easy_init() : nullptr);
  if (!curl) {
    connectFailed_ = true;
    fail(kConnectFailure, "libcurl could not start");
    return false;
  }
  CURL* h = curl.get();
  char error[CURL_ERROR_SIZE] = {};
  Prepare(h, Account, Limits, TimeoutMs, error);
  const bool hostOk = PlainHost(Account.Host);
  const std::string root = "ftp://" + Account.Host + "/";

  // Connect and log in first; the handle keeps the connection for the transfer. One fault is
  // one report: without a connection the transfer is not tried, so it cannot fail a second time.
  if (!hostOk) {
    connectFailed_ = true;
    fail(kConnectFailure, "FTPサーバが設定されていません");
    return false;
  }
  curl_easy_setopt(h, CURLOPT_URL, root.c_str());
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  // The window keeps painting while the server answers; both steps share one connection.
  platform::CurlTransfer transfer;
  const auto letMessagesThrough = [] {
    platform::ProcessMessages();
    return true;
  };
  const auto connected = static_cast<CURLcode>(transfer.Perform(h, letMessagesThrough));
  if (connected != CURLE_OK) {
    connectFailed_ = true;
    fail(kConnectFailure, Message(connected, error));
    return false;
  }

  error[0] = '\0';
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen((folder / name).c_str(), "rb"));
  if (!file) {
    fail(kTransferFailure, (folder / name).string() + ": " + std::generic_category().message(errno));
    return false;
  }
  std::error_code ec;
  const auto size = fs::file_size(folder / name, ec);
  // "%2F" makes the path absolute on the server: the file goes to "/" + name.
  const std::string url = root + "%2F" + name;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, ReadFile);
  curl_easy_setopt(h, CURLOPT_READDATA, file.get());
  if (!ec) curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  const auto stored = static_cast<CURLcode>(transfer.Perform(h, letMessagesThrough));
  if (stored != CURLE_OK) {
    fail(kTransferFailure, Message(stored, error));
    return false;
  }
  xml.UploadedYosoFiles.push_back(name);
  return true;
}

int TYosoUpload::UploadTodayFiles(TYosoXml& xml) {
  const fs::path folder = xml.Folder();
  const platform::Date today = platform::Clock::Today();
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    if (!e.is_regular_file(ec)) continue;
    const std::string name = e.path().filename().string();
    platform::Date day{};
    if (!name.ends_with(".xml")) continue;
    if (!YosoFileDate(name, day) || day != today) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  int sent = 0;
  connectFailed_ = false;
  for (const std::string& name : names) {
    bool onServer = xml.IsYosoFileUploaded(name);
    if (!onServer && UploadYosoFile(folder, name, xml)) {
      onServer = true;
      ++sent;
    }
    // A server that cannot be reached for one file cannot for the next: one report, and the
    // files left are sent by the next upload.
    if (connectFailed_) break;
    // Only a file that reached the server is marked done; the others are sent again next time.
    if (onServer) fs::rename(folder / name, folder / (name + ".done"), ec);
  }
  return sent;
}
