/*
 * Stores fixed-width Shift-JIS racing records as database rows, one column table per record kind
 * saying which character range goes into which column and how it is converted. OpenTables opens a
 * kind's tables and begins their transactions, TakeRecord splits off the header, and CloseTables
 * commits or rolls back. In between, a Reflect method copies the record into its kind's buffer,
 * seeks the row by key, lets a rule choose between insert, edit, delete and skip, and has the
 * matching Update method write and post the row. RecordText, DataKubun and MakeDate carry the
 * current record between these steps, so TakeRecord has to run before a Reflect method. Day files,
 * live data and sire lines are passed on to dayText_, sokuho_ and keito_.
 */
#include "import/ClassTablesCommon.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/UnitGeneral.h"
#include "import/RecordField.h"
#include "platform/CodePage.h"

namespace {

// ---- Fields --------------------------------------------------------------------------------

std::string Positions(std::size_t first, std::size_t last) {
  // A single position is shown alone and a range with a hyphen: 3 and 3 give "3", 4 and 11 give
  // "4-11".
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

// Nothing for a field that is Ok; the failure that ends the record for any other.
void CheckStatus(FieldStatus status, std::string_view what, std::size_t first, std::size_t last) {
  switch (status) {
    case FieldStatus::Ok:
      return;
    case FieldStatus::OutsideRecord:
      throw std::runtime_error(std::string(what) + " (characters " + Positions(first, last) +
                               ") lies outside the record");
    case FieldStatus::NotConvertible:
      throw std::runtime_error(std::string(what) + " (characters " + Positions(first, last) +
                               ") is no Shift-JIS text");
    // Leaves the switch for the throw below it, so that a status without a case of its own also
    // ends the record instead of passing as Ok.
    case FieldStatus::NotANumber:
      break;
  }
  throw std::runtime_error(std::string(what) + " (characters " + Positions(first, last) + ") is not a number");
}

// The value of a field, or the failure that ends the record.
template <typename T>
T Checked(FieldResult<T>&& field, std::string_view what, std::size_t first, std::size_t last) {
  // The status is tested before the value is moved out, so the value of a failed field never
  // reaches a row.
  CheckStatus(field.status, what, first, last);
  return std::move(field.value);
}

std::int32_t StrictNumber(std::string_view record, std::size_t first, std::size_t last, std::string_view what) {
  return Checked(FieldStrictNumber(record, first, last), what, first, last);
}
std::int32_t Number(std::string_view record, std::size_t first, std::size_t last, std::string_view what) {
  return Checked(FieldNumber(record, first, last), what, first, last);
}
std::int64_t BigNumber(std::string_view record, std::size_t first, std::size_t last, std::string_view what) {
  return Checked(FieldBigNumber(record, first, last), what, first, last);
}
std::string AsIs(std::string_view record, std::size_t first, std::size_t last, std::string_view what) {
  return Checked(FieldAsIs(record, first, last), what, first, last);
}
std::optional<platform::Date> DateField(std::string_view record, std::size_t first, std::size_t last,
                                        std::string_view what) {
  return Checked(FieldDate(record, first, last), what, first, last);
}

// A date key: NULL when the characters are no date (such a row is stored with a NULL key).
platform::DbValue DateKey(const std::optional<platform::Date>& date) {
  return date ? platform::DbValue(*date) : platform::DbValue();
}

// 負担重量 of a Ban'ei runner: the characters as a hexadecimal number (leading blanks
// skipped), 0 when they are not one.
std::int32_t HexNumber(std::string_view digits) {
  std::size_t pos = 0;
  while (pos < digits.size() && digits[pos] == ' ') ++pos;
  // A field of nothing but blanks has no digits left here and counts as 0.
  if (pos == digits.size()) return 0;
  // Each digit moves the earlier ones up by a factor of sixteen: "2EE" gives 2, then 2 * 16 + 14 =
  // 46, then 46 * 16 + 14 = 750.
  std::int32_t value = 0;
  for (; pos < digits.size(); ++pos) {
    const char c = digits[pos];
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      // One bad character discards the digits before it as well. Blanks are skipped in front only,
      // so "3E " gives 0 while " 3E" gives 62.
      return 0;
    }
    value = value * 16 + digit;  // at most three characters: no overflow
  }
  return value;
}

// ---- Column tables -------------------------------------------------------------------------

enum class Conversion : std::uint8_t {
  AsIs,
  Trimmed,
  TrimmedWide,
  Number,
  StrictNumber,
  // Read into 64 bits because a ten-character number can reach 9999999999, beyond the 32-bit limit
  // of 2147483647.
  BigNumber,
  // Characters that are no date store NULL.
  Date,
  // Characters that are no date leave the column untouched, so an edited row keeps the date it
  // already has.
  DateOrKeep,
  NumberAsText,  // a number stored as its decimal text (a blank field stores "0")
  Weight,        // 負担重量: tenths of a kilogram, or whole kilograms in hexadecimal (Ban'ei)
};

// Positions count from 1 and include both ends: position 3 of a record is recordText[2], and 4 to
// 11 are eight characters.
struct ColumnDef {
  std::string name;
  std::uint16_t first = 0;
  std::uint16_t last = 0;
  Conversion conversion = Conversion::AsIs;
  bool newRowOnlyLocal = false;  // the local side writes it only into a new row
};

// Builds a column list by chained calls. The order of the calls is the order in which the columns
// are written, and a column's place in the list is also its index in the cached field numbers.
class Columns {
 public:
  Columns& Add(std::string name, std::uint16_t first, std::uint16_t last, Conversion conversion) {
    columns_.push_back({std::move(name), first, last, conversion});
    return *this;
  }
  // name1 .. name<count>, the n-th at first + step * (n - 1), `width` characters each.
  Columns& Numbered(const std::string& name, int count, std::uint16_t first, std::uint16_t step, std::uint16_t width,
                    Conversion conversion) {
    for (int n = 1; n <= count; ++n) {
      // With first 714, step 8 and width 8, 本賞金1 takes 714 to 721, 本賞金2 takes 722 to 729 and 本賞金7
      // takes 762 to 769. A step larger than the width jumps over characters that belong to other
      // columns or to none.
      const auto start = static_cast<std::uint16_t>(first + step * (n - 1));
      Add(name + std::to_string(n), start, static_cast<std::uint16_t>(start + width - 1), conversion);
    }
    return *this;
  }
  Columns& NewRowOnlyLocal() {
    // Marks the column added last, so it has to follow an Add directly; on an empty list back()
    // would be undefined.
    columns_.back().newRowOnlyLocal = true;
    return *this;
  }
  const std::vector<ColumnDef>& columns() const { return columns_; }

