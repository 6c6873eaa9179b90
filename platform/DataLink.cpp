#include "platform/DataLink.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/DataLinkLive.h"
#include "platform/IniFile.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCallCount = 8;
constexpr std::array<const char*, kCallCount> kCallNames = {"Init",   "Open",  "Status", "Read",
                                                           "Skip",   "Cancel", "Close", "RTOpen"};

// The stored data kinds the links serve.
constexpr std::array<std::string_view, 17> kStoredSpecs = {"TOKU", "RACE", "DIFN", "BLDN", "MING", "SLOP",
                                                           "WOOD", "YSCH", "HOSN", "HOYU", "COMM", "SNPN",
                                                           "DIFF", "BLOD", "SNAP", "TCVN", "RCVN"};
// Only these have "this week" data (option 2).
constexpr std::array<std::string_view, 4> kThisWeekSpecs = {"RACE", "TOKU", "TCVN", "RCVN"};

constexpr std::size_t kSidMaxBytes = 64;
constexpr std::size_t kStampLength = 14;

bool Contains(auto const& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// "yyyymmdd" naming a real calendar day.
bool ValidDate(std::string_view s) {
  if (s.size() != 8 || !AllDigits(s)) return false;
  const std::chrono::year_month_day day{std::chrono::year{Number(s.substr(0, 4))},
                                        std::chrono::month{static_cast<unsigned>(Number(s.substr(4, 2)))},
                                        std::chrono::day{static_cast<unsigned>(Number(s.substr(6, 2)))}};
  return day.ok();
}

// "yyyymmddhhnnss" naming a real moment.
bool ValidDateTime(std::string_view s) {
  if (s.size() != kStampLength || !AllDigits(s) || !ValidDate(s.substr(0, 8))) return false;
  return Number(s.substr(8, 2)) < 24 && Number(s.substr(10, 2)) < 60 && Number(s.substr(12, 2)) < 60;
}

// A stored file is "<yyyymmddhhnnss>_<name>.txt"; anything else in the folder is not data.
bool IsStoredFileName(std::string_view name) {
  constexpr std::string_view ext = ".txt";
  return name.size() > kStampLength + 1 + ext.size() && AllDigits(name.substr(0, kStampLength)) &&
         name[kStampLength] == '_' && name.substr(name.size() - ext.size()) == ext;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool ParseInt(std::string_view s, int& value) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// "<step>,<code>" with a step from 1 and an integer code or "throw"; anything else is no fault.
bool ParseFault(std::string_view text, int& step, int& code, bool& raise) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || !ParseInt(text.substr(0, comma), step) || step < 1) return false;
  const std::string_view what = Trim(text.substr(comma + 1));
  raise = EqualsNoCase(what, "throw");
  code = 0;
  return raise || ParseInt(what, code);
}

int SidResult(const std::string& sid) {
  if (sid.empty()) return kLinkNoSid;
  if (sid.size() > kSidMaxBytes) return kLinkSidTooLong;
  if (sid.front() == ' ') return kLinkBadSid;
  for (unsigned char c : sid) {
    if (c < 0x20 || c > 0x7E) return kLinkBadSid;
  }
  return kLinkOk;
}

std::string DefaultVersion(DataLinkFlavour flavour) { return flavour == DataLinkFlavour::Central ? "0490" : "0330"; }

std::int64_t Thousands(std::uint64_t bytes) { return static_cast<std::int64_t>((bytes + 999) / 1000); }

}  // namespace

bool IsLinkDateTime(std::string_view text) { return ValidDateTime(text); }

DataLink::DataLink(DataLinkFlavour flavour, std::filesystem::path root)
    : flavour_(flavour), root_(std::move(root)), faults_(kCallCount), steps_(kCallCount, 0) {
  // The version and the save path are asked for before the first Init; an unreadable link.ini
  // leaves the defaults until Init reports it.
  // Without a folder there is no version and no save path: nothing may be deleted "in the
  // cache" of a link that is not there.
  if (!Installed()) return;
  Settings settings;
  if (!LoadLinkIni(settings)) {
    settings = Settings{};
    settings.version = DefaultVersion(flavour_);
  }
  Apply(std::move(settings));
}

