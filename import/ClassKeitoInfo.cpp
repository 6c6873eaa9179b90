#include "import/ClassKeitoInfo.h"

#include <cxxabi.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/ProcessFormats.h"
#include "platform/AtomicFile.h"
#include "platform/Database.h"

namespace {

constexpr std::string_view kBTQuery = "SELECT 繁殖登録番号, 系統ID, 系統名   FROM BT ";
constexpr std::string_view kHNQuery =
    "SELECT 父繁殖登録番号   FROM HN   WHERE 繁殖登録番号 = :＠繁殖登録番号 ";
constexpr std::string_view kHNParameter = ":＠繁殖登録番号";

// Counts the HN and BT writes of the program (HorseLinesChanged). The stores run on the user
// interface thread only, like everything that reads the count.
std::uint64_t horseLinesChanges = 0;

// A whole decimal number with an optional sign; 0 for anything else (an empty text included).
std::int64_t TextToInt64(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return 0;
  }
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return 0;
  return value;
}

void WriteException(const char* process, const std::exception& e) {
  if (ErrorLog == nullptr) return;
  ErrorLog->WriteError(-999, process, ExceptionClassName(e) + " " + e.what(), "");
}

TdmdKV& DataModule() {
  if (dmdKV == nullptr) throw std::logic_error("the data module is not made");
  return *dmdKV;
}

// The first line of a file's bytes, without its line end.
std::string_view FirstLine(std::string_view bytes) {
  const std::size_t end = bytes.find_first_of("\r\n");
  return end == std::string_view::npos ? bytes : bytes.substr(0, end);
}

}  // namespace

