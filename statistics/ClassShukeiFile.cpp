#include "statistics/ClassShukeiFile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "core/ClassConfig.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneralCodes.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/DialogService.h"
#include "platform/TextLines.h"

namespace {

constexpr std::size_t kFields = 28;

// Column 26 has "." as its decimal point on every machine, whatever the user's locale. A place
// sum that is not a finite number ("nan", "inf", or too large for a double) reads as 0, as any
// other field that is not a number does.
double DoubleField(std::string_view text) {
  const std::optional<double> value = TryStrToFloat(text);
  return value && std::isfinite(*value) ? *value : 0;
}
// A line whose number the row cannot hold: the file cannot be read whole.
struct LineOutOfRange {};

// A field as the Part reads it (0 when it is not a number), except that a number too large for
// the column is no number of this file: an edited or damaged line, reported as such.
template <class T>
T CountField(std::string_view text) {
  T value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) throw LineOutOfRange{};
  if (ec != std::errc{} || end != text.data() + text.size()) return T{0};
  return value;
}

std::string FormatSum(double sum, ShukeiSumForm form) {
  if (form == ShukeiSumForm::Integer) return std::to_string(static_cast<long long>(sum));
  return FormatFixed(sum, 2);
}

// Every field of a line cut at each ",".
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  fields.reserve(kFields);
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
}

// The key columns, then the counts, as the line carries them.
std::string Line(const std::string& course, std::int32_t track, std::int32_t kyori, const std::string& id,
                 const std::string& name, std::int32_t baba, const _ShukeiCounts& c, ShukeiSumForm form) {
  std::string line = course + ',' + std::to_string(track) + ',' + std::to_string(kyori) + ',' + id + ',' + name +
                     ',' + std::to_string(baba);
  for (std::int32_t n : c.Chaku) line += ',' + std::to_string(n);
  line += ',' + std::to_string(c.RaceCount) + ',' + FormatSum(c.ChakuSum, form) + ',' +
          std::to_string(c.TanHaraimodoshi) + ',' + std::to_string(c.FukuHaraimodoshi);
  return line;
}

void ParseCounts(const std::vector<std::string_view>& f, _ShukeiCounts& c, ShukeiSumForm form) {
  // The out-of-places count is summed in 64 bits: a sum its 32-bit column cannot hold is a line
  // no aggregation wrote.
  std::int64_t chakugai = 0;
  for (std::size_t i = 0; i < 18; ++i) {
    c.Chaku[i] = CountField<std::int32_t>(f[6 + i]);
    if (i >= 3) chakugai += c.Chaku[i];
  }
  if (chakugai < INT32_MIN || chakugai > INT32_MAX) throw LineOutOfRange{};
  c.Chakugai = static_cast<std::int32_t>(chakugai);
  c.RaceCount = CountField<std::int32_t>(f[24]);
  c.ChakuSum = form == ShukeiSumForm::Integer ? static_cast<double>(CountField<std::int64_t>(f[25])) : DoubleField(f[25]);
  c.TanHaraimodoshi = CountField<std::int32_t>(f[26]);
  c.FukuHaraimodoshi = CountField<std::int32_t>(f[27]);
}

// The key columns and the counts of a line's fields: what sire, dam-sire and sire-line rows share.
template <class Row>
void ParseKeysAndCounts(const std::vector<std::string_view>& f, Row& row, ShukeiSumForm form) {
  row.CourseKey = std::string(f[0]);
  row.TrackKey = CountField<std::int32_t>(f[1]);
  row.KyoriKey = CountField<std::int32_t>(f[2]);
  row.BabaKey = CountField<std::int32_t>(f[5]);
  ParseCounts(f, row, form);
}


// Calls `each` with every line of the file (line ends cut off); false when the file does not
// exist. Throws TShukeiFileError when the file cannot be read or a line is no Shift-JIS text or
// holds a number out of range.
template <class F>
bool ForEachLine(const std::filesystem::path& path, F each) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return false;
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) throw TShukeiFileError(path, 0);
  int number = 0;
  std::size_t pos = 0;
  std::string_view line, end;
  std::string utf8;
  while (platform::NextTextLine(bytes, pos, line, end)) {
    ++number;
    if (!platform::TryConvert(line, platform::Encoding::Cp932, platform::Encoding::Utf8, utf8, nullptr)) {
      throw TShukeiFileError(path, number);
    }
    try {
      each(utf8);
    } catch (const LineOutOfRange&) {
      throw TShukeiFileError(path, number);
    }
  }
  return true;
}