bool DataLink::IsInstalled(const std::filesystem::path& root) {
  std::error_code ec;
  return !root.empty() && fs::is_directory(root, ec);
}

bool DataLink::Installed() const { return IsInstalled(root_); }

bool DataLink::LoadLinkIni(Settings& settings) const {
  IniFile ini(root_ / "link.ini");
  if (!ini.Load()) return false;
  const std::string fallback = DefaultVersion(flavour_);
  settings.version = ini.ReadString("Link", "Version", fallback);
  // The windows compare the version as text and cut it into "a.b.c": keep it four digits.
  if (settings.version.size() != 4 || !AllDigits(settings.version)) settings.version = fallback;
  const std::string save = ini.ReadString("Link", "SavePath", "");
  settings.savePath = save.empty() ? fs::path("save") : fs::path(save);
  settings.statusStep = std::max(0, ini.ReadInteger("Link", "StatusStep", 0));
  settings.faults.assign(kCallCount, FaultEntry{});
  for (std::size_t i = 0; i < kCallCount; ++i) {
    FaultEntry& f = settings.faults[i];
    if (!ParseFault(ini.ReadString("Fault", kCallNames[i], ""), f.step, f.code, f.raise)) f = FaultEntry{};
  }
  return true;
}

void DataLink::Apply(Settings settings) {
  version_ = std::move(settings.version);
  // A relative save path lies in the link folder.
  fs::path save = settings.savePath.empty() ? fs::path("save") : settings.savePath;
  if (save.is_relative()) save = root_ / save;
  std::error_code ec;
  fs::path absolute = fs::absolute(save, ec);
  savePath_ = (ec ? save : absolute).lexically_normal();
  statusStep_ = settings.statusStep;
  faults_ = std::move(settings.faults);
  faults_.resize(kCallCount);
}

bool DataLink::FaultAt(const std::vector<FaultEntry>& faults, Call call, int step, int& code) {
  const FaultEntry& f = faults[static_cast<std::size_t>(call)];
  if (f.step == 0 || f.step != step) return false;
  if (f.raise) {
    throw DataLinkError(std::string("data link failure in ") + kCallNames[static_cast<std::size_t>(call)] +
                        " (call " + std::to_string(step) + ")");
  }
  code = f.code;
  return true;
}

bool DataLink::Fault(Call call, int& code) {
  const int step = ++steps_[static_cast<std::size_t>(call)];
  return FaultAt(faults_, call, step, code);
}

std::string DataLink::Version() const { return Installed() ? version_ : std::string(); }

std::filesystem::path DataLink::SavePath() const { return savePath_; }

int DataLink::Init(const std::string& sid) {
  const int step = ++steps_[static_cast<std::size_t>(Call::Init)];
  // The fault of this very call comes from the link.ini being read now, so a test can write
  // the file and then call Init; a faulted Init changes nothing.
  Settings settings;
  const bool readable = Installed() && LoadLinkIni(settings);
  if (readable) {
    int code = 0;
    if (FaultAt(settings.faults, Call::Init, step, code)) return code;
  }
  if (readable) Apply(std::move(settings));
  // Every other kind of call counts its steps again from here.
  for (std::size_t i = 0; i < kCallCount; ++i) {
    if (i != static_cast<std::size_t>(Call::Init)) steps_[i] = 0;
  }
  int result = SidResult(sid);
  // No folder, or a link.ini that is not an ini file: the link's own settings are unusable.
  if (result == kLinkOk && !readable) result = kLinkBadRegistry;
  initialised_ = result == kLinkOk;
  return result;
}

void DataLink::ResetOpen() {
  buffer_.reset();
  capacity_ = 0;
  open_ = false;
  rtOpen_ = false;
  cancelled_ = false;
  files_.clear();
  toDownload_.clear();
  downloaded_ = 0;
  current_ = 0;
  CloseCurrentFile();
}

void DataLink::CloseCurrentFile() {
  size_ = 0;
  offset_ = 0;
  fileLoaded_ = false;
  atEnd_ = false;
  if (in_.is_open()) in_.close();
  in_.clear();
  live_.str(std::string());
  live_.clear();
  source_ = &in_;
}