 private:
  std::vector<ColumnDef> columns_;
};

using C = Conversion;

// Every table opens with the data kind and the creation date.
Columns RecordHead() {
  Columns c;
  c.Add("データ区分", 3, 3, C::AsIs).Add("データ作成年月日", 4, 11, C::Date);
  return c;
}

// The list is built on the first call and then lives as long as the program. Its fixed address
// matters: WriteColumns uses it as the key of its field number cache.
const std::vector<ColumnDef>& RAColumns() {
  static const std::vector<ColumnDef> columns = [] {
    Columns c = RecordHead();
    // The corner columns interleave in blocks of 72 characters: コーナー1 is at 982 and 各通過順位1 at 984
    // to 1053, コーナー2 at 1054 and 各通過順位2 at 1056 to 1125. Numbered adds each family as a whole, so
    // the columns are not written in record order here.
    c.Add("開催年月日", 12, 19, C::Date)
        .Add("競馬場コード", 20, 21, C::AsIs)
        .Add("開催回", 22, 23, C::StrictNumber)
        .Add("開催日目", 24, 25, C::StrictNumber)
        .Add("レース番号", 26, 27, C::StrictNumber)
        .Add("競走名本題", 33, 92, C::TrimmedWide)
        .Add("競走名略称10文字", 573, 592, C::TrimmedWide)
        .Add("競走名略称3文字", 605, 610, C::TrimmedWide)
        .Add("重賞回次", 612, 614, C::Number)
        .Add("グレードコード", 615, 615, C::AsIs)
        .Add("競走種別コード", 617, 618, C::Number)
        .Add("競走記号コード", 619, 621, C::AsIs)
        .Add("重量種別コード", 622, 622, C::Number)
        .Add("競走条件コード最若年条件", 635, 637, C::Number)
        .Add("競走条件名称", 638, 697, C::TrimmedWide)
        .Add("距離", 698, 701, C::Number)
        .Add("トラックコード", 706, 707, C::Number)
        .Add("コース区分", 710, 711, C::AsIs)
        .Numbered("本賞金", 7, 714, 8, 8, C::Number)
        .Add("発走時刻", 874, 877, C::AsIs)
        .Add("登録頭数", 882, 883, C::Number)
        .Add("出走頭数", 884, 885, C::Number)
        .Add("入線頭数", 886, 887, C::Number)
        .Add("天候コード", 888, 888, C::Number)
        .Add("芝馬場状態コード", 889, 889, C::NumberAsText)
        .Add("ダート馬場状態コード", 890, 890, C::NumberAsText)
        .Numbered("ラップタイム", 25, 891, 3, 3, C::Number)
        .Add("障害マイルタイム", 966, 969, C::Number)
        .Add("前３ハロン", 970, 972, C::Number)
        .Add("前４ハロン", 973, 975, C::Number)
        .Add("後３ハロン", 976, 978, C::Number)
        .Add("後４ハロン", 979, 981, C::Number)
        .Numbered("コーナー", 4, 982, 72, 1, C::Number)
        .Numbered("各通過順位", 4, 984, 72, 70, C::Trimmed);
    // The lambda returns by value, so the list is copied out before the builder is destroyed.
    return c.columns();
  }();
  return columns;
}

const std::vector<ColumnDef>& SEColumns() {
  static const std::vector<ColumnDef> columns = [] {
    Columns c = RecordHead();
    // Some of these positions are repeated elsewhere and must change together: ReflectSE reads
    // 26-27, 29-30, 31-40 and 41-76 itself, the weight conversion reads 品種コード at 80, and
    // SEHorseNameColumn finds 馬名 by its range 41 to 76.
    c.Add("開催年月日", 12, 19, C::Date)
        .Add("競馬場コード", 20, 21, C::AsIs)
        .Add("開催回", 22, 23, C::StrictNumber)
        .Add("開催日目", 24, 25, C::StrictNumber)
        .Add("レース番号", 26, 27, C::StrictNumber)
        .Add("枠番", 28, 28, C::StrictNumber)
        .Add("馬番", 29, 30, C::StrictNumber)
        .Add("血統登録番号", 31, 40, C::StrictNumber)
        .Add("馬名", 41, 76, C::TrimmedWide)
        .Add("馬記号コード", 77, 78, C::Number)
        .Add("性別コード", 79, 79, C::Number)
        .Add("品種コード", 80, 80, C::AsIs)
        .Add("毛色コード", 81, 82, C::Number)
        .Add("馬齢", 83, 84, C::Number)
        .Add("東西所属コード", 85, 85, C::Number)
        .Add("調教師コード", 86, 90, C::Number)
        .Add("調教師名略称", 91, 98, C::AsIs)
        .Add("馬主コード", 99, 104, C::Number)
        .Add("負担重量", 289, 291, C::Weight)
        .Add("ブリンカー使用区分", 295, 295, C::Number)
        .Add("騎手コード", 297, 301, C::Number)
        .Add("騎手名略称", 307, 314, C::AsIs)
        .Add("騎手見習コード", 323, 323, C::Number)
        .Add("馬体重", 325, 327, C::AsIs)
        .Add("増減符号", 328, 328, C::AsIs)
        .Add("増減差", 329, 331, C::AsIs)
        .Add("異常区分コード", 332, 332, C::Number)
        .Add("入線順位", 333, 334, C::Number)
        .Add("確定着順", 335, 336, C::Number)
        .Add("走破タイム", 339, 342, C::Number)
        .Add("着差コード", 343, 345, C::AsIs)
        .Add("＋着差コード", 346, 348, C::AsIs)
        .Add("＋＋着差コード", 349, 351, C::AsIs)
        .Add("コーナーでの順位1", 352, 353, C::Number)
        .Add("コーナーでの順位2", 354, 355, C::Number)
        .Add("コーナーでの順位3", 356, 357, C::Number)
        .Add("コーナーでの順位4", 358, 359, C::Number)
        .Add("単勝人気順", 364, 365, C::Number)
        .Add("後３ハロンタイム", 391, 393, C::Number)
        .Add("タイム差", 532, 535, C::Number)
        .Add("今回レース脚質判定", 553, 553, C::Number);
    return c.columns();
  }();
  return columns;
}

const std::vector<ColumnDef>& HRColumns() {
  static const std::vector<ColumnDef> columns = [] {
    Columns c = RecordHead();
    c.Add("開催年月日", 12, 19, C::Date)
        .Add("競馬場コード", 20, 21, C::AsIs)
        .Add("開催回", 22, 23, C::StrictNumber)
        .Add("開催日目", 24, 25, C::StrictNumber)
        .Add("レース番号", 26, 27, C::StrictNumber)
        .Add("登録頭数", 28, 29, C::StrictNumber)
        .Add("出走頭数", 30, 31, C::StrictNumber);
    // The bet type follows a full-width blank; character 55 is not stored.
    const std::pair<const char*, std::uint16_t> flags[] = {{"単勝", 50}, {"複勝", 51},  {"枠連", 52},
                                                           {"馬連", 53}, {"ワイド", 54}, {"馬単", 56},
                                                           {"3連複", 57}, {"3連単", 58}};
    for (const auto& [bet, at] : flags) c.Add(std::string("返還フラグ　") + bet, at, at, C::StrictNumber);
    // The three runs follow one another without a gap: 59 to 86, 87 to 94 and 95 to 102. The first
    // payout family starts right after them at 103.
    c.Numbered("返還馬番情報", 28, 59, 1, 1, C::StrictNumber)
        .Numbered("返還枠番情報", 8, 87, 1, 1, C::StrictNumber)
        .Numbered("返還同枠情報", 8, 95, 1, 1, C::StrictNumber);
    // One bet type's repeated pairs of combination and payout. The step is larger than width + 9,
    // so a few characters after each payout are passed over.
    struct Family {
      const char* combination;
      const char* payout;
      int count;
      std::uint16_t first;  // of the first combination
      std::uint16_t step;
      std::uint16_t width;  // of the combination; the payout (9 characters) follows it
    };
    const Family families[] = {
        {"単勝払戻馬番", "単勝払戻払戻金", 3, 103, 13, 2},     {"複勝払戻馬番", "複勝払戻払戻金", 5, 142, 13, 2},
        {"枠連払戻組番", "枠連払戻払戻金", 3, 207, 13, 2},     {"馬連払戻組番", "馬連払戻払戻金", 3, 246, 16, 4},
        {"ワイド払戻組番", "ワイド払戻払戻金", 7, 294, 16, 4}, {"馬単払戻組番", "馬単払戻払戻金", 6, 454, 16, 4},
        {"3連複払戻組番", "3連複払戻払戻金", 3, 550, 18, 6},   {"3連単払戻組番", "3連単払戻払戻金", 6, 604, 19, 6},
    };
    // In table order: all combinations of a family, then all its payouts.
    for (const Family& f : families) {
      // For 単勝 the first combination is at 103 to 104 and its payout at 105 to 113, and the second
      // pair starts at 103 + 13 = 116. For 3連単 they are at 604 to 609 and 610 to 618, and the next
      // pair starts at 623. Positions 406 to 453, between ワイド and 馬単, go into no column.
      c.Numbered(f.combination, f.count, f.first, f.step, f.width, C::AsIs)
          .Numbered(f.payout, f.count, static_cast<std::uint16_t>(f.first + f.width), f.step, 9, C::Number);
    }
    return c.columns();
  }();
  return columns;
}

const std::vector<ColumnDef>& KSColumns() {
  static const std::vector<ColumnDef> columns = [] {
    Columns c = RecordHead();
    c.Add("騎手コード", 12, 16, C::StrictNumber)
        .Add("騎手名", 42, 75, C::TrimmedWide)
        .Add("騎手東西所属コード", 231, 231, C::Number)
        .Add("招待地域名", 232, 251, C::TrimmedWide);
    return c.columns();
  }();
  return columns;
}

// UM and NU differ only in where the running-style counts sit.
std::vector<ColumnDef> HorseColumns(std::uint16_t runningStyleAt) {
  Columns c = RecordHead();
  // The ancestors sit in slots of 46 characters, a number of 10 and a name of 36, with slot n at
  // 205 + 46 * (n - 1). Slots 1, 2, 3, 5, 7 and 11 are stored, hence the jumps from 342 to 389,
  // 434 to 481 and 526 to 665. ReadHorseNumbers reads five of these numbers by the same positions.
  c.Add("血統登録番号", 12, 21, C::StrictNumber)
      .Add("競走馬抹消区分", 22, 22, C::AsIs)
      .NewRowOnlyLocal()
      .Add("競走馬登録年月日", 23, 30, C::Date)
      .Add("競走馬抹消年月日", 31, 38, C::DateOrKeep)
      .Add("生年月日", 39, 46, C::DateOrKeep)
      .Add("馬名", 47, 82, C::TrimmedWide)
      .Add("馬名半角カナ", 83, 118, C::Trimmed)
      .Add("馬名欧字", 119, 178, C::Trimmed)
      .Add("馬記号コード", 199, 200, C::Number)
      .Add("性別コード", 201, 201, C::Number)
      .Add("品種コード", 202, 202, C::AsIs)
      .Add("毛色コード", 203, 204, C::Number)
      .Add("繁殖登録番号父", 205, 214, C::BigNumber)
      .Add("馬名父", 215, 250, C::TrimmedWide)
      .Add("繁殖登録番号母", 251, 260, C::BigNumber)
      .Add("馬名母", 261, 296, C::TrimmedWide)
      .Add("繁殖登録番号父父", 297, 306, C::BigNumber)
      .Add("馬名父父", 307, 342, C::TrimmedWide)
      .Add("繁殖登録番号母父", 389, 398, C::BigNumber)
      .Add("馬名母父", 399, 434, C::TrimmedWide)
      .Add("繁殖登録番号父父父", 481, 490, C::BigNumber)
      .Add("馬名父父父", 491, 526, C::TrimmedWide)
      .Add("繁殖登録番号母父父", 665, 674, C::BigNumber)
      .Add("馬名母父父", 675, 710, C::TrimmedWide)
      .Add("東西所属コード", 849, 849, C::Number)
      .Add("調教師コード", 850, 854, C::Number)
      .Add("調教師名略称", 855, 862, C::TrimmedWide)
      .Add("招待地域名", 863, 882, C::TrimmedWide)
      .Add("生産者コード", 883, 890, C::Number)
      .Add("生産者名法人格無", 891, 962, C::TrimmedWide)
      .Add("産地名", 963, 982, C::TrimmedWide)
      .Add("馬主コード", 983, 988, C::Number)
      .Add("馬主名法人格無", 989, 1052, C::TrimmedWide)
      .Numbered("脚質傾向", 4, runningStyleAt, 3, 3, C::Number);
  return c.columns();
}

const std::vector<ColumnDef>& UMColumns() {
  // The four running-style counts then lie at 1593, 1596, 1599 and 1602, three characters each.
  static const std::vector<ColumnDef> columns = HorseColumns(1593);
  return columns;
}

const std::vector<ColumnDef>& NUColumns() {
  static const std::vector<ColumnDef> columns = HorseColumns(1476);
  return columns;
}

const std::vector<ColumnDef>& HNColumns() {
  static const std::vector<ColumnDef> columns = [] {
    Columns c = RecordHead();
    // Positions 22 to 29 and 40 go into no column.
    c.Add("繁殖登録番号", 12, 21, C::BigNumber)
        .Add("血統登録番号", 30, 39, C::StrictNumber)
        .Add("馬名", 41, 76, C::TrimmedWide)
        .Add("馬名半角カナ", 77, 116, C::Trimmed)
        .Add("馬名欧字", 117, 196, C::Trimmed)
        .Add("生年", 197, 200, C::StrictNumber)
        .Add("性別コード", 201, 201, C::Number)
        .Add("品種コード", 202, 202, C::AsIs)
        .Add("毛色コード", 203, 204, C::Number)
        .Add("繁殖馬持込区分", 205, 205, C::Number)
        .Add("輸入年", 206, 209, C::Number)
        .Add("産地名", 210, 229, C::AsIs)
        .Add("父繁殖登録番号", 230, 239, C::BigNumber)
        .Add("母繁殖登録番号", 240, 249, C::BigNumber);
    return c.columns();
  }();
  return columns;
}

const std::vector<ColumnDef>& BTColumns() {
  static const std::vector<ColumnDef> columns = [] {
    Columns c = RecordHead();
    // 系統説明 alone is 6800 characters long, which is why the constructor reserves RecordText by the
    // length of a BT record.
    c.Add("繁殖登録番号", 12, 21, C::BigNumber)
        .Add("系統ID", 22, 51, C::Trimmed)
        .Add("系統名", 52, 87, C::TrimmedWide)
        .Add("系統説明", 88, 6887, C::TrimmedWide);
    return c.columns();
  }();
  return columns;
}

const std::vector<ColumnDef>& BRColumns() {
  static const std::vector<ColumnDef> columns = [] {
    Columns c = RecordHead();
    // 生産者コード is stored as text here, whereas HorseColumns stores the column of that name as a
    // number; comparing the two needs a conversion.
    c.Add("生産者コード", 12, 19, C::AsIs)
        .Add("生産者名法人格有", 20, 91, C::TrimmedWide)
        .Add("生産者名法人格無", 92, 163, C::TrimmedWide)
        .Add("生産者名半角カナ", 164, 235, C::Trimmed)
        .Add("生産者名欧字", 236, 403, C::Trimmed)
        .Add("生産者住所自治省名", 404, 423, C::TrimmedWide)
        .Add("本年設定年", 424, 427, C::StrictNumber)
        .Add("本年本賞金", 428, 437, C::BigNumber)
        .Add("本年着回数", 448, 483, C::AsIs)
        .Add("累計設定年", 484, 487, C::StrictNumber)
        .Add("累計本賞金", 488, 497, C::BigNumber)
        .Add("累計着回数", 508, 543, C::AsIs);
    return c.columns();
  }();
  return columns;
}

// ---- Writing -------------------------------------------------------------------------------

// The field numbers of a column list in the cursors it was last written to, so that a row's
// fields are found by number rather than by name. A cursor's numbers hold while its opening
// lasts (DbTable::OpenSerial); a number is looked up the first time its column is written.
class FieldNumbers {
 public:
  // The numbers of `table`'s opening in hand, -1 for those not looked up yet; nullptr for a
  // closed cursor, whose fields are then named.
  std::vector<int>* Of(const platform::DbTable& table, std::size_t count) {
    // A closed cursor has no field numbers that could be kept, so the caller falls back to names.
    const std::uint64_t serial = table.OpenSerial();
    if (serial == 0 || !table.IsOpen()) return nullptr;
    // Both the address and the serial have to match. The address alone could belong to a cursor
    // that was reopened, or to a new one in the same place, whose fields may be numbered
    // differently.
    for (Entry& e : entries_) {
      if (e.table == &table && e.serial == serial) return &e.numbers;
    }
    // The entries are refilled in turn, so a fifth opening takes over the one filled longest ago.
    // A pointer returned earlier for that entry would then describe another table, so it is not to
    // be kept beyond one row.
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    e.table = &table;
    e.serial = serial;
    e.numbers.assign(count, -1);
    return &e.numbers;
  }

