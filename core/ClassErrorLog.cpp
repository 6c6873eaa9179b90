#include "core/ClassErrorLog.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/ProcessFormats.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/DialogService.h"
#include "platform/UserError.h"

TErrorLog* ErrorLog = nullptr;

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The bytes at text[pos] that make one character, or the start of one cut short (a lead byte
// and the trail bytes behind it), so that a broken character becomes a single "?".
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  }
  std::size_t taken = 1;
  while (taken < length && pos + taken < text.size()) {
    const auto trail = static_cast<unsigned char>(text[pos + taken]);
    if (trail < 0x80 || trail > 0xBF) break;
    ++taken;
  }
  return taken;
}

// The log must take whatever a failing caller hands it (an exception text may hold a character
// code page 932 lacks, or bytes that are no UTF-8): such a character is written as "?", the way
// Windows writes it into an ANSI file, rather than losing the entry.
std::string ToLogBytes(std::string_view utf8) {
  std::string out;
  std::string part;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::size_t bad = 0;
    const std::string_view rest = utf8.substr(pos);
    if (platform::TryConvert(rest, platform::Encoding::Utf8, platform::Encoding::Cp932, part, &bad)) {
      out += part;
      break;
    }
    if (bad > 0 && platform::TryConvert(rest.substr(0, bad), platform::Encoding::Utf8,
                                        platform::Encoding::Cp932, part)) {
      out += part;
    } else {
      bad = 0;
    }
    out += '?';
    pos += bad + Utf8SequenceLength(utf8, pos + bad);
  }
  return out;
}

std::string YyyymmddOf(platform::Date date) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return buf;
}

}  // namespace

TErrorLog::TErrorLog(std::filesystem::path programFolder)
    : programFolder_(std::move(programFolder)) {
  filePath_ = GetLogFileName();
  file_ = std::make_unique<platform::LogAppend>(filePath_);
  std::error_code ec;
  if (std::filesystem::exists(filePath_, ec)) {
    std::ifstream in(filePath_, std::ios::binary | std::ios::ate);
    if (!std::filesystem::is_regular_file(filePath_, ec) || !in) {
      throw std::runtime_error("cannot read the log file " + filePath_.string());
    }
    // A day's file whose last line has no line end (a crash while an older version wrote it)
    // gets one before the first new line.
    if (in.tellg() > 0) {
      in.seekg(-1, std::ios::end);
      if (in.get() != '\n') pending_ = kLineEnd;
    }
  }
}

TErrorLog::~TErrorLog() {
  if (pending_.empty() || Flush()) return;
  // A destructor cannot throw; the log has no other place left to report to.
  std::cerr << "cannot write the log file " << filePath_.string() << '\n';
}

bool TErrorLog::Flush() {
  if (!file_->Append(pending_)) return false;
  pending_.clear();
  return true;
}

std::filesystem::path TErrorLog::GetLogFileName() const {
  return programFolder_ / "Log" / ("Log" + YyyymmddOf(platform::Clock::Today()) + ".txt");
}

void TErrorLog::AddLine(const std::string& text) {
  // Each item is in the file as it is made, so that a crash keeps everything before it. An item
  // that cannot be written yet (no Log folder so far, a full disk) waits for the next one.
  pending_ += ToLogBytes(DateTimeToStr(platform::Clock::Now()) + " " + text);
  pending_ += kLineEnd;
  Flush();
}

void TErrorLog::AddTaggedLine(const std::string& tag, const std::string& text) {
  AddLine("[" + tag + "] " + text);
}

std::string TErrorLog::BuildErrorEntry(int code, const std::string& process,
                                       const std::string& content, const std::string& detail) {
  return "エラー : " + std::to_string(code) + "\r\n処理 : " + process + "\r\n内容 : " + content +
         "\r\n詳細 : " + detail;
}

void TErrorLog::WriteError(int code, const std::string& process, const std::string& content,
                           const std::string& detail) {
  const std::string entry = BuildErrorEntry(code, process, content, detail);
  if (showDialog_) {
    // An hourglass left on by the failing operation would sit over the box.
    platform::Dialogs().EndWaitCursor();
    platform::ShowError(entry);
  }
  AddLine(entry);
}

void TErrorLog::WriteErrorQuiet(int code, const std::string& process, const std::string& content,
                                const std::string& detail) {
  AddLine(BuildErrorEntry(code, process, content, detail));
}

void TErrorLog::WriteException(int code, const std::string& process, const std::exception& e) {
  if (showDialog_) {
    platform::Dialogs().EndWaitCursor();
    platform::ShowError(BuildErrorEntry(code, process, e.what(), ""));
  }
  AddLine(BuildErrorEntry(code, process, e.what(), platform::ErrorDetailOf(e)));
}

TErrorLog& TErrorLog::SetShowDialog(std::uint8_t value) {
  showDialog_ = value != 0;
  return *this;
}