bool DataLink::FillBuffer() {
  // What was handed out already goes, so the buffer never holds more than a piece and a line.
  const std::size_t have = size_ - offset_;
  if (have + kReadPiece > capacity_) {
    // Made once per open data kind, for a piece and the longest line a read hands over (a
    // longer one is dropped as it comes, so no more than that is ever kept).
    const std::size_t capacity = kReadPiece + std::max(have, static_cast<std::size_t>(kLinkReadBufferSize));
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
    if (have > 0) std::memcpy(bigger.get(), buffer_.get() + offset_, have);
    buffer_ = std::move(bigger);
    capacity_ = capacity;
  } else if (have > 0 && offset_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + offset_, have);
  }
  offset_ = 0;
  size_ = have;
  source_->read(buffer_.get() + have, static_cast<std::streamsize>(kReadPiece));
  size_ += static_cast<std::size_t>(source_->gcount());
  if (source_->bad()) return false;
  if (source_->eof()) atEnd_ = true;
  return true;
}

namespace {

// Gives `source` the further name `target`, replacing what is there; the name appears whole or
// not at all. False when the file system does not allow it (nothing changed then).
bool LinkFileAtomically(const fs::path& source, const fs::path& target) {
  const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".link");
  unlink(temporary.c_str());  // a leftover of an interrupted run
  if (link(source.c_str(), temporary.c_str()) != 0) return false;
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::filesystem::path DataLink::CachePath(const File& file) const {
  return savePath_ / "cache" / file.dataSpec / file.name;
}

bool DataLink::Downloaded(const File& file) const {
  std::error_code ec;
  const fs::path cached = CachePath(file);
  if (!fs::is_regular_file(cached, ec)) return false;
  const auto size = fs::file_size(cached, ec);
  return !ec && size == file.size;
}

bool DataLink::Download(const File& file) {
  const fs::path target = CachePath(file);
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return false;
  // A stored file never changes: a second name for it is a whole "download" at once, with no
  // bytes to copy or flush. Another file system, or one without links, gets a copy, through a
  // temporary file, so that a broken copy never counts as downloaded.
  return LinkFileAtomically(file.source, target) || CopyFileAtomically(file.source, target);
}

int DataLink::Open(const std::string& dataSpec, const std::string& fromTime, int option, int& readCount,
                   int& downloadCount, std::string& lastFileTimestamp) {
  readCount = 0;
  downloadCount = 0;
  lastFileTimestamp.clear();
  int code = 0;
  if (Fault(Call::Open, code)) return code;
  if (!initialised_) return kLinkNotInitialised;
  if (open_ || rtOpen_) return kLinkNotClosed;

  if (dataSpec.empty() || dataSpec.size() % 4 != 0) return kLinkBadDataSpec;
  std::vector<std::string> dataKinds;
  for (std::size_t i = 0; i < dataSpec.size(); i += 4) {
    std::string dataKind = dataSpec.substr(i, 4);
    if (!Contains(kStoredSpecs, dataKind)) return kLinkBadDataSpec;
    // A data kind named twice is still read once.
    if (!Contains(dataKinds, dataKind)) dataKinds.push_back(std::move(dataKind));
  }
  if (fromTime.size() < kStampLength || !ValidDateTime(std::string_view(fromTime).substr(0, kStampLength))) {
    return kLinkBadFromTime;
  }
  const std::string from = fromTime.substr(0, kStampLength);
  std::string to;
  if (fromTime.size() > kStampLength) {
    if (fromTime[kStampLength] != '-') return kLinkBadFromTime;
    to = fromTime.substr(kStampLength + 1);
    if (!ValidDateTime(to)) return kLinkBadToTime;
  }
  if (option < 1 || option > 4) return kLinkBadOption;
  if (option == 2) {
    for (const std::string& dataKind : dataKinds) {
      if (!Contains(kThisWeekSpecs, dataKind)) return kLinkBadSpecOption;
    }
  }

  // Normal and this-week reads continue after the last file read; the set-up options start at
  // the from-time itself.
  const bool inclusive = option >= 3;
  std::vector<File> files;
  for (const std::string& dataKind : dataKinds) {
    const fs::path folder = root_ / "stored" / dataKind;
    std::error_code ec;
    if (!fs::exists(folder, ec)) continue;
    fs::directory_iterator it(folder, ec);
    // A folder that is there but cannot be listed is a failure, not "nothing new".
    if (ec) return kLinkFileNotFound;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) return kLinkFileNotFound;
      std::error_code fileEc;
      if (!it->is_regular_file(fileEc)) continue;
      const std::string name = it->path().filename().string();
      if (!IsStoredFileName(name)) continue;
      const std::string stamp = name.substr(0, kStampLength);
      if (inclusive ? stamp < from : stamp <= from) continue;
      if (!to.empty() && stamp > to) continue;
      const auto size = it->file_size(fileEc);
      if (fileEc) return kLinkFileNotFound;
      files.push_back(File{stamp, dataKind, name, it->path(), size, false, false, {}});
    }
    if (ec) return kLinkFileNotFound;
  }
  if (files.empty()) {
    totalReadFileSize_ = 0;
    currentReadFileSize_ = 0;
    return kLinkNoData;
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) {
    return std::tie(a.stamp, a.dataSpec, a.name) < std::tie(b.stamp, b.dataSpec, b.name);
  });

  ResetOpen();
  files_ = std::move(files);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    files_[i].cached = Downloaded(files_[i]);
    if (!files_[i].cached) toDownload_.push_back(i);
    total += files_[i].size;
  }
  open_ = true;
  totalReadFileSize_ = Thousands(total);
  currentReadFileSize_ = 0;
  readCount = static_cast<int>(files_.size());
  downloadCount = static_cast<int>(toDownload_.size());
  lastFileTimestamp = files_.back().stamp;
  return kLinkOk;
}