 private:
  struct Entry {
    // Compared but not dereferenced, so an entry may outlast its cursor.
    const platform::DbTable* table = nullptr;
    std::uint64_t serial = 0;
    std::vector<int> numbers;
  };
  std::array<Entry, 4> entries_;  // the import's cursor and the live one, of each side
  std::size_t next_ = 0;
};

// One column of a row. `field` gives the column's field (by number or name); it is asked only
// once the value has been read, so that a bad value fails the row before anything about the
// column is looked up, as when the fields were named.
template <typename Field>
void WriteColumn(platform::DbTable& table, const ColumnDef& c, Field&& field, std::string_view record,
                 TablesSide side, std::string& scratch) {
  const std::size_t first = c.first;
  const std::size_t last = c.last;
  // Texts are converted into a buffer that then trades places with the row's, so that
  // neither allocates once both have grown to the texts' size.
  const auto setText = [&](FieldStatus status) {
    CheckStatus(status, c.name, first, last);
    // After the swap scratch holds the row's former text, so its content means nothing to the next
    // column. The status is checked first, which keeps a failed conversion out of the row.
    table.SetTextInPlace(field()).swap(scratch);
  };
  switch (c.conversion) {
    case C::AsIs:
      setText(FieldAsIsInto(record, first, last, scratch));
      return;
    case C::Trimmed:
      setText(FieldTrimmedInto(record, first, last, scratch));
      return;
    case C::TrimmedWide:
      setText(FieldTrimmedWideInto(record, first, last, scratch));
      return;
    case C::Number: {
      const std::int32_t value = Checked(FieldNumber(record, first, last), c.name, first, last);
      table.Set(field(), value);
      return;
    }
    case C::StrictNumber: {
      const std::int32_t value = Checked(FieldStrictNumber(record, first, last), c.name, first, last);
      table.Set(field(), value);
      return;
    }
    case C::BigNumber: {
      const std::int64_t value = Checked(FieldBigNumber(record, first, last), c.name, first, last);
      table.Set(field(), value);
      return;
    }
    case C::Date:
    case C::DateOrKeep: {
      const auto date = Checked(FieldDate(record, first, last), c.name, first, last);
      // Without a date, Date clears the column and DateOrKeep does nothing, not even look the
      // field up.
      if (date) {
        table.Set(field(), *date);
      } else if (c.conversion == C::Date) {
        table.SetNull(field());
      }
      return;
    }
    case C::NumberAsText: {
      std::string text = std::to_string(Checked(FieldNumber(record, first, last), c.name, first, last));
      table.Set(field(), text);
      return;
    }
    case C::Weight: {
      // Ban'ei horses (品種コード "A" to "I") carry their weight in whole kilograms, written in
      // hexadecimal; every other runner in tenths of a kilogram.
      const std::string_view breed = Checked(FieldBytes(record, 80, 80), "品種コード", 80, 80);
      if (side == TablesSide::Local && breed[0] >= 'A' && breed[0] <= 'I') {
        const std::string_view digits = Checked(FieldBytes(record, first, last), c.name, first, last);
        // A local runner of breed "A" with "2EE" stores 750.0 kilograms.
        table.Set(field(), static_cast<double>(HexNumber(digits)));
      } else {
        // The divisor is a floating-point number to keep the half kilograms: "575" stores 57.5.
        // The central side takes this branch whatever the breed letter is.
        const double weight = Checked(FieldNumber(record, first, last), c.name, first, last) / 10.0;
        table.Set(field(), weight);
      }
      return;
    }
  }
}

// `known`, when given, is the text of the column `knownColumn` already converted from the same
// record, which is then not converted again.
void WriteColumns(platform::DbTable& table, const std::vector<ColumnDef>& columns, std::string_view record,
                  TablesSide side, bool isNew = true, const ColumnDef* knownColumn = nullptr,
                  const std::string* known = nullptr) {
  // Everything runs on the user-interface thread; thread_local keeps other threads (tests)
  // apart all the same.
  thread_local std::unordered_map<const std::vector<ColumnDef>*, FieldNumbers> numbersOf;
  thread_local std::string scratch;
  // The cache is keyed by the address of the column list, so the list must be one of the lasting
  // ones above. With a temporary list, a later one at the same address would find the wrong
  // numbers.
  std::vector<int>* numbers = numbersOf[&columns].Of(table, columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnDef& c = columns[i];
    // On the local side an existing row keeps its 競走馬抹消区分, whatever the record says; a new row and
    // the central side take it from the record.
    if (c.newRowOnlyLocal && side == TablesSide::Local && !isNew) continue;
    const auto field = [&]() -> platform::DbField {
      if (numbers == nullptr) return c.name;
      int& number = (*numbers)[i];
      // A negative number means that the name has not been looked up in this opening; later rows
      // then skip the lookup.
      if (number < 0) number = table.FieldIndex(c.name);
      return number;
    };
    // The column is recognised by address, so knownColumn must point into this very list; a copy
    // with the same content would not match and the text would be converted again.
    if (&c == knownColumn && known != nullptr) {
      table.Set(field(), *known);
      continue;
    }
    WriteColumn(table, c, field, record, side, scratch);
  }
}

// 馬名 of the runners' columns, which the runner rule converts for the work table first.
const ColumnDef& SEHorseNameColumn() {
  // Searched once and then kept as a reference into the runners' column list. It goes by position,
  // so moving 馬名 in that list without changing the numbers here ends in the logic_error.
  static const ColumnDef& column = [] () -> const ColumnDef& {
    for (const ColumnDef& c : SEColumns()) {
      if (c.first == 41 && c.last == 76) return c;
    }
    throw std::logic_error("the runners' columns have no horse name");
  }();
  return column;
}

// The log takes UTF-8; bytes of a broken record reach it as "?" rather than not at all.
std::string ForLog(std::string_view sjis) {
  std::string utf8;
  if (platform::TryConvert(sjis, platform::Encoding::Cp932, platform::Encoding::Utf8, utf8)) return utf8;
  utf8.clear();
  // Whatever the failed conversion left has been cleared, and the text is rebuilt byte by byte.
  // The second byte of a two-byte character can be plain ASCII, so 0x83 0x41 becomes "?A". The
  // cast is needed because char may be signed, which would make the high bytes negative and
  // smaller than 0x80.
  for (const char c : sjis) utf8 += static_cast<unsigned char>(c) < 0x80 ? c : '?';
  return utf8;
}

// The result is a view into the caller's text and lasts no longer than that text does.
std::string_view WithoutLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

// Stands in for a missing or unreadable creation date. Being so early, it lets any stored row with
// a later date count as newer than the record.
constexpr platform::Date kNoMakeDate = std::chrono::year{1980} / 1 / 1;

}  // namespace