std::string ExceptionClassName(const std::exception& e) {
  const char* mangled = typeid(e).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

void TKeitoInfo::SetKeitoInfo() {
  try {
    platform::DbStatement query = DataModule().qryHorse.Prepare(kBTQuery);
    bool first = true;
    while (query.Step()) {
      // The cache is replaced only once the query has given a row.
      if (first) {
        BTCache.clear();
        first = false;
      }
      _BTInfo info;
      info.HanshokuNo = TextToInt64(query.GetText(0));
      info.KeitoID = query.GetText(1);
      info.KeitoName = query.GetText(2);
      BTCache.push_back(std::move(info));
    }
  } catch (const std::exception& e) {
    WriteException("SetKeitoInfo", e);
  }
}

const _BTInfo* TKeitoInfo::FindBT(std::int64_t HanshokuNo) const {
  for (const _BTInfo& info : BTCache) {
    if (info.HanshokuNo == HanshokuNo) return &info;
  }
  return nullptr;
}

void TKeitoInfo::SetUMKeitoInfo(std::int64_t HanshokuNoF, std::int64_t HanshokuNoFF, std::int64_t HanshokuNoFFF) {
  KeitoID.clear();
  KeitoName.clear();
  for (std::int64_t number : {HanshokuNoF, HanshokuNoFF, HanshokuNoFFF}) {
    if (const _BTInfo* info = FindBT(number)) {
      KeitoID = info->KeitoID;
      KeitoName = info->KeitoName;
      return;
    }
  }
  SetUMKeitoInfoSubFromHN("F", HanshokuNoFFF);
}

void TKeitoInfo::SetUMMFKeitoInfo(std::int64_t HanshokuNoMF, std::int64_t HanshokuNoMFF) {
  MFKeitoID.clear();
  MFKeitoName.clear();
  for (std::int64_t number : {HanshokuNoMF, HanshokuNoMFF}) {
    if (const _BTInfo* info = FindBT(number)) {
      MFKeitoID = info->KeitoID;
      MFKeitoName = info->KeitoName;
      return;
    }
  }
  SetUMKeitoInfoSubFromHN("MF", HanshokuNoMFF);
}

void TKeitoInfo::SetUMKeitoInfoSubFromHN(std::string_view side, std::int64_t start) {
  std::string* id = nullptr;
  std::string* name = nullptr;
  if (side == "F") {
    id = &KeitoID;
    name = &KeitoName;
  } else if (side == "MF") {
    id = &MFKeitoID;
    name = &MFKeitoName;
  } else {
    return;
  }
  const auto noLine = [&] {
    id->clear();
    name->clear();
  };

  try {
    // At most one horse per generation: a short list, searched from the front.
    std::array<std::int64_t, kMaxGenerations + 1> passed{start};
    std::size_t passedCount = 1;
    std::int64_t current = start;
    for (int generation = 0;; ++generation) {
      // A father link that leads back to a horse already passed would send the walk round for
      // ever; a damaged table could also hold an absurdly long chain. Neither has a line.
      if (generation >= kMaxGenerations) return noLine();

      std::int64_t father = 0;
      if (!FatherInHN(current, father) || father == 0) return noLine();
      if (const _BTInfo* info = FindBT(father)) {
        *id = info->KeitoID;
        *name = info->KeitoName;
        return;
      }
      if (std::find(passed.begin(), passed.begin() + passedCount, father) != passed.begin() + passedCount) {
        return noLine();
      }
      passed[passedCount++] = father;
      current = father;
    }
  } catch (const std::exception& e) {
    WriteException("SetUMKeitoInfoSubFromHN", e);
  }
}

bool TKeitoInfo::FatherInHN(std::int64_t number, std::int64_t& father) {
  if (fathersInUse_ && DataModule().qryHorse.Connection().OpenSerial() != fathersOpenSerial_) {
    // The connection was opened again in the middle (the transaction went with it): from now
    // on every step asks HN, until the next transaction checks afresh.
    fathers_.clear();
    fathersOpenSerial_ = 0;
    fathersInUse_ = false;
  }
  if (fathersInUse_ && horseLinesChanges != fathersChangeCount_) {
    // HN or BT written in the middle: what was kept may be out of date.
    fathers_.clear();
    fathersChangeCount_ = horseLinesChanges;
  }
  if (fathersInUse_) {
    if (const auto it = fathers_.find(number); it != fathers_.end()) {
      father = it->second.father;
      return it->second.found;
    }
  }
  platform::DbStatement query = DataModule().qryHorse.Prepare(kHNQuery);
  query.Bind(kHNParameter, number);
  bool found = false;
  father = 0;
  while (query.Step()) {
    found = true;
    father = TextToInt64(query.GetText(0));
  }
  if (fathersInUse_) fathers_[number] = {found, father};
  return found;
}

void TKeitoInfo::BeginFatherLinks() {
  fathersInUse_ = false;
  try {
    platform::Database& connection = DataModule().qryHorse.Connection();
    const std::uint64_t serial = connection.OpenSerial();
    const std::int64_t version = serial != 0 ? connection.DataVersion() : 0;
    if (serial == 0 || serial != fathersOpenSerial_ || version != fathersDataVersion_ ||
        horseLinesChanges != fathersChangeCount_) {
      fathers_.clear();
      fathersOpenSerial_ = serial;
      fathersDataVersion_ = version;
      fathersChangeCount_ = horseLinesChanges;
    }
    fathersInUse_ = serial != 0;
  } catch (const std::exception&) {
    // Without the checks nothing kept can be trusted; the walk then queries every step and
    // reports its own failures.
    fathers_.clear();
    fathersOpenSerial_ = 0;
  }
}

void TKeitoInfo::EndFatherLinks() { fathersInUse_ = false; }

void TKeitoInfo::HorseLinesChanged() { ++horseLinesChanges; }

std::filesystem::path TKeitoInfo::ColorFilePath(std::int64_t HanshokuNo) const {
  // Only the digits of a positive number become part of the path.
  if (HanshokuNo <= 0 || Config == nullptr) return {};
  return std::filesystem::path(Config->ProgramDir) / "Data" / "Color" / (std::to_string(HanshokuNo) + ".csv");
}

namespace {

// ColorFilePath's folder as plain text (the program folder + "/Data/Color/"), which costs a
// fraction of composing a path object; asked for every new horse.
std::string ColorFolderText() {
  std::string folder;
  folder.reserve(Config->ProgramDir.size() + 40);
  folder = Config->ProgramDir;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  folder += "Data/Color/";
  return folder;
}

}  // namespace

TKeitoInfo::OneHorseColors::OneHorseColors(TKeitoInfo& keito) : keito_(keito) {
  keito_.colorFolderMissing_ = false;
  if (keito_.colorFolderSeen_ || Config == nullptr) return;
  struct stat info {};
  if (::stat(ColorFolderText().c_str(), &info) == 0) {
    keito_.colorFolderSeen_ = true;
  } else {
    keito_.colorFolderMissing_ = errno == ENOENT || errno == ENOTDIR;
  }
}

TKeitoInfo::OneHorseColors::~OneHorseColors() { keito_.colorFolderMissing_ = false; }

bool TKeitoInfo::ColorFileExists(std::int64_t HanshokuNo) const {
  if (HanshokuNo <= 0 || Config == nullptr || colorFolderMissing_) return false;
  std::string file = ColorFolderText();
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, HanshokuNo);
  file.append(digits, end);
  file += ".csv";
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void TKeitoInfo::LoadColorFile(std::int64_t HanshokuNo) {
  const std::filesystem::path file = ColorFilePath(HanshokuNo);
  std::string bytes;
  if (file.empty() || !platform::ReadWholeFile(file, bytes)) {
    throw std::runtime_error("色ファイルを読めません : " + file.string());
  }
  if (bytes.empty()) throw std::runtime_error("色ファイルが空です : " + file.string());

  // The file is Shift-JIS, but a comma byte is never part of a double-byte character there, so
  // the fields are cut on the bytes; the colours are plain ASCII digits.
  std::vector<std::string_view> fields;
  std::string_view line = FirstLine(bytes);
  for (;;) {
    const std::size_t comma = line.find(',');
    fields.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) break;
    line.remove_prefix(comma + 1);
  }
  if (fields.size() < 4) throw std::runtime_error("色ファイルの項目が足りません : " + file.string());

  KeitoBackColor = TryStrToInt(fields[2]).value_or(kDefaultBackColor);
  KeitoFontColor = TryStrToInt(fields[3]).value_or(kDefaultFontColor);
}

void TKeitoInfo::SetColors(std::int64_t HanshokuNo, const std::string& keitoId) {
  KeitoBackColor = kDefaultBackColor;
  KeitoFontColor = kDefaultFontColor;
  if (ColorFileExists(HanshokuNo)) {
    LoadColorFile(HanshokuNo);
  } else if (!keitoId.empty() && Config != nullptr) {
    KeitoBackColor = Config->GetKeitoColor(keitoId, 0);
    KeitoFontColor = Config->GetKeitoColor(keitoId, 1);
  }
}

void TKeitoInfo::SetKeitoColor(std::int64_t HanshokuNoF) { SetColors(HanshokuNoF, KeitoID); }

void TKeitoInfo::SetMFKeitoColor(std::int64_t HanshokuNoMF) { SetColors(HanshokuNoMF, MFKeitoID); }
