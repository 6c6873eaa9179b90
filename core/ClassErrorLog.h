#pragma once
// The operation and error log of the program (global `ErrorLog`): one file per day,
// Log/Log<yyyymmdd>.txt under the program folder, Shift-JIS with CRLF line ends. Every item is
// appended to the file with one write as it is made (a crash of the program keeps it) and the
// file is flushed to disk at most once a second and at the end; error entries are also shown in
// an error box unless showing is switched off (automatic runs switch it off).

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/LogAppend.h"
#include "platform/ProgramFolder.h"

class TErrorLog {
 public:
  // Takes the file name from today's date; a second start on the same day continues the day's
  // file. A missing Log folder is an empty start; a file that exists but cannot be read throws
  // std::runtime_error.
  explicit TErrorLog(std::filesystem::path programFolder = platform::ProgramFolder());
  // Writes what could not be written so far.
  ~TErrorLog();
  TErrorLog(const TErrorLog&) = delete;
  TErrorLog& operator=(const TErrorLog&) = delete;

  // "<yyyy/MM/dd h:mm:ss> <text>" with the current time.
  void AddLine(const std::string& text);
  // AddLine of "[<tag>] <text>".
  void AddTaggedLine(const std::string& tag, const std::string& text);
  // The four-line entry "エラー : <code>", "処理 : ", "内容 : ", "詳細 : "; while the dialog flag
  // is on it is shown in an error box first.
  void WriteError(int code, const std::string& process, const std::string& content,
                  const std::string& detail);
  // The same entry, never shown.
  void WriteErrorQuiet(int code, const std::string& process, const std::string& content,
                       const std::string& detail);
  // WriteError of a caught exception, its text the content. The system's own words that a
  // platform::UserError keeps beside its text for the user are the entry's detail in the file
  // and are left out of the box.
  void WriteException(int code, const std::string& process, const std::exception& e);
  // 1 shows error entries in a box, 0 does not. Answers the log, for chaining.
  TErrorLog& SetShowDialog(std::uint8_t value);

  // Program folder + Log/Log<today as yyyymmdd>.txt.
  std::filesystem::path GetLogFileName() const;

 private:
  static std::string BuildErrorEntry(int code, const std::string& process,
                                     const std::string& content, const std::string& detail);

  std::filesystem::path programFolder_;
  std::filesystem::path filePath_;
  // Appends the items not yet in the file; false when they still are not.
  bool Flush();

  // Items (Shift-JIS, each with its line end) not yet in the file: normally none.
  std::string pending_;
  std::unique_ptr<platform::LogAppend> file_;
  bool showDialog_ = true;
};

extern TErrorLog* ErrorLog;