// ---- Column writers ------------------------------------------------------------------------

void WriteRAColumns(platform::DbTable& table, std::string_view record) {
  // The writers expect a row already in edit or append state and leave posting to the caller. The
  // side affects just the runners' weight and the column marked newRowOnlyLocal; the kinds whose
  // writers pass Central outright have neither.
  WriteColumns(table, RAColumns(), record, TablesSide::Central);
}
void WriteSEColumns(platform::DbTable& table, std::string_view record, TablesSide side) {
  WriteColumns(table, SEColumns(), record, side);
}
void WriteHRColumns(platform::DbTable& table, std::string_view record) {
  WriteColumns(table, HRColumns(), record, TablesSide::Central);
}
void WriteKSColumns(platform::DbTable& table, std::string_view record) {
  WriteColumns(table, KSColumns(), record, TablesSide::Central);
}
void WriteHorseColumns(platform::DbTable& table, std::string_view record, TablesSide side, bool isNew) {
  // isNew matters on the local side alone, where it decides whether 競走馬抹消区分 is written.
  WriteColumns(table, side == TablesSide::Central ? UMColumns() : NUColumns(), record, side, isNew);
}
void WriteHNColumns(platform::DbTable& table, std::string_view record) {
  WriteColumns(table, HNColumns(), record, TablesSide::Central);
}
void WriteBTColumns(platform::DbTable& table, std::string_view record) {
  WriteColumns(table, BTColumns(), record, TablesSide::Central);
}
void WriteBRColumns(platform::DbTable& table, std::string_view record) {
  WriteColumns(table, BRColumns(), record, TablesSide::Central);
}

