#pragma once
// The aggregation files: the results of past races summed by sire, dam-sire or sire line under
// a key of course, track, distance and going. One line per row, 28 comma-separated fields,
// Shift-JIS with CR LF, no header. The aggregation writes them whole (through a temporary file
// and a rename); the race card, the simulation, automatic betting and the index export read
// them back and find a row by its key columns.
//
//   col 1 course key, 2 track key, 3 distance key, 4 breeding number (sire-line files: the
//   sire-line ID), 5 name, 6 going key, 7..24 the counts of places 1..18, 25 runs, 26 place sum
//   ("%.2f"; Ban'ei files: a whole number), 27 win payout total, 28 複勝 payout total.
//
// The key rules of the aggregation methods (0 fine, 1 normal, 2 rough) are here too, so that
// every writer and reader forms the keys one way.

#include <array>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

class TConfig;

// The counts of one row: how many runs finished in each place, the runs, the place sum and the
// two payout totals (yen per 100-yen ticket).
struct _ShukeiCounts {
  std::array<std::int32_t, 18> Chaku{};  // places 1 .. 18
  std::int32_t Chakugai = 0;             // 4th or worse (not stored; places 4 .. 18 on reading)
  std::int32_t RaceCount = 0;
  double ChakuSum = 0;
  std::int32_t TanHaraimodoshi = 0;
  std::int32_t FukuHaraimodoshi = 0;

  // One counted run of place 1 .. 18 (the runs stop at a larger place before they get here).
  void AddRun(int place, double placeValue, std::int32_t tan, std::int32_t fuku);
};

// A sire or dam-sire row.
struct _ShukeiKetto : _ShukeiCounts {
  std::string CourseKey;
  std::int32_t TrackKey = 0;
  std::int32_t KyoriKey = 0;
  std::int64_t HanshokuNo = 0;
  std::string Name;
  std::int32_t BabaKey = 0;
};

// A sire-line row.
struct _ShukeiKeito : _ShukeiCounts {
  std::string CourseKey;
  std::int32_t TrackKey = 0;
  std::int32_t KyoriKey = 0;
  std::string KeitoID;
  std::string KeitoName;
  std::int32_t BabaKey = 0;
};

// How column 26 is written and read: "%.2f" (central and local files) or a whole number
// (Ban'ei files).
enum class ShukeiSumForm { Decimal2, Integer };

// ---- Numbers ---------------------------------------------------------------------------------

// The whole text as a whole number in `base`: no sign but "-", no blank; empty for anything else.
template <class T>
std::optional<T> TryShukeiNumber(std::string_view text, int base = 10) {
  T value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}
// The same, 0 for anything else: how fields, codes and date boxes read.
template <class T>
T ShukeiNumber(std::string_view text, int base = 10) {
  return TryShukeiNumber<T>(text, base).value_or(T{0});
}

// ---- Keys ------------------------------------------------------------------------------------

// The four key values of a run under an aggregation method and going split (going code 1 良 ..
// 4 不良 of the race's surface). Reads the distance bands and BabaTypeIndex of `config`.
struct ShukeiKey {
  std::string CourseKey;
  std::int32_t TrackKey = 0;
  std::int32_t KyoriKey = 0;
  std::int32_t BabaKey = 0;
};
ShukeiKey MakeShukeiKey(const TConfig& config, int method, bool babaBetsu, std::string_view courseCode,
                        int trackCode, int kyori, int babaCode);

// ---- Lines -----------------------------------------------------------------------------------

std::string ShukeiKettoLine(const _ShukeiKetto& row, ShukeiSumForm form = ShukeiSumForm::Decimal2);
std::string ShukeiKeitoLine(const _ShukeiKeito& row);
// A line (without its line end) as a row; false when it has fewer than 28 fields or a number
// too large for its column (or out-of-places sum). A field that is not a number reads 0, and so
// does a place sum that is not a finite number; the out-of-places count is the sum of places
// 4 .. 18.
bool ParseShukeiKettoLine(std::string_view line, _ShukeiKetto& row, ShukeiSumForm form = ShukeiSumForm::Decimal2);
bool ParseShukeiKeitoLine(std::string_view line, _ShukeiKeito& row);

// ---- Files -----------------------------------------------------------------------------------