int DataLink::Status() {
  int code = 0;
  if (Fault(Call::Status, code)) return code;
  if (!open_) return kLinkNotOpened;
  if (!cancelled_) {
    std::size_t todo = toDownload_.size() - downloaded_;
    if (statusStep_ > 0) todo = std::min(todo, static_cast<std::size_t>(statusStep_));
    for (std::size_t i = 0; i < todo; ++i) {
      File& file = files_[toDownload_[downloaded_]];
      // The failed file stays first in line: the next status call tries it again.
      if (!Download(file)) return kLinkDownloadFailed;
      file.cached = true;
      ++downloaded_;
    }
  }
  return static_cast<int>(downloaded_);
}

int DataLink::OpenFile(std::size_t index) {
  CloseCurrentFile();
  const File& file = files_[index];
  const fs::path path = file.live ? file.source : CachePath(file);
  std::error_code ec;
  std::uintmax_t size = 0;
  if (file.live) {
    live_.str(file.content);
    live_.clear();
    source_ = &live_;
    size = file.content.size();
  } else {
    // Read in pieces: a file of any size (the horse master of many years) takes the same memory.
    in_.open(path, std::ios::binary);
    if (!in_.is_open()) return kLinkFileNotFound;
    size = fs::file_size(path, ec);
  }
  if (!FillBuffer()) {
    CloseCurrentFile();
    return kLinkFileNotFound;
  }
  fileLoaded_ = true;
  currentReadFileSize_ = ec ? 0 : static_cast<std::int64_t>(size);
  return kLinkOk;
}