// ---- TTablesCommon -------------------------------------------------------------------------

namespace {

// Called from the constructor's initialisers, so without a data module no store object comes into
// being and the methods need not test for it.
TdmdKV& RequireDataModule() {
  if (dmdKV == nullptr) throw std::logic_error("the record store needs the data module");
  return *dmdKV;
}

const TConfig& RequireConfig() {
  if (Config == nullptr) throw std::logic_error("the record store needs the settings");
  return *Config;
}

}  // namespace

// Members are initialised in the order in which the class declares them, and sokuho_ is given
// dayText_, so dayText_ has to be declared first. The live tables get the same column writers as
// the import, which keeps both layouts alike. The runner writer captures the side by value and so
// does not depend on this object.
TTablesCommon::TTablesCommon(TablesSide side)
    : side_(side),
      dm_(RequireDataModule()),
      label_(side == TablesSide::Central ? "ClassTablesJV - " : "ClassTablesNV - "),
      dayText_(RequireConfig().DatabaseDir,
               side == TablesSide::Central ? TDayText::Side::Central : TDayText::Side::Local),
      sokuho_(side == TablesSide::Central ? TSokuhoStore::Side::Central : TSokuhoStore::Side::Local,
              RequireConfig().ProgramDir, dayText_,
              {.RA = [](platform::DbTable& row, std::string_view record) { WriteRAColumns(row, record); },
               .SE = [side](platform::DbTable& row,
                            std::string_view record) { WriteSEColumns(row, record, side); },
               .HR = [](platform::DbTable& row, std::string_view record) { WriteHRColumns(row, record); }}) {
  // Reserved at full record length so that loading a record of the usual size does not allocate.
  // The kinds have buffers of their own because the Update methods take no record and read the
  // buffer that the Reflect method filled.
  RecordText.reserve(kRecordLengthBT);
  bufferRA_.reserve(kRecordLengthRA);
  bufferSE_.reserve(kRecordLengthSE);
  bufferHR_.reserve(kRecordLengthHR);
  bufferKS_.reserve(kRecordLengthKS);
}

TTablesCommon::~TTablesCommon() = default;

// ---- Tables and transactions ---------------------------------------------------------------

int TTablesCommon::OpenTables(std::string_view RecordKind) {
  KindTables kind;
  // An unknown kind gets a status of its own here and no log entry, unlike in CloseTables, where
  // it is a failure.
  if (!TablesOf(RecordKind, false, kind)) return kTablesNotHandled;
  if (kind.dayFile) {
    dayText_.ClearDayText();
    // The import of stored data flushes its day files once, before it stores its from-time.
    dayText_.DeferSync(true);
    return kTablesOk;
  }
  // These note what this call itself has done, so that a failure undoes just that: a table that
  // was open before stays open, and a connection whose BeginTrans threw is not rolled back.
  std::array<bool, 2> opened{};  // opened by this call
  std::array<bool, 2> begun{};
  try {
    for (std::size_t i = 0; i < kind.tables.size(); ++i) {
      TKVTable* table = kind.tables[i];
      if (table == nullptr) continue;
      if (!table->IsOpen()) {
        // The rows are sought by their key values, which match the columns of the primary key. A
        // table left open on another index is switched for the same reason.
        table->SetIndexName("PrimaryKey");
        table->Open();
        opened[i] = true;
      } else if (table->IndexName() != "PrimaryKey") {
        table->SetIndexName("PrimaryKey");
      }
    }
    for (std::size_t i = 0; i < kind.connections.size(); ++i) {
      if (kind.connections[i] == nullptr) continue;
      kind.connections[i]->BeginTrans();
      begun[i] = true;
    }
    // These follow the transactions, so a failure to open or begin leaves no father links or known
    // horses in use.
    if (IsHorseKind(RecordKind)) keito_.BeginFatherLinks();
    if (RecordKindCode(RecordKind) == RecordKindCode("SE")) BeginTaishoKnown();
    // Drops what earlier walks have read of the sire lines; CloseTables does so again once the
    // import has changed them.
    if (IsHorseLineKind(RecordKind)) TKeitoInfo::HorseLinesChanged();
    return kTablesOk;
  } catch (const std::exception& e) {
    // The transactions are rolled back before the tables are closed. A rollback that fails is
    // swallowed so that the other connection still gets its turn and the first error is the one
    // logged.
    for (std::size_t i = 0; i < begun.size(); ++i) {
      try {
        if (begun[i]) kind.connections[i]->RollbackTrans();
      } catch (const std::exception&) {
        // The connection ends the transaction itself when it is closed; nothing else can be done.
      }
    }
    for (std::size_t i = 0; i < opened.size(); ++i) {
      if (opened[i]) kind.tables[i]->Close();
    }
    LogFailure("OpenTables", e.what(), "レコード種別 = " + ForLog(RecordKind), false);
  }
  return kTablesFailure;
}

int TTablesCommon::CloseTables(std::string_view RecordKind, bool Commit) {
  // Ended before anything below can return early.
  if (IsHorseKind(RecordKind)) keito_.EndFatherLinks();
  // Committed or rolled back, HN may now differ from what a walk has read.
  if (IsHorseLineKind(RecordKind)) TKeitoInfo::HorseLinesChanged();
  KindTables kind;
  if (!TablesOf(RecordKind, true, kind)) {
    LogFailure("CloseTables", "the record kind is not handled", "レコード種別 = " + ForLog(RecordKind), false);
    return kTablesFailure;
  }
  if (kind.dayFile) {
    try {
      // The day files have no transaction: they are saved whatever Commit says.
      dayText_.SaveDayText();
      return kTablesOk;
    } catch (const std::exception& e) {
      LogFailure("CloseTables", e.what(), "レコード種別 = " + ForLog(RecordKind), false);
      return kTablesFailure;
    }
  }
  std::string failure;
  // True from the start when the caller wants no commit, and set on the first failure. If the
  // first connection commits and the second fails, the first one's rows stay stored and the call
  // still reports failure.
  bool rollBackRest = !Commit;
  for (platform::Database* connection : kind.connections) {
    if (connection == nullptr) continue;
    try {
      if (!rollBackRest) {
        connection->CommitTrans();
      } else if (connection->InTransaction()) {
        connection->RollbackTrans();
      }
    } catch (const std::exception& e) {
      // The first failure is the one logged; later ones mostly follow from it.
      if (failure.empty()) failure = e.what();
      // A commit that failed leaves its transaction open: it and the rest of the kind's
      // transactions are rolled back, so that no connection stays in a transaction.
      rollBackRest = true;
      try {
        if (connection->InTransaction()) connection->RollbackTrans();
      } catch (const std::exception&) {
      }
    }
  }
  // The tables are closed even after a failure, and also when they were open before OpenTables.
  for (TKVTable* table : kind.tables) {
    if (table != nullptr) table->Close();
  }
  // The known horses are kept when no connection was rolled back; otherwise their rows may be
  // gone.
  if (RecordKindCode(RecordKind) == RecordKindCode("SE")) EndTaishoKnown(!rollBackRest);
  if (!failure.empty()) {
    LogFailure("CloseTables", failure, "レコード種別 = " + ForLog(RecordKind), false);
    return kTablesFailure;
  }
  return kTablesOk;
}

// ---- The record in hand --------------------------------------------------------------------

int TTablesCommon::ReflectRecordOf(std::string& record) {
  // The swap avoids copying the record. The caller gets the previous record's text back in its
  // string and can use the buffer for the next read.
  RecordText.swap(record);
  return ReflectRecord(RecordText);
}

