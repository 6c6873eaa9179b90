#pragma once
// The index catalogue (global `Sisu`): the items of Data/item.dat under the program folder, one
// per line, each with its name, its code and two values for the outside-index download; and the
// paths of an item's index and correction day files.
//
// item.dat is shipped with the program and never written by it. Each line is comma text
// (commas separate fields, so do blanks and control characters outside double quotes; a field
// may be quoted, a doubled quote standing for one): 1 name, 2 code (characters 1-3 the kind,
// 4-6 the area for area-bound items; codes beginning "HOSEIO" are a kind of their own), 3 not
// read, 4 and 5 the download values.
//
// Items are numbered 0 to SisuCount() - 1 in file order. A getter given another number throws
// std::out_of_range. Lookups that find nothing answer -1 or an empty text.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ProgramFolder.h"

// A line of item.dat with fewer than five fields; the lines before it stay loaded.
class SisuItemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TSisu {
 public:
  // `programDir` is the program folder; nothing is read until LoadSisuItem.
  explicit TSisu(std::filesystem::path programDir = platform::ProgramFolder());

  // (Re)reads item.dat (its name and the folder Data found in any letter case). A missing file
  // leaves the catalogue empty. Throws SisuItemError for a line with fewer than five fields and
  // platform::ConversionError for a line that is not Shift-JIS; the catalogue then holds the
  // lines before it.
  void LoadSisuItem();
  std::int32_t SisuCount() const { return static_cast<std::int32_t>(names_.size()); }

  void GetSisuName(std::int32_t index, std::string& name) const;
  void GetSisuCode(std::int32_t index, std::string& code) const;
  void GetSisuItem3(std::int32_t index, std::string& value) const;  // field 4
  void GetSisuItem4(std::int32_t index, std::string& value) const;  // field 5

  // The first item whose code equals `code` exactly; -1 when none.
  std::int32_t IndexOfSisuCode(std::string_view code) const;

  // Program folder + "/Data/<code>/<yyyy>/<mmdd>.DAT" and "/Data/Hosei/<code>/<yyyy>/<mmdd>.DAT",
  // in exactly this case (the form the program writes). When the code, yyyy or mmdd is not a
  // plain name (IsSafePathPart) the path is empty: no file, so a reader answers as for a
  // missing one. A reader finds a file written elsewhere in another case with
  // FindSisuFile / FindPathIgnoringCase.
  void GetSisuPath(std::int32_t index, std::string_view yyyy, std::string_view mmdd, std::string& path) const;
  void GetHoseiPath(std::int32_t index, std::string_view yyyy, std::string_view mmdd, std::string& path) const;
  // The existing file a path of GetSisuPath or GetHoseiPath names, found in any letter case
  // below the program folder; empty when there is none (an empty path included).
  std::string FindSisuFile(const std::string& path) const;

  // The code of the item a name designates for a racecourse; empty when none:
  // - a name containing "ﾃﾞｰﾀﾏｲﾆﾝｸﾞ" or beginning with "補正入力": the item of exactly that
  //   name, its full code;
  // - otherwise the first item whose name contains `name` (an empty name is in every one): with a
  //   racecourse code, only items whose code has the course's area code at characters 4-6, the
  //   full code; without, the kind code (characters 1-3).
  void GetSisuCodeByName(std::string_view name, std::string_view keibajoCode, std::string& code) const;
  // The full code of the item named `name`, or the kind code of the first item whose name
  // before "「" is `name`, whichever comes first in the file; empty when none.
  void GetSisuKindCode(std::string_view name, std::string& code) const;
  // Reloads the catalogue (throwing as LoadSisuItem), lists the distinct kinds in file order
  // (the base name before "「"; the first item of each contributes its code) and answers the
  // position of the kind of `code`: a "HOSEIO" code compared whole, any other by its first
  // three characters against the kinds' first three. -1 when no kind matches.
  std::int32_t IndexOfSisuKind(std::string_view code);
  // True when the code begins "HOSEIO" or the area is "中央", "地方", "南関東" or
  // "南関東以外の地方"; `jomei` takes no part.
  bool IsSisuArea(std::string_view area, std::string_view jomei, std::string_view code) const;
  // The area code of a racecourse code ("JRA", "HOK", ..., "BAN", or empty).
  static void GetAreaCode(std::string_view keibajoCode, std::string& area);

  const std::filesystem::path& ProgramDir() const { return programDir_; }

 private:
  std::size_t CheckedIndex(std::int32_t index) const;
  void BuildPath(std::int32_t index, std::string_view folder, std::string_view yyyy, std::string_view mmdd,
                 std::string& path) const;

  std::filesystem::path programDir_;
  std::vector<std::string> names_;
  std::vector<std::string> codes_;
  std::vector<std::string> items3_;
  std::vector<std::string> items4_;
};

extern TSisu* Sisu;
