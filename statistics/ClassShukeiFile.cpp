#include "statistics/ClassShukeiFile.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <system_error>

#include "core/ClassConfig.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneralCodes.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"

namespace {

constexpr std::size_t kFields = 28;

// Column 26 has "." as its decimal point on every machine, whatever the user's locale.
double DoubleField(std::string_view text) { return TryStrToFloat(text).value_or(0); }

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
  c.Chakugai = 0;
  for (std::size_t i = 0; i < 18; ++i) {
    c.Chaku[i] = ShukeiNumber<std::int32_t>(f[6 + i]);
    if (i >= 3) c.Chakugai += c.Chaku[i];
  }
  c.RaceCount = ShukeiNumber<std::int32_t>(f[24]);
  c.ChakuSum = form == ShukeiSumForm::Integer ? static_cast<double>(ShukeiNumber<std::int64_t>(f[25])) : DoubleField(f[25]);
  c.TanHaraimodoshi = ShukeiNumber<std::int32_t>(f[26]);
  c.FukuHaraimodoshi = ShukeiNumber<std::int32_t>(f[27]);
}

// The key columns and the counts of a line's fields: what sire, dam-sire and sire-line rows share.
template <class Row>
void ParseKeysAndCounts(const std::vector<std::string_view>& f, Row& row, ShukeiSumForm form) {
  row.CourseKey = std::string(f[0]);
  row.TrackKey = ShukeiNumber<std::int32_t>(f[1]);
  row.KyoriKey = ShukeiNumber<std::int32_t>(f[2]);
  row.BabaKey = ShukeiNumber<std::int32_t>(f[5]);
  ParseCounts(f, row, form);
}


// Calls `each` with every line of the file (line ends cut off, 1-based number); false when the
// file does not exist.
template <class F>
bool ForEachLine(const std::filesystem::path& path, F each) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) throw std::runtime_error(path.string() + ": cannot be read");
  int number = 0;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
    if (end == std::string::npos) end = bytes.size();
    if (end > start && bytes[end - 1] == '\r') --end;
    ++number;
    std::string utf8;
    if (!platform::TryConvert(std::string_view(bytes).substr(start, end - start), platform::Encoding::Cp932,
                              platform::Encoding::Utf8, utf8, nullptr)) {
      throw std::runtime_error(path.string() + " line " + std::to_string(number) + ": no Shift-JIS text");
    }
    each(utf8);
    start = next;
  }
  return true;
}

// Empties `rows` and fills them with the lines `parse` takes; answers how many it left out.
template <class Row, class Parse>
int LoadRows(const std::filesystem::path& path, std::vector<Row>& rows, Parse parse) {
  rows.clear();
  int short_ = 0;
  ForEachLine(path, [&](const std::string& line) {
    Row row;
    if (parse(line, row))
      rows.push_back(std::move(row));
    else
      ++short_;
  });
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

bool ParseShukeiKettoLine(std::string_view line, _ShukeiKetto& row, ShukeiSumForm form) {
  const auto f = SplitFields(line);
  if (f.size() < kFields) return false;
  row = {};
  ParseKeysAndCounts(f, row, form);
  row.HanshokuNo = ShukeiNumber<std::int64_t>(f[3]);
  row.Name = std::string(f[4]);
  return true;
}

bool ParseShukeiKeitoLine(std::string_view line, _ShukeiKeito& row) {
  const auto f = SplitFields(line);
  if (f.size() < kFields) return false;
  row = {};
  ParseKeysAndCounts(f, row, ShukeiSumForm::Decimal2);
  row.KeitoID = std::string(f[3]);
  row.KeitoName = std::string(f[4]);
  return true;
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

int LoadShukeiKetto(const std::filesystem::path& path, std::vector<_ShukeiKetto>& rows, ShukeiSumForm form) {
  return LoadRows(path, rows, [form](std::string_view line, _ShukeiKetto& row) {
    return ParseShukeiKettoLine(line, row, form);
  });
}

int LoadShukeiKeito(const std::filesystem::path& path, std::vector<_ShukeiKeito>& rows) {
  return LoadRows(path, rows, [](std::string_view line, _ShukeiKeito& row) { return ParseShukeiKeitoLine(line, row); });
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