// Empties `rows` and fills them with the lines `parse` takes; answers how many it left out.
// A file that cannot be read whole leaves `rows` empty: nothing of it is ever taken for the
// whole file.
template <class Row, class Parse>
int LoadRows(const std::filesystem::path& path, std::vector<Row>& rows, int* firstShort, Parse parse) {
  rows.clear();
  if (firstShort != nullptr) *firstShort = 0;
  std::vector<Row> read;
  int short_ = 0;
  int number = 0;
  ForEachLine(path, [&](const std::string& line) {
    ++number;
    Row row;
    if (parse(line, row)) {
      read.push_back(std::move(row));
    } else {
      if (short_++ == 0 && firstShort != nullptr) *firstShort = number;
    }
  });
  rows = std::move(read);
  return short_;
}

}  // namespace

void SaveShukeiText(const std::filesystem::path& path, const std::string& utf8) { SaveShukeiTexts({{path, utf8}}); }

void SaveShukeiTexts(const std::vector<std::pair<std::filesystem::path, std::string>>& files) {
  std::vector<std::pair<std::filesystem::path, std::string>> sjisFiles;
  for (const auto& [path, utf8] : files) {
    std::string sjis;
    std::size_t bad = 0;
    if (!platform::TryConvert(utf8, platform::Encoding::Utf8, platform::Encoding::Cp932, sjis, &bad)) {
      const std::size_t line = 1 + static_cast<std::size_t>(std::count(utf8.begin(), utf8.begin() + bad, '\n'));
      throw std::runtime_error(path.string() + " line " + std::to_string(line) + ": no Shift-JIS form");
    }
    sjisFiles.emplace_back(path, std::move(sjis));
  }
  std::string error;
  if (!platform::WriteFilesAtomically(sjisFiles, &error)) throw std::runtime_error(error);
}

void _ShukeiCounts::AddRun(int place, double placeValue, std::int32_t tan, std::int32_t fuku) {
  ++RaceCount;
  if (place >= 1 && place <= 18) ++Chaku[static_cast<std::size_t>(place - 1)];
  if (place >= 4) ++Chakugai;
  ChakuSum += placeValue;
  TanHaraimodoshi += tan;
  FukuHaraimodoshi += fuku;
}

ShukeiKey MakeShukeiKey(const TConfig& config, int method, bool babaBetsu, std::string_view courseCode,
                        int trackCode, int kyori, int babaCode) {
  ShukeiKey key;
  key.CourseKey = CourseGroupCode(method, courseCode);
  key.TrackKey = TrackGroupCode(method, trackCode);
  key.KyoriKey = config.GetKyoriKubunCode(method, kyori);
  key.BabaKey = config.GetBabaKubunCode(babaBetsu, babaCode);
  return key;
}

std::string ShukeiKettoLine(const _ShukeiKetto& r, ShukeiSumForm form) {
  return Line(r.CourseKey, r.TrackKey, r.KyoriKey, std::to_string(r.HanshokuNo), r.Name, r.BabaKey, r, form);
}

std::string ShukeiKeitoLine(const _ShukeiKeito& r) {
  return Line(r.CourseKey, r.TrackKey, r.KyoriKey, r.KeitoID, r.KeitoName, r.BabaKey, r, ShukeiSumForm::Decimal2);
}

namespace {

// As the public parsers, throwing LineOutOfRange for a number out of range.
bool ParseKetto(std::string_view line, _ShukeiKetto& row, ShukeiSumForm form) {
  const auto f = SplitFields(line);
  if (f.size() < kFields) return false;
  row = {};
  ParseKeysAndCounts(f, row, form);
  row.HanshokuNo = CountField<std::int64_t>(f[3]);
  row.Name = std::string(f[4]);
  return true;
}

bool ParseKeito(std::string_view line, _ShukeiKeito& row) {
  const auto f = SplitFields(line);
  if (f.size() < kFields) return false;
  row = {};
  ParseKeysAndCounts(f, row, ShukeiSumForm::Decimal2);
  row.KeitoID = std::string(f[3]);
  row.KeitoName = std::string(f[4]);
  return true;
}

std::string FileErrorText(const std::filesystem::path& file, int line) {
  const std::string name = file.string();
  if (line <= 0) return "集計ファイル「" + name + "」を読み込めません。";
  return "集計ファイル「" + name + "」の" + std::to_string(line) + "行目を読み込めません。";
}

}  // namespace

TShukeiFileError::TShukeiFileError(std::filesystem::path file, int line)
    : std::runtime_error(FileErrorText(file, line)), file_(std::move(file)), line_(line) {}

bool ParseShukeiKettoLine(std::string_view line, _ShukeiKetto& row, ShukeiSumForm form) {
  try {
    return ParseKetto(line, row, form);
  } catch (const LineOutOfRange&) {
    return false;
  }
}