// Fills the state that the Reflect methods and the failure log work with. It copes with records of
// any length: the length check of a kind comes later, in CopyRecord.
void TTablesCommon::TakeRecord(std::string_view recordText) {
  // A record handed over by ReflectRecordOf is RecordText already.
  if (recordText.data() != RecordText.data() || recordText.size() != RecordText.size())
    RecordText.assign(recordText.data(), recordText.size());
  RecordKind.assign(recordText.substr(0, std::min<std::size_t>(2, recordText.size())));
  // A record of fewer than three characters gets a blank, which none of the rules takes for a
  // deletion.
  DataKubun = recordText.size() >= 3 ? recordText[2] : ' ';
  // Set before the field is looked at, so that a record without a usable date does not inherit the
  // date of the one before it.
  MakeDate = kNoMakeDate;
  if (const auto field = FieldBytes(recordText, 4, 11)) {
    // Zeros and blanks mean that no date is given and skip the parsing. "20240105" gives 5 January
    // 2024; characters that are no date leave the default in place.
    if (field.value != "00000000" && field.value != "        ") {
      platform::Date date;
      if (YmdToDate(field.value, date)) MakeDate = date;
    }
  }
}

int TTablesCommon::RecordFailure(const char* message) {
  LogFailure("ReflectRecord", message, RecordHeadDetail(), true);
  return kTablesFailure;
}

void TTablesCommon::CopyRecord(std::string& buffer, std::size_t length, std::string_view kind) const {
  // A short record fails here as a whole, before a row is sought or changed. A longer one is cut
  // to its length, which also drops a line end.
  if (RecordText.size() < length) {
    throw std::runtime_error("the " + std::string(kind) + " record has " + std::to_string(RecordText.size()) +
                             " characters, fewer than its " + std::to_string(length));
  }
  buffer.assign(RecordText, 0, length);
}

void TTablesCommon::ReadHorseNumbers(std::string_view buffer) {
  // The positions are those of the matching columns in HorseColumns. The members are filled one
  // after the other, so when a field fails, the later ones still hold the numbers of an earlier
  // record.
  KettoNo = StrictNumber(buffer, 12, 21, "血統登録番号");
  HanshokuNoF = BigNumber(buffer, 205, 214, "繁殖登録番号父");
  HanshokuNoFF = BigNumber(buffer, 297, 306, "繁殖登録番号父父");
  HanshokuNoMF = BigNumber(buffer, 389, 398, "繁殖登録番号母父");
  HanshokuNoFFF = BigNumber(buffer, 481, 490, "繁殖登録番号父父父");
  HanshokuNoMFF = BigNumber(buffer, 665, 674, "繁殖登録番号母父父");
}

bool TTablesCommon::StoredRowNewer(const platform::DbTable& table) const {
  const std::optional<platform::Date> stored = table.GetDate("データ作成年月日");
  // A stored NULL counts as not newer. Equal dates do not either, so of two records made on the
  // same day the one that arrives later wins.
  return stored && *stored > MakeDate;
}

// Decides what becomes of a master row and puts the cursor into the matching state. `found` has to
// come from a Seek on this table just before, because Delete and Edit act on the current row.
// After Edit or Append the caller must post or cancel; after Done it returns `status`.
TTablesCommon::RuleStep TTablesCommon::MasterRule(platform::DbTable& table, bool found, bool digitRequired,
                                                  int& status) {
  status = kTablesOk;
  if (found) {
    // The date is tested before the deletion: a deletion record of 5 January leaves a row of 10
    // January in place and reports kTablesStoredNewer.
    if (StoredRowNewer(table)) {
      status = kTablesStoredNewer;
      return RuleStep::Done;
    }
    if (DataKubun == '0') {
      table.Delete();
      return RuleStep::Done;
    }
    if (digitRequired && (DataKubun < '0' || DataKubun > '9')) {
      throw std::runtime_error(std::string("the data kind \"") + DataKubun + "\" is not a number");
    }
    table.Edit();
    return RuleStep::Edit;
  }
  // Deleting a row that does not exist counts as done, so the same deletion can arrive twice.
  if (DataKubun == '0') return RuleStep::Done;
  table.Append();
  return RuleStep::Append;
}

// Like MasterRule, but for races and runners, where the stored data kind counts as well. On an
// existing row kind "9" is written like any other change; it is skipped only when there is no row
// yet.
TTablesCommon::RuleStep TTablesCommon::RaceRule(platform::DbTable& table, bool found, int& status) {
  status = kTablesOk;
  if (!found) {
    if (DataKubun == '9' || DataKubun == '0') return RuleStep::Done;
    table.Append();
    return RuleStep::Append;
  }
  const bool storedFinal = table.GetText("データ区分") == "A";
  // A local race stored as final ("A") takes whatever comes, whatever its date.
  const bool dateTest = side_ == TablesSide::Central || !storedFinal;
  if (dateTest && StoredRowNewer(table)) {
    status = kTablesStoredNewer;
    return RuleStep::Done;
  }
  if (DataKubun == '0') {
    table.Delete();
    return RuleStep::Done;
  }
  // Central racing: a final record replaces only a final row.
  if (side_ == TablesSide::Central && DataKubun == 'A' && !storedFinal) {
    // Reported like a newer stored row although the dates did not decide. A central row of kind
    // "7" is kept against an incoming "A", while the local side would edit it. With no stored row,
    // "A" is appended on both sides.
    status = kTablesStoredNewer;
    return RuleStep::Done;
  }
  table.Edit();
  return RuleStep::Edit;
}

// ---- Race details --------------------------------------------------------------------------

int TTablesCommon::ReflectRA() {
  platform::DbTable& table = dm_.tblRA;
  try {
    // The length is checked before the data kind, so a record that is too short fails even if its
    // kind would have been passed over.
    CopyRecord(bufferRA_, kRecordLengthRA, "RA");
    // Kind "1" is passed over on both sides, "B" on the central side alone; both count as success.
    if (DataKubun == '1' || (side_ == TablesSide::Central && DataKubun == 'B')) return kTablesOk;
    const std::string_view r = bufferRA_;
    const bool found = table.Seek({DateKey(DateField(r, 12, 19, "開催年月日")), AsIs(r, 20, 21, "競馬場コード"),
                                   Number(r, 26, 27, "レース番号")});
    int status = kTablesOk;
    if (RaceRule(table, found, status) == RuleStep::Done) return status;
    return UpdateRA();
  } catch (const std::exception& e) {
    // Reached for failures up to the rule. UpdateRA catches and logs its own and returns a status,
    // so no failure is logged twice.
    CancelEdit(table);
    LogFailure("ReflectRA", e.what(), RecordHeadDetail(), true);
  }
  return kTablesFailure;
}

// Writes and posts a row that is already in edit or append state. Any exception cancels the row,
// so the cursor is ready for the next record. `extraDetail` may be empty; it is called after a
// failure only, so a good row does not pay for the text.
int TTablesCommon::PostRow(platform::DbTable& table, std::string_view method,
                           const std::function<void()>& writeColumns,
                           const std::function<std::string()>& extraDetail) {
  try {
    writeColumns();
    table.Post();
    return kTablesOk;
  } catch (const std::exception& e) {
    CancelEdit(table);
    LogFailure(method, e.what(), extraDetail ? RecordHeadDetail() + extraDetail() : RecordHeadDetail(), true);
  }
  return kTablesFailure;
}

int TTablesCommon::UpdateRA() {
  return PostRow(dm_.tblRA, "UpdateRA", [this] { WriteRAColumns(dm_.tblRA, bufferRA_); });
}

// ---- Runners -------------------------------------------------------------------------------

