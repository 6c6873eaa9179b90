#pragma once
// The upload of the day's prediction files to the partner's FTP server (`TYosoUpload`): passive
// mode, IPv4, no proxy. The account is kept in the user's key store (values FTPHOST, FTPUSER
// and FTPPASS, the password only in protected form). A file is renamed to its name + ".done"
// once it is on the server; one that could not be sent stays for the next upload.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/NetworkLimits.h"
#include "platform/UserFolders.h"

class TYosoXml;

struct YosoFtpAccount {
  std::string Host;  // host name or address, optionally ":port"
  std::string User;
  std::string Password;
};

class TYosoUpload {
 public:
  static constexpr const char* kHostName = "FTPHOST";
  static constexpr const char* kUserName = "FTPUSER";
  static constexpr const char* kPassName = "FTPPASS";
  static constexpr const char* kConnectFailure = "ＦＴＰサーバ接続で例外発生";
  static constexpr const char* kTransferFailure = "ＦＴＰアップロードで例外発生";

  // The key store of the program's settings (the user's config folder when none are loaded).
  static std::filesystem::path DefaultUserFolder();
  explicit TYosoUpload(std::filesystem::path userFolder = DefaultUserFolder());

  // The stored account (empty values when there is none or it cannot be read). A password an
  // earlier installation kept in clear is stored protected at once.
  YosoFtpAccount ReadAccount() const;
  // Throws the key store's and the protection's errors.
  void WriteAccount(const YosoFtpAccount& account) const;

  // Connects and stores folder/name on the server as "/" + name; on success the name joins
  // `xml.UploadedYosoFiles`. Each fault is reported once: a failed connection or login
  // (kConnectFailure) ends the upload of the file, a failed transfer after a good connection is
  // kTransferFailure. Answers whether the file arrived.
  bool UploadYosoFile(const std::filesystem::path& folder, const std::string& name, TYosoXml& xml);
  // Every FLW file of `xml`'s folder dated today that is not yet uploaded; each file that is on
  // the server is renamed to its name + ".done". A failed connection ends the run (the files
  // left wait for the next upload). Answers the number of files sent.
  int UploadTodayFiles(TYosoXml& xml);

  // The windows' report of a failure: an error entry (-999, the caption as the process, the
  // library's message as the content) and a box with the caption.
  static void ReportFailure(const std::string& caption, const std::string& message);
  using FailureReport = std::function<void(const std::string& caption, const std::string& message)>;
  // The upload buttons' run: UploadTodayFiles under the hourglass with the failures reported
  // (by default ReportFailure); a file error is an error entry.
  static void UploadNow(TYosoXml& xml, const FailureReport& report = ReportFailure);
  // A failure: the caption (kConnectFailure or kTransferFailure) and the library's message.
  FailureReport OnFailure = ReportFailure;
  // The account used; read from the store when the upload begins unless set.
  YosoFtpAccount Account;
  bool AccountSet = false;
  // A server that does not answer, or stops answering, ends the upload of the file within these
  // limits; TimeoutMs bounds the whole of it.
  platform::NetworkLimits Limits;
  long TimeoutMs = 120'000;

 private:
  std::filesystem::path userFolder_;
  bool connectFailed_ = false;
};