int DataLink::Read(std::string& record, std::string& fileName) {
  record.clear();
  // Whatever the answer, it is about the file in hand: a caller reporting an error names it.
  const bool inFile = (open_ || rtOpen_) && current_ < files_.size();
  fileName = inFile ? files_[current_].name : std::string();
  int code = 0;
  if (Fault(Call::Read, code)) return code;
  if (!open_ && !rtOpen_) return kLinkNotOpened;
  if (current_ >= files_.size()) return kLinkOk;

  const File& file = files_[current_];
  if (!fileLoaded_) {
    if (!file.cached) return kLinkDownloading;
    const int opened = OpenFile(current_);
    if (opened != kLinkOk) return opened;
    if (size_ == 0 && atEnd_) {
      CloseCurrentFile();
      ++current_;
      return kLinkEmptyFile;
    }
  }
  // A line is taken whole; one longer than the caller's buffer is passed over, its bytes
  // dropped as they come, and never handed over, not even in part.
  bool tooLong = false;
  std::size_t crlf = Buffered().find("\r\n", offset_);
  while (crlf == std::string::npos && !atEnd_) {
    if (size_ - offset_ > kLinkReadBufferSize) {
      tooLong = true;
      offset_ = size_ - 1;  // a CR at the end may begin the line's CR LF
    }
    if (!FillBuffer()) {
      CloseCurrentFile();
      ++current_;
      return kLinkFileNotFound;
    }
    crlf = Buffered().find("\r\n", offset_);
  }
  if (offset_ < size_) {
    const std::size_t end = crlf == std::string::npos ? size_ : crlf + 2;
    const std::size_t start = offset_;
    offset_ = end;
    if (tooLong || end - start > kLinkReadBufferSize) return kLinkBadFileContent;
    record.assign(buffer_.get() + start, end - start);
    return static_cast<int>(record.size());
  }
  CloseCurrentFile();
  ++current_;
  return kLinkNoData;
}

int DataLink::Skip() {
  int code = 0;
  if (Fault(Call::Skip, code)) return code;
  if (!open_ && !rtOpen_) return kLinkNotOpened;
  // Between files there is nothing to leave: the next Read starts the next file anyway.
  if (fileLoaded_) {
    CloseCurrentFile();
    ++current_;
  }
  return kLinkOk;
}

int DataLink::Cancel() {
  int code = 0;
  if (Fault(Call::Cancel, code)) return code;
  if (!open_ && !rtOpen_) return kLinkNotOpened;
  cancelled_ = true;
  return kLinkOk;
}

int DataLink::Close() {
  int code = kLinkOk;
  bool faulted = false;
  try {
    faulted = Fault(Call::Close, code);
  } catch (...) {
    // Even a failing close must not leave the data kind open.
    ResetOpen();
    throw;
  }
  ResetOpen();
  return faulted ? code : kLinkOk;
}

int DataLink::RTOpen(const std::string& dataSpec, const std::string& key) {
  int code = 0;
  if (Fault(Call::RTOpen, code)) return code;
  if (!initialised_) return kLinkNotInitialised;
  if (open_ || rtOpen_) return kLinkNotClosed;
  if (dataSpec.size() != 4 || dataSpec.compare(0, 2, "0B") != 0 || !AllDigits(dataSpec.substr(2))) {
    return kLinkBadDataSpec;
  }
  const bool dayKey = key.size() == 8 && ValidDate(key);
  const bool raceKey = key.size() == 12 && ValidDate(key.substr(0, 8)) && AllDigits(key.substr(8));
  if (!dayKey && !raceKey) return kLinkBadKey;

  // Data kind and key are digits only by now, so the path cannot leave the live folder.
  const fs::path path = root_ / "rt" / dataSpec / (key + ".txt");
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return kLinkNoData;
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return kLinkNoData;
  // Live files are small: what the clock's time has seen announced is kept in hand.
  std::string announced = LiveRecordsAnnouncedBy(bytes, Clock::Now());
  if (announced.empty()) return kLinkNoData;
  const std::uint64_t size = announced.size();
  ResetOpen();
  files_.push_back(File{"", dataSpec, path.filename().string(), path, size, true, true, std::move(announced)});
  rtOpen_ = true;
  totalReadFileSize_ = Thousands(size);
  currentReadFileSize_ = 0;
  return kLinkOk;
}

int DataLink::SaveSettings(const std::filesystem::path& savePath, int statusStep) {
  if (savePath.empty() || statusStep < 0 || root_.empty()) return kLinkBadParameter;
  IniFile ini(root_ / "link.ini");
  // A file that cannot be read is not overwritten: its other lines would be lost.
  if (!ini.Load()) return kLinkBadParameter;
  ini.WriteString("Link", "SavePath", savePath.generic_string());
  ini.WriteInteger("Link", "StatusStep", statusStep);
  if (!ini.Save()) return kLinkBadParameter;
  Settings settings;
  settings.version = version_;
  settings.savePath = savePath;
  settings.statusStep = statusStep;
  settings.faults = faults_;
  Apply(std::move(settings));
  return kLinkOk;
}

}  // namespace platform