// The text of a file: one line per row, in order, each ending with CR LF.
std::string ShukeiKettoText(const std::vector<_ShukeiKetto>& rows, ShukeiSumForm form = ShukeiSumForm::Decimal2);
std::string ShukeiKeitoText(const std::vector<_ShukeiKeito>& rows);
// A file that cannot be read whole: which file, and which line (0 when the file itself cannot be
// opened or read: a folder, a FIFO, no permission). The text names both, for the user.
class TShukeiFileError : public std::runtime_error {
 public:
  TShukeiFileError(std::filesystem::path file, int line);
  const std::filesystem::path& File() const { return file_; }
  int Line() const { return line_; }

 private:
  std::filesystem::path file_;
  int line_;
};

// Replace the file whole with the rows in order, also when there are none. Throws
// std::runtime_error naming the file when it cannot be written or a name has no Shift-JIS form;
// the earlier file then stays as it was.
void SaveShukeiKetto(const std::filesystem::path& path, const std::vector<_ShukeiKetto>& rows,
                     ShukeiSumForm form = ShukeiSumForm::Decimal2);
// The sire-line file is written only when there is a row; answers whether it was.
bool SaveShukeiKeito(const std::filesystem::path& path, const std::vector<_ShukeiKeito>& rows);

// Replaces the file whole with the UTF-8 text in Shift-JIS; throws std::runtime_error naming the
// file (and the line of a character without a Shift-JIS form) when it cannot be written.
void SaveShukeiText(const std::filesystem::path& path, const std::string& utf8);
// The same for the files of one aggregation set (path, UTF-8 text): every file is converted and
// written beside its old one first, and only then are they renamed over the old files, one right
// after the other, so that a reader never finds the sire file of one run beside the dam-sire
// file of another. When one cannot be converted or written, no file is replaced.
void SaveShukeiTexts(const std::vector<std::pair<std::filesystem::path, std::string>>& files);

// Empty `rows` and fill them from the file; a missing file leaves them empty. A line with
// fewer than 28 fields is left out; answers how many were. Throws TShukeiFileError when the
// file cannot be read whole (it cannot be opened, a line is no Shift-JIS text or holds a number
// its column cannot hold); `rows` are then empty.
// `firstShort`, when given, gets the number of the first line left out (0 for none).
int LoadShukeiKetto(const std::filesystem::path& path, std::vector<_ShukeiKetto>& rows,
                    ShukeiSumForm form = ShukeiSumForm::Decimal2, int* firstShort = nullptr);
int LoadShukeiKeito(const std::filesystem::path& path, std::vector<_ShukeiKeito>& rows, int* firstShort = nullptr);

// The files of the set a window shows that could not be read whole (a line no aggregation
// writes counts too): their tables hold nothing of them, so that a save never writes back part
// of a file as if it were all of it.
class TShukeiUnreadableFiles {
 public:
  void Clear() { files_.clear(); }
  bool Empty() const { return files_.empty(); }
  bool Contains(const std::filesystem::path& file) const;

  // Read as LoadShukeiKetto / LoadShukeiKeito; a file that cannot be read whole leaves `rows`
  // empty, is marked, and its message (the file and the line) is answered for the window to show.
  std::optional<std::string> LoadKetto(const std::filesystem::path& path, std::vector<_ShukeiKetto>& rows,
                                       ShukeiSumForm form = ShukeiSumForm::Decimal2);
  std::optional<std::string> LoadKeito(const std::filesystem::path& path, std::vector<_ShukeiKeito>& rows);

  // Before a save replaces `targets`: for each marked one that is still there, asks whether to
  // replace it; on yes its old bytes are kept as "<name>.bak". False when the user says no or a
  // copy cannot be made (told in an error box); nothing has been changed then.
  bool ConfirmReplace(const std::vector<std::filesystem::path>& targets) const;

 private:
  template <class Load>
  std::optional<std::string> Guard(const std::filesystem::path& path, Load load);
  std::vector<std::filesystem::path> files_;
};

// Program folder + the path rules of the settings: area "JRA", "NAR" or "BAN", kind "F" or
// "MF".
std::filesystem::path ShukeiKettoFile(const TConfig& config, std::string_view area, std::string_view kind, int method);
std::filesystem::path ShukeiKeitoFile(const TConfig& config, bool central, int method);