bool ParseShukeiKeitoLine(std::string_view line, _ShukeiKeito& row) {
  try {
    return ParseKeito(line, row);
  } catch (const LineOutOfRange&) {
    return false;
  }
}

std::string ShukeiKettoText(const std::vector<_ShukeiKetto>& rows, ShukeiSumForm form) {
  std::string text;
  for (const _ShukeiKetto& r : rows) text += ShukeiKettoLine(r, form) + "\r\n";
  return text;
}

std::string ShukeiKeitoText(const std::vector<_ShukeiKeito>& rows) {
  std::string text;
  for (const _ShukeiKeito& r : rows) text += ShukeiKeitoLine(r) + "\r\n";
  return text;
}

void SaveShukeiKetto(const std::filesystem::path& path, const std::vector<_ShukeiKetto>& rows, ShukeiSumForm form) {
  SaveShukeiText(path, ShukeiKettoText(rows, form));
}

bool SaveShukeiKeito(const std::filesystem::path& path, const std::vector<_ShukeiKeito>& rows) {
  if (rows.empty()) return false;
  SaveShukeiText(path, ShukeiKeitoText(rows));
  return true;
}

int LoadShukeiKetto(const std::filesystem::path& path, std::vector<_ShukeiKetto>& rows, ShukeiSumForm form,
                    int* firstShort) {
  return LoadRows(path, rows, firstShort, [form](std::string_view line, _ShukeiKetto& row) { return ParseKetto(line, row, form); });
}

int LoadShukeiKeito(const std::filesystem::path& path, std::vector<_ShukeiKeito>& rows, int* firstShort) {
  return LoadRows(path, rows, firstShort, [](std::string_view line, _ShukeiKeito& row) { return ParseKeito(line, row); });
}

std::filesystem::path ShukeiKettoFile(const TConfig& config, std::string_view area, std::string_view kind, int method) {
  std::string relative;
  config.GetShukeiKettoPathByArea(area, kind, method, relative);
  return std::filesystem::path(config.ProgramDir + relative);
}

std::filesystem::path ShukeiKeitoFile(const TConfig& config, bool central, int method) {
  std::string relative;
  config.GetShukeiKeitoPath(central ? 1 : 0, "F", method, relative);
  return std::filesystem::path(config.ProgramDir + relative);
}

// ---- Files a window could not read ------------------------------------------------------------

bool TShukeiUnreadableFiles::Contains(const std::filesystem::path& file) const {
  return std::find(files_.begin(), files_.end(), file) != files_.end();
}

template <class Load>
std::optional<std::string> TShukeiUnreadableFiles::Guard(const std::filesystem::path& path, Load load) {
  try {
    int firstShort = 0;
    if (load(firstShort) == 0) return std::nullopt;
    throw TShukeiFileError(path, firstShort);
  } catch (const TShukeiFileError& e) {
    if (!Contains(path)) files_.push_back(path);
    return std::string(e.what());
  }
}

std::optional<std::string> TShukeiUnreadableFiles::LoadKetto(const std::filesystem::path& path,
                                                             std::vector<_ShukeiKetto>& rows, ShukeiSumForm form) {
  auto message = Guard(path, [&](int& firstShort) { return LoadShukeiKetto(path, rows, form, &firstShort); });
  if (message) rows.clear();
  return message;
}

std::optional<std::string> TShukeiUnreadableFiles::LoadKeito(const std::filesystem::path& path,
                                                             std::vector<_ShukeiKeito>& rows) {
  auto message = Guard(path, [&](int& firstShort) { return LoadShukeiKeito(path, rows, &firstShort); });
  if (message) rows.clear();
  return message;
}

bool TShukeiUnreadableFiles::ConfirmReplace(const std::vector<std::filesystem::path>& targets) const {
  for (const std::filesystem::path& target : targets) {
    std::error_code ec;
    if (!Contains(target) || std::filesystem::symlink_status(target, ec).type() == std::filesystem::file_type::not_found) {
      continue;
    }
    const std::string name = target.filename().string();
    if (!platform::AskYesNo("集計ファイル「" + target.string() + "」は読み込めなかったため、保存するとその内容は失われます。\r\n" +
                                "元のファイルを「" + name + ".bak」として残して置き換えますか？",
                            {}, platform::MsgIcon::Warning, platform::MsgResult::No)) {
      return false;
    }
    std::filesystem::path backup = target;
    backup += ".bak";
    std::string error;
    if (!platform::CopyFileAtomically(target, backup, &error)) {
      platform::ShowError("「" + backup.string() + "」を作成できませんでした。保存を中止します。\r\n" + error);
      return false;
    }
  }
  return true;
}