int TTablesCommon::ReflectSE() {
  platform::DbTable& table = dm_.tblSE;
  try {
    CopyRecord(bufferSE_, kRecordLengthSE, "SE");
    const std::string_view r = bufferSE_;
    // The three numbers are read before the record can be passed over, so an unreadable one fails
    // even a record that would not be stored.
    const std::int32_t race = StrictNumber(r, 26, 27, "レース番号");
    const std::int32_t umaban = StrictNumber(r, 29, 30, "馬番");
    const std::int32_t kettoNo = StrictNumber(r, 31, 40, "血統登録番号");
    // The central side stores no runner without a 血統登録番号, since 0 names no horse. The local side
    // takes these records.
    if (side_ == TablesSide::Central && (DataKubun == '1' || DataKubun == 'B' || kettoNo == 0)) return kTablesOk;
    // Converted once: for the work table and again for the runner's own column.
    CheckStatus(FieldTrimmedWideInto(r, 41, 76, horseNameSE_), "馬名", 41, 76);
    // The result is not used: a failure is logged there and the runner is stored all the same. The
    // call comes before the rule, so the horse is entered even if the runner's row turns out to be
    // newer than the record.
    ReflectTaisho(side_ == TablesSide::Central ? "ReflectUMTaisho" : "ReflectNUTaisho", kettoNo, horseNameSE_);
    const bool found =
        table.Seek({DateKey(DateField(r, 12, 19, "開催年月日")), AsIs(r, 20, 21, "競馬場コード"), race, umaban});
    int status = kTablesOk;
    if (RaceRule(table, found, status) == RuleStep::Done) return status;
    return PostSE(&horseNameSE_);
  } catch (const std::exception& e) {
    CancelEdit(table);
    LogFailure("ReflectSE", e.what(), RecordHeadDetail(), true);
  }
  return kTablesFailure;
}

// Without a converted name, 馬名 is converted from bufferSE_ like the other columns.
int TTablesCommon::UpdateSE() { return PostSE(nullptr); }

int TTablesCommon::PostSE(const std::string* horseName) {
  return PostRow(
      dm_.tblSE, "UpdateSE",
      [this, horseName] {
        // isNew is passed as true whether the row is new or edited, which makes no difference
        // because no runner column is marked newRowOnlyLocal.
        WriteColumns(dm_.tblSE, SEColumns(), bufferSE_, side_, true, &SEHorseNameColumn(), horseName);
      },
      [this] {
        const auto ketto = FieldBytes(bufferSE_, 31, 40);
        return "\r\n血統登録番号 = " + (ketto ? ForLog(ketto.value) : std::string());
      });
}

// Makes sure that the horse has a row in the side's table. An existing row is left as it is, name
// included. The numbers met so far are remembered, so a horse that runs in many races is sought
// once per transaction at most while the set is in use.
int TTablesCommon::ReflectTaisho(std::string_view method, std::int32_t kettoNo, const std::string& horseName) {
  platform::DbTable& table = side_ == TablesSide::Central ? dm_.tblUMTaisho : dm_.tblNUTaisho;
  try {
    if (taishoKnownInUse_ && dm_.conHorse.OpenSerial() != taishoOpenSerial_) {
      // The horse database was opened again in the middle, its transaction gone with it.
      EndTaishoKnown(false);
    }
    if (taishoKnownInUse_ && taishoKnown_.Contains(kettoNo)) return kTablesOk;
    if (!table.Seek({kettoNo})) {
      table.Append();
      table.Set("血統登録番号", kettoNo);
      table.Set("馬名", horseName);
      table.Post();
    }
    // Remembered after the row was found or posted, so a failed insert is tried again with the
    // horse's next runner.
    if (taishoKnownInUse_) taishoKnown_.Insert(kettoNo);
    return kTablesOk;
  } catch (const std::exception& e) {
    CancelEdit(table);
    LogFailure(method, e.what(), RecordHeadDetail(), true);
  }
  return kTablesFailure;
}

// Finds the slot that holds the number or the free one where it belongs. The table must not be
// empty and must have a free slot, or the search would not end. Its size has to be a power of two
// for the mask to work, and kEmpty must be a value that no number has.
std::size_t TTablesCommon::NumberSet::SlotOf(std::int32_t number) const {
  // Fibonacci hashing into a power-of-two table, then the next free or matching slot.
  const std::size_t mask = slots_.size() - 1;
  // The cast to 32 unsigned bits keeps a negative number from being sign-extended. In a table of
  // 1024 slots the number 1 gives 0x9E3779B9 after the shift, and masked with 1023 that is slot
  // 441.
  std::size_t slot = static_cast<std::size_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(number)) *
                                               0x9E3779B97F4A7C15ULL) >> 32) & mask;
  while (slots_[slot] != kEmpty && slots_[slot] != number) slot = (slot + 1) & mask;
  return slot;
}

bool TTablesCommon::NumberSet::Contains(std::int32_t number) const {
  // The test for an empty table comes first: with no slots the mask would wrap around and SlotOf
  // would read outside the vector.
  return !slots_.empty() && slots_[SlotOf(number)] == number;
}

void TTablesCommon::NumberSet::Insert(std::int32_t number) {
  // The first number makes a table of 1024 slots, which takes 512 numbers; the next call doubles
  // it to 2048.
  if ((count_ + 1) * 2 > slots_.size()) {
    // At most half full, so that every search ends soon on a free slot.
    std::vector<std::int64_t> old(std::max<std::size_t>(slots_.size() * 2, 1024), kEmpty);
    // The numbers are put in again because their slots depend on the table's size. The new table
    // is at most a quarter full with them, so these inner calls do not grow it again.
    old.swap(slots_);
    count_ = 0;
    for (const std::int64_t kept : old) {
      if (kept != kEmpty) Insert(static_cast<std::int32_t>(kept));
    }
  }
  std::int64_t& slot = slots_[SlotOf(number)];
  // A number that is already there changes nothing, so count_ counts distinct numbers.
  if (slot == kEmpty) {
    slot = number;
    ++count_;
  }
}

void TTablesCommon::NumberSet::Clear() {
  slots_.clear();
  count_ = 0;
}

void TTablesCommon::BeginTaishoKnown() {
  // Switched off first, so that an exception below leaves the set unused for this import.
  taishoKnownInUse_ = false;
  try {
    platform::Database& horses = dm_.conHorse;
    const std::uint64_t serial = horses.OpenSerial();
    const std::int64_t version = serial != 0 ? horses.DataVersion() : 0;
    // The numbers of an earlier import are kept only if the database is still in the same opening
    // and reports the same data version; otherwise rows may have gone in the meantime.
    if (serial == 0 || serial != taishoOpenSerial_ || version != taishoDataVersion_) {
      taishoKnown_.Clear();
      taishoOpenSerial_ = serial;
      taishoDataVersion_ = version;
    }
    taishoKnownInUse_ = serial != 0;
  } catch (const std::exception&) {
    // Unchecked, nothing kept is trusted: every horse is searched.
    taishoKnown_.Clear();
    // No open database has serial 0, so the next BeginTaishoKnown starts with an empty set.
    taishoOpenSerial_ = 0;
  }
}

void TTablesCommon::EndTaishoKnown(bool committed) {
  taishoKnownInUse_ = false;
  // A rollback takes back the rows the transaction added.
  if (!committed) {
    taishoKnown_.Clear();
    taishoOpenSerial_ = 0;
  }
}

// ---- Payouts -------------------------------------------------------------------------------

int TTablesCommon::ReflectHR() {
  platform::DbTable& table = dm_.tblHR;
  try {
    CopyRecord(bufferHR_, kRecordLengthHR, "HR");
    const std::string_view r = bufferHR_;
    const bool found = table.Seek({DateKey(DateField(r, 12, 19, "開催年月日")), AsIs(r, 20, 21, "競馬場コード"),
                                   StrictNumber(r, 26, 27, "レース番号")});
    // Payouts have a rule of their own: kind "9" deletes where RaceRule would edit, and a final
    // record gets no special treatment.
    if (found) {
      if (StoredRowNewer(table)) return kTablesStoredNewer;
      // "9" (payout cancelled) removes the race's payouts like a deletion.
      if (DataKubun == '0' || DataKubun == '9') {
        table.Delete();
        return kTablesOk;
      }
      // Reached for an existing row only, after "0" and "9" have been dealt with; a kind other
      // than "1" to "8" fails the record and leaves the row as it is.
      if (DataKubun < '1' || DataKubun > '8') {
        throw std::runtime_error(std::string("the data kind \"") + DataKubun + "\" is not a number");
      }
      table.Edit();
    } else {
      if (DataKubun == '0' || DataKubun == '9') return kTablesOk;
      table.Append();
    }
    return UpdateHR();
  } catch (const std::exception& e) {
    CancelEdit(table);
    LogFailure("ReflectHR", e.what(), RecordHeadDetail(), true);
  }
  return kTablesFailure;
}

int TTablesCommon::UpdateHR() {
  return PostRow(dm_.tblHR, "UpdateHR", [this] { WriteHRColumns(dm_.tblHR, bufferHR_); });
}

// ---- Jockeys -------------------------------------------------------------------------------

int TTablesCommon::ReflectKS() {
  platform::DbTable& table = dm_.tblKS;
  try {
    CopyRecord(bufferKS_, kRecordLengthKS, "KS");
    const bool found = table.Seek({StrictNumber(bufferKS_, 12, 16, "騎手コード")});
    int status = kTablesOk;
    // With digitRequired false, a jockey's row is edited whatever character the data kind is,
    // apart from "0", which deletes it.
    if (MasterRule(table, found, false, status) == RuleStep::Done) return status;
    return UpdateKS();
  } catch (const std::exception& e) {
    CancelEdit(table);
    LogFailure("ReflectKS", e.what(), RecordHeadDetail(), true);
  }
  return kTablesFailure;
}

int TTablesCommon::UpdateKS() {
  return PostRow(dm_.tblKS, "UpdateKS", [this] { WriteKSColumns(dm_.tblKS, bufferKS_); });
}

// ---- Day files -----------------------------------------------------------------------------

int TTablesCommon::ReflectO1Text() { return dayText_.ReflectO1Text(std::move(RecordText), MakeDate); }
int TTablesCommon::ReflectO2Text() { return dayText_.ReflectO2Text(std::move(RecordText), MakeDate); }
int TTablesCommon::ReflectO3Text() { return dayText_.ReflectO3Text(std::move(RecordText), MakeDate); }
int TTablesCommon::ReflectO4Text() { return dayText_.ReflectO4Text(std::move(RecordText), MakeDate); }
int TTablesCommon::ReflectO5Text() { return dayText_.ReflectO5Text(std::move(RecordText), MakeDate); }
int TTablesCommon::ReflectO6Text() { return dayText_.ReflectO6Text(std::move(RecordText), MakeDate); }
void TTablesCommon::ClearDayText() {
  // Live data has no later point that syncs: each of its day files is flushed when saved.
  dayText_.DeferSync(false);
  dayText_.ClearDayText();
}

int TTablesCommon::SyncToDisk() {
  try {
    // Flushes the day files whose syncing OpenTables put off. It has to succeed before the
    // import's from-time is stored, or a crash could lose data that would not be fetched again.
    dayText_.SyncDayText();
    return kTablesOk;
  } catch (const std::exception& e) {
    LogFailure("SyncToDisk", e.what(), Config != nullptr ? Config->DatabaseDir : std::string(), false);
    return kTablesFailure;
  }
}
// Unlike CloseTables, this lets an exception through to the caller.
void TTablesCommon::SaveDayText() { dayText_.SaveDayText(); }

// ---- Live data -----------------------------------------------------------------------------

int TTablesCommon::ReflectSokuhoRecord(std::string_view recordText) {
  try {
    // Keeps RecordText and the header in step with the live record, because AddSokuhoText,
    // ReflectSokuhoTC and ReflectSokuhoCC pass RecordText on.
    TakeRecord(recordText);
  } catch (const std::exception& e) {
    LogFailure("ReflectSokuhoRecord", e.what(), RecordHeadDetail(), true);
    return kTablesFailure;
  }
  return sokuho_.ReflectSokuhoRecord(recordText);
}
int TTablesCommon::OpenSokuhoTables() { return sokuho_.OpenSokuhoTables(); }
int TTablesCommon::CloseSokuhoTables(int commit) { return sokuho_.CloseSokuhoTables(commit); }
void TTablesCommon::BeginSokuhoText(platform::Date raceDate) { sokuho_.BeginSokuhoText(raceDate); }
int TTablesCommon::WriteSokuhoText(platform::Date raceDate) { return sokuho_.WriteSokuhoText(raceDate); }
int TTablesCommon::AddSokuhoText() {
  // sokuho_ works on a record of its own, so it is given the one in hand before each call that
  // needs it.
  sokuho_.SetRecord(RecordText);
  return sokuho_.AddSokuhoText();
}
int TTablesCommon::ReflectSokuhoTC() {
  sokuho_.SetRecord(RecordText);
  return sokuho_.ReflectSokuhoTC();
}
int TTablesCommon::ReflectSokuhoCC() {
  sokuho_.SetRecord(RecordText);
  return sokuho_.ReflectSokuhoCC();
}

// ---- Sire lines ----------------------------------------------------------------------------

void TTablesCommon::SetKeitoInfo() { keito_.SetKeitoInfo(); }
void TTablesCommon::SetUMKeitoInfo(std::int64_t F, std::int64_t FF, std::int64_t FFF) {
  keito_.SetUMKeitoInfo(F, FF, FFF);
}
void TTablesCommon::SetUMMFKeitoInfo(std::int64_t MF, std::int64_t MFF) { keito_.SetUMMFKeitoInfo(MF, MFF); }
void TTablesCommon::SetUMKeitoInfoSubFromHN(std::string_view side, std::int64_t start) {
  keito_.SetUMKeitoInfoSubFromHN(side, start);
}
bool TTablesCommon::ColorFileExists(std::int64_t HanshokuNo) const { return keito_.ColorFileExists(HanshokuNo); }
void TTablesCommon::LoadColorFile(std::int64_t HanshokuNo) { keito_.LoadColorFile(HanshokuNo); }

bool TTablesCommon::IsHorseKind(std::string_view kind) const {
  return RecordKindCode(kind) == RecordKindCode(side_ == TablesSide::Central ? "UM" : "NU");
}

// HN and BT are the kinds whose import makes earlier reads of the sire lines out of date.
bool TTablesCommon::IsHorseLineKind(std::string_view kind) {
  const int code = RecordKindCode(kind);
  return code == RecordKindCode("HN") || code == RecordKindCode("BT");
}

// Without settings the sire lines are updated, just as when the setting is on.
bool TTablesCommon::KeitoUpdateWhenInsert() { return Config == nullptr || Config->KeitoUpdateWhenInsert; }

// ---- Failures ------------------------------------------------------------------------------

void TTablesCommon::LogFailure(std::string_view method, const std::string& content, const std::string& detail,
                               bool withRecord) const {
  // Without a log the failure is dropped silently and the caller has just the returned status to
  // go by.
  if (ErrorLog == nullptr) return;
  ErrorLog->WriteError(kTablesFailure, label_ + std::string(method), content, detail);
  if (withRecord) ErrorLog->AddLine(ForLog(WithoutLineEnd(RecordText)));
}

std::string TTablesCommon::RecordHeadDetail() const {
  // The first 19 characters are the record kind, the data kind, the creation date and the start of
  // the key, which for races is the full date. A shorter record is shown as far as it goes.
  return ForLog(std::string_view(RecordText).substr(0, std::min<std::size_t>(19, RecordText.size())));
}

// Called from catch blocks, where a second exception would hide the first, so anything thrown here
// is swallowed. A table that is closed or just browsing has nothing to cancel, which makes a
// second call harmless.
void TTablesCommon::CancelEdit(platform::DbTable& table) noexcept {
  try {
    if (table.IsOpen() && table.State() != platform::DbTable::EditState::Browse) table.Cancel();
  } catch (...) {
  }
}
