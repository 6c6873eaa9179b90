// Every stored column of every record kind, read from its own characters. The layouts below are
// typed from the published record formats (first and last character, conversion), not taken
// from the stores; each record gives every field a value of its own, so a column cut from the
// wrong characters, or a field moved by one, shows as a wrong value.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "import/ClassTablesJV.h"
#include "import/ClassTablesNV.h"
#include "tests/import/TablesTestSupport.h"

using namespace tables_test;

namespace {

// Builds one synthetic record per kind from a list of column positions, puts it through the stores
// and compares every listed column of the resulting row with the text it should hold. A layout
// function gives the positions, MakeRecord fills them and works out the expected texts in the same
// pass, Store or StoreLive writes the record, and ExpectColumns reads it back by column name. The
// conversion chosen from Conv decides both what goes into a field and what text must come out.
// RaceKind repeats this for both stores and both import paths; the master kinds go through the
// stored import alone.
enum class Conv { AsIs, Trimmed, TrimmedWide, Number, Strict, Big, Date, DateOrKeep, NumberText, Weight };

// Positions are 1-based Shift-JIS bytes with both ends included, so 4 to 11 is eight bytes wide.
// The column name serves twice: quoted in the SELECT, and as the key of the expected text, so it
// must match the table's column exactly and be unique within a layout.
struct Field {
  std::string column;
  std::size_t first;
  std::size_t last;
  Conv conv;
};

using Layout = std::vector<Field>;

// name1 .. name<count>, the n-th at `at` + step × (n − 1), `width` characters each.
void Family(Layout& layout, const std::string& name, int count, std::size_t at, std::size_t step, std::size_t width,
            Conv conv) {
  for (int n = 1; n <= count; ++n) {
    // 本賞金 with at 714, step 8 and width 8 gives 714-721 for the first and 762-769 for the seventh.
    // A step larger than the width leaves a gap that belongs to another family or to no stored
    // column.
    const std::size_t first = at + step * static_cast<std::size_t>(n - 1);
    layout.push_back({name + std::to_string(n), first, first + width - 1, conv});
  }
}

// Every layout starts with these two, so they are always fields 1 and 2 when MakeRecord numbers
// them. Characters 1-2 are missing here because MakeRecord writes the kind there itself.
Layout Head() { return {{"データ区分", 3, 3, Conv::AsIs}, {"データ作成年月日", 4, 11, Conv::Date}}; }

// A field's value comes from its place in this list, so inserting or reordering entries changes
// the generated values of those after it; the expected texts follow along. Stretches that no entry
// covers, such as 28-32, stay "#" in the record.
Layout RALayout() {
  Layout l = Head();
  l.insert(l.end(), {{"開催年月日", 12, 19, Conv::Date},
                     {"競馬場コード", 20, 21, Conv::AsIs},
                     {"開催回", 22, 23, Conv::Strict},
                     {"開催日目", 24, 25, Conv::Strict},
                     {"レース番号", 26, 27, Conv::Strict},
                     {"競走名本題", 33, 92, Conv::TrimmedWide},
                     {"競走名略称10文字", 573, 592, Conv::TrimmedWide},
                     {"競走名略称3文字", 605, 610, Conv::TrimmedWide},
                     {"重賞回次", 612, 614, Conv::Number},
                     {"グレードコード", 615, 615, Conv::AsIs},
                     {"競走種別コード", 617, 618, Conv::Number},
                     {"競走記号コード", 619, 621, Conv::AsIs},
                     {"重量種別コード", 622, 622, Conv::Number},
                     {"競走条件コード最若年条件", 635, 637, Conv::Number},
                     {"競走条件名称", 638, 697, Conv::TrimmedWide},
                     {"距離", 698, 701, Conv::Number},
                     {"トラックコード", 706, 707, Conv::Number},
                     {"コース区分", 710, 711, Conv::AsIs}});
  Family(l, "本賞金", 7, 714, 8, 8, Conv::Number);
  // The three adjacent one-character codes at 888, 889 and 890 are fields 32, 33 and 34 and get 6,
  // 7 and 8, so reading a neighbour's character gives a wrong number.
  l.insert(l.end(), {{"発走時刻", 874, 877, Conv::AsIs},
                     {"登録頭数", 882, 883, Conv::Number},
                     {"出走頭数", 884, 885, Conv::Number},
                     {"入線頭数", 886, 887, Conv::Number},
                     {"天候コード", 888, 888, Conv::Number},
                     {"芝馬場状態コード", 889, 889, Conv::NumberText},
                     {"ダート馬場状態コード", 890, 890, Conv::NumberText}});
  // The 25th lap takes 963-965, ending right before 障害マイルタイム at 966.
  Family(l, "ラップタイム", 25, 891, 3, 3, Conv::Number);
  l.insert(l.end(), {{"障害マイルタイム", 966, 969, Conv::Number},
                     {"前３ハロン", 970, 972, Conv::Number},
                     {"前４ハロン", 973, 975, Conv::Number},
                     {"後３ハロン", 976, 978, Conv::Number},
                     {"後４ハロン", 979, 981, Conv::Number}});
  // The two corner families interleave in blocks of 72 bytes: corner digit at 982, an unlisted
  // byte at 983, the passing order in 984-1053, then the next block at 1054. Both therefore need
  // the same step.
  Family(l, "コーナー", 4, 982, 72, 1, Conv::Number);
  Family(l, "各通過順位", 4, 984, 72, 70, Conv::Trimmed);
  return l;
}

Layout SELayout() {
  Layout l = Head();
  // 負担重量 is field 21 and gets 877, expected back as "87.7". 馬体重, 増減符号 and 増減差 are kept as text, so
  // they are filled with letters, which would not pass through a numeric conversion unchanged.
  l.insert(l.end(), {{"開催年月日", 12, 19, Conv::Date},
                     {"競馬場コード", 20, 21, Conv::AsIs},
                     {"開催回", 22, 23, Conv::Strict},
                     {"開催日目", 24, 25, Conv::Strict},
                     {"レース番号", 26, 27, Conv::Strict},
                     {"枠番", 28, 28, Conv::Strict},
                     {"馬番", 29, 30, Conv::Strict},
                     {"血統登録番号", 31, 40, Conv::Strict},
                     {"馬名", 41, 76, Conv::TrimmedWide},
                     {"馬記号コード", 77, 78, Conv::Number},
                     {"性別コード", 79, 79, Conv::Number},
                     {"品種コード", 80, 80, Conv::AsIs},
                     {"毛色コード", 81, 82, Conv::Number},
                     {"馬齢", 83, 84, Conv::Number},
                     {"東西所属コード", 85, 85, Conv::Number},
                     {"調教師コード", 86, 90, Conv::Number},
                     {"調教師名略称", 91, 98, Conv::AsIs},
                     {"馬主コード", 99, 104, Conv::Number},
                     {"負担重量", 289, 291, Conv::Weight},
                     {"ブリンカー使用区分", 295, 295, Conv::Number},
                     {"騎手コード", 297, 301, Conv::Number},
                     {"騎手名略称", 307, 314, Conv::AsIs},
                     {"騎手見習コード", 323, 323, Conv::Number},
                     {"馬体重", 325, 327, Conv::AsIs},
                     {"増減符号", 328, 328, Conv::AsIs},
                     {"増減差", 329, 331, Conv::AsIs},
                     {"異常区分コード", 332, 332, Conv::Number},
                     {"入線順位", 333, 334, Conv::Number},
                     {"確定着順", 335, 336, Conv::Number},
                     {"走破タイム", 339, 342, Conv::Number},
                     {"着差コード", 343, 345, Conv::AsIs},
                     {"＋着差コード", 346, 348, Conv::AsIs},
                     {"＋＋着差コード", 349, 351, Conv::AsIs},
                     {"コーナーでの順位1", 352, 353, Conv::Number},
                     {"コーナーでの順位2", 354, 355, Conv::Number},
                     {"コーナーでの順位3", 356, 357, Conv::Number},
                     {"コーナーでの順位4", 358, 359, Conv::Number},
                     {"単勝人気順", 364, 365, Conv::Number},
                     {"後３ハロンタイム", 391, 393, Conv::Number},
                     {"タイム差", 532, 535, Conv::Number},
                     {"今回レース脚質判定", 553, 553, Conv::Number}});
  return l;
}

Layout HRLayout() {
  Layout l = Head();
  // Character 55 has no entry, so the flags jump from 54 to 56; a reader that ran straight on
  // would meet "#" for 馬単. The eight flags are fields 10 to 17 and get 2 to 9, all different.
  l.insert(l.end(), {{"開催年月日", 12, 19, Conv::Date},
                     {"競馬場コード", 20, 21, Conv::AsIs},
                     {"開催回", 22, 23, Conv::Strict},
                     {"開催日目", 24, 25, Conv::Strict},
                     {"レース番号", 26, 27, Conv::Strict},
                     {"登録頭数", 28, 29, Conv::Strict},
                     {"出走頭数", 30, 31, Conv::Strict},
                     {"返還フラグ　単勝", 50, 50, Conv::Strict},
                     {"返還フラグ　複勝", 51, 51, Conv::Strict},
                     {"返還フラグ　枠連", 52, 52, Conv::Strict},
                     {"返還フラグ　馬連", 53, 53, Conv::Strict},
                     {"返還フラグ　ワイド", 54, 54, Conv::Strict},
                     {"返還フラグ　馬単", 56, 56, Conv::Strict},
                     {"返還フラグ　3連複", 57, 57, Conv::Strict},
                     {"返還フラグ　3連単", 58, 58, Conv::Strict}});
  // The three refund families lie end to end: 59-86, 87-94 and 95-102, with the payouts starting
  // at 103. Their one-digit values repeat after nine fields, so a shift of one to eight places
  // within them shows.
  Family(l, "返還馬番情報", 28, 59, 1, 1, Conv::Strict);
  Family(l, "返還枠番情報", 8, 87, 1, 1, Conv::Strict);
  Family(l, "返還同枠情報", 8, 95, 1, 1, Conv::Strict);
  // Each payout block is described by two families with the same step, one for the number and one
  // for the amount behind it. Here a block is 13 bytes: number in 103-104, amount in 105-113, and
  // two unlisted bytes before the next block at 116.
  Family(l, "単勝払戻馬番", 3, 103, 13, 2, Conv::AsIs);
  Family(l, "単勝払戻払戻金", 3, 105, 13, 9, Conv::Number);
  Family(l, "複勝払戻馬番", 5, 142, 13, 2, Conv::AsIs);
  Family(l, "複勝払戻払戻金", 5, 144, 13, 9, Conv::Number);
  Family(l, "枠連払戻組番", 3, 207, 13, 2, Conv::AsIs);
  Family(l, "枠連払戻払戻金", 3, 209, 13, 9, Conv::Number);
  Family(l, "馬連払戻組番", 3, 246, 16, 4, Conv::AsIs);
  Family(l, "馬連払戻払戻金", 3, 250, 16, 9, Conv::Number);
  Family(l, "ワイド払戻組番", 7, 294, 16, 4, Conv::AsIs);
  Family(l, "ワイド払戻払戻金", 7, 298, 16, 9, Conv::Number);
  // The seven ワイド blocks end at 405, so 406-453 is a stretch of 48 bytes without a stored column.
  // Continuing straight from ワイド would read "#" here.
  Family(l, "馬単払戻組番", 6, 454, 16, 4, Conv::AsIs);
  Family(l, "馬単払戻払戻金", 6, 458, 16, 9, Conv::Number);
  Family(l, "3連複払戻組番", 3, 550, 18, 6, Conv::AsIs);
  Family(l, "3連複払戻払戻金", 3, 556, 18, 9, Conv::Number);
  Family(l, "3連単払戻組番", 6, 604, 19, 6, Conv::AsIs);
  Family(l, "3連単払戻払戻金", 6, 610, 19, 9, Conv::Number);
  return l;
}

// UM and NU: the same layout but for where the running-style counts sit.
Layout HorseLayout(std::size_t runningStyleAt) {
  Layout l = Head();
  // The ancestors sit in 46-byte slots from 205 on, ten for the number and 36 for the name. Slots
  // 1, 2, 3, 5, 7 and 11 are listed; the others stay "#", so a wrong slot, such as 343 instead of
  // 389 for 母父, is caught.
  l.insert(l.end(), {{"血統登録番号", 12, 21, Conv::Strict},
                     {"競走馬抹消区分", 22, 22, Conv::AsIs},
                     {"競走馬登録年月日", 23, 30, Conv::Date},
                     {"競走馬抹消年月日", 31, 38, Conv::DateOrKeep},
                     {"生年月日", 39, 46, Conv::DateOrKeep},
                     {"馬名", 47, 82, Conv::TrimmedWide},
                     {"馬名半角カナ", 83, 118, Conv::Trimmed},
                     {"馬名欧字", 119, 178, Conv::Trimmed},
                     {"馬記号コード", 199, 200, Conv::Number},
                     {"性別コード", 201, 201, Conv::Number},
                     {"品種コード", 202, 202, Conv::AsIs},
                     {"毛色コード", 203, 204, Conv::Number},
                     {"繁殖登録番号父", 205, 214, Conv::Big},
                     {"馬名父", 215, 250, Conv::TrimmedWide},
                     {"繁殖登録番号母", 251, 260, Conv::Big},
                     {"馬名母", 261, 296, Conv::TrimmedWide},
                     {"繁殖登録番号父父", 297, 306, Conv::Big},
                     {"馬名父父", 307, 342, Conv::TrimmedWide},
                     {"繁殖登録番号母父", 389, 398, Conv::Big},
                     {"馬名母父", 399, 434, Conv::TrimmedWide},
                     {"繁殖登録番号父父父", 481, 490, Conv::Big},
                     {"馬名父父父", 491, 526, Conv::TrimmedWide},
                     {"繁殖登録番号母父父", 665, 674, Conv::Big},
                     {"馬名母父父", 675, 710, Conv::TrimmedWide},
                     {"東西所属コード", 849, 849, Conv::Number},
                     {"調教師コード", 850, 854, Conv::Number},
                     {"調教師名略称", 855, 862, Conv::TrimmedWide},
                     {"招待地域名", 863, 882, Conv::TrimmedWide},
                     {"生産者コード", 883, 890, Conv::Number},
                     {"生産者名法人格無", 891, 962, Conv::TrimmedWide},
                     {"産地名", 963, 982, Conv::TrimmedWide},
                     {"馬主コード", 983, 988, Conv::Number},
                     {"馬主名法人格無", 989, 1052, Conv::TrimmedWide}});
  // With a start of 1593 the four counts take 1593-1604, with 1476 they take 1476-1487. Nothing
  // else depends on the parameter.
  Family(l, "脚質傾向", 4, runningStyleAt, 3, 3, Conv::Number);
  return l;
}

Layout HNLayout() {
  Layout l = Head();
  // Two kinds of ten-digit number meet here: 繁殖登録番号 gets 3000003003, above the signed 32-bit
  // range, while 血統登録番号 gets 2000000004, which still fits. Characters 22-29 and 40 belong to no
  // listed column.
  l.insert(l.end(), {{"繁殖登録番号", 12, 21, Conv::Big},
                     {"血統登録番号", 30, 39, Conv::Strict},
                     {"馬名", 41, 76, Conv::TrimmedWide},
                     {"馬名半角カナ", 77, 116, Conv::Trimmed},
                     {"馬名欧字", 117, 196, Conv::Trimmed},
                     {"生年", 197, 200, Conv::Strict},
                     {"性別コード", 201, 201, Conv::Number},
                     {"品種コード", 202, 202, Conv::AsIs},
                     {"毛色コード", 203, 204, Conv::Number},
                     {"繁殖馬持込区分", 205, 205, Conv::Number},
                     {"輸入年", 206, 209, Conv::Number},
                     {"産地名", 210, 229, Conv::AsIs},
                     {"父繁殖登録番号", 230, 239, Conv::Big},
                     {"母繁殖登録番号", 240, 249, Conv::Big}});
  return l;
}

Layout BTLayout() {
  Layout l = Head();
  // 系統説明 is 6800 bytes wide and is filled as "名6", 6796 blanks and "e", so the stored text must be
  // complete to its last character.
  l.insert(l.end(), {{"繁殖登録番号", 12, 21, Conv::Big},
                     {"系統ID", 22, 51, Conv::Trimmed},
                     {"系統名", 52, 87, Conv::TrimmedWide},
                     {"系統説明", 88, 6887, Conv::TrimmedWide}});
  return l;
}

Layout BRLayout() {
  Layout l = Head();
  // 生産者コード is kept as text here and is filled with "RSTUVWXY", whereas the horse layout reads a
  // column of that name as a number. The 累計 block repeats the 本年 block 60 bytes later: 424, 428
  // and 448 become 484, 488 and 508.
  l.insert(l.end(), {{"生産者コード", 12, 19, Conv::AsIs},
                     {"生産者名法人格有", 20, 91, Conv::TrimmedWide},
                     {"生産者名法人格無", 92, 163, Conv::TrimmedWide},
                     {"生産者名半角カナ", 164, 235, Conv::Trimmed},
                     {"生産者名欧字", 236, 403, Conv::Trimmed},
                     {"生産者住所自治省名", 404, 423, Conv::TrimmedWide},
                     {"本年設定年", 424, 427, Conv::Strict},
                     {"本年本賞金", 428, 437, Conv::Big},
                     {"本年着回数", 448, 483, Conv::AsIs},
                     {"累計設定年", 484, 487, Conv::Strict},
                     {"累計本賞金", 488, 497, Conv::Big},
                     {"累計着回数", 508, 543, Conv::AsIs}});
  return l;
}

Layout KSLayout() {
  Layout l = Head();
  l.insert(l.end(), {{"騎手コード", 12, 16, Conv::Strict},
                     {"騎手名", 42, 75, Conv::TrimmedWide},
                     {"騎手東西所属コード", 231, 231, Conv::Number},
                     {"招待地域名", 232, 251, Conv::TrimmedWide}});
  return l;
}

// A record of `kind` in which the n-th field of `layout` holds a value of its own (the n-th
// value of its kind of field; neighbours always differ), with the expected stored text of each
// column. Every field is filled to both ends with characters that are no blank, and what lies
// between fields is "#", so that a field cut one character too early or too late reads
// something else: a different text, or "#" where a number belongs.
struct DistinctRecord {
  std::string text;
  std::map<std::string, std::string> expected;
};

// Pads with leading zeros; a value with more digits than `width` comes back uncut, and the width
// check in MakeRecord then reports it. The comparison before the subtraction keeps the unsigned
// difference from wrapping.
std::string Digits(std::int64_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

// `fixed` gives raw values (UTF-8) for the fields whose content the rule looks at.
DistinctRecord MakeRecord(std::string_view kind, std::size_t length, const Layout& layout,
                          const std::map<std::string, std::string>& fixed = {}) {
  // The two bytes left out are the CR LF appended below, so the finished line has exactly `length`
  // bytes. A layout must end before them, since the fields are written afterwards and would
  // overwrite them.
  std::string line(length - 2, '#');
  line.replace(0, 2, kind);
  line += "\r\n";
  DistinctRecord out;
  static const std::string letters = "ABCDEFGHJKLMNPQRSTUVWXYZ";
  std::int64_t n = 0;
  for (const Field& f : layout) {
    // Counts fixed fields too, so fixing one value leaves those of all other fields unchanged.
    ++n;
    const std::size_t width = f.last - f.first + 1;
    std::string raw;
    std::string expected;
    // A fixed value is expected back unchanged, so it suits fields whose stored text equals the
    // raw text, such as "7" or "1"; a date or a number with leading zeros would need a different
    // expectation.
    if (const auto it = fixed.find(f.column); it != fixed.end()) {
      raw = it->second;
      expected = raw;
    } else {
      switch (f.conv) {
        // The start moves five places per field through 24 letters; as 5 and 24 share no factor,
        // starts repeat only after 24 fields. Field 4 with two characters gets "WX".
        case Conv::AsIs:
          // The whole width: letters from a different start for every field.
          for (std::size_t k = 0; k < width; ++k) raw += letters[(static_cast<std::size_t>(n) * 5 + k) % letters.size()];
          expected = raw;
          break;
        case Conv::Trimmed:
        case Conv::TrimmedWide: {
          // A marker and the number, blanks inside, and a last character that is no blank; the
          // wide texts begin with a double-byte character.
          const std::string head = (f.conv == Conv::Trimmed ? "t" : "名") + std::to_string(n);
          // Measured in Shift-JIS because 名 takes two bytes there but three in UTF-8, and the
          // field width counts record bytes.
          const std::size_t headBytes = platform::Utf8ToSjis(head).size();
          // Needs a field at least one byte wider than the head, or the unsigned count wraps. The
          // tightest case is 競走名略称3文字: field 10, six bytes, "名10 e". Trimming must leave this text
          // as it is, since both ends are filled and the inner blanks belong to it.
          raw = head + std::string(width - headBytes - 1, ' ') + "e";
          expected = raw;
          break;
        }
        case Conv::Number:
        case Conv::Strict:
        case Conv::NumberText:
        case Conv::Weight: {
          // 1..9 for one character, two and more digits otherwise, within 32 bits.
          std::int64_t value = 0;
          if (width == 1) {
            // Never 0, so a stored zero or default cannot pass for the field's value.
            value = 1 + n % 9;
          } else if (width >= 10) {
            value = 2000000000 + n;
          } else {
            std::int64_t top = 1;
            for (std::size_t k = 0; k < width; ++k) top *= 10;
            // Starts at the lowest number with full width, so there is no leading zero whose loss
            // would go unnoticed. For width 2 and field 5: 10 + 185 % 90 = 15; field 6 gives 52.
            value = top / 10 + (n * 37) % (top - top / 10);
          }
          raw = Digits(value, width);
          if (f.conv == Conv::Weight) {
            // Tenths with the decimal part dropped when it is zero: 877 gives "87.7", 570 would
            // give "57".
            expected = std::to_string(value / 10) + (value % 10 != 0 ? "." + std::to_string(value % 10) : "");
          } else {
            expected = std::to_string(value);
          }
          break;
        }
        case Conv::Big:
          // Beyond 32 bits, kept exactly.
          raw = Digits(3000000000LL + n * 1001, width);
          expected = std::to_string(3000000000LL + n * 1001);
          break;
        case Conv::Date:
        case Conv::DateOrKeep: {
          // The day stays within 1 to 28, so the date exists in every month. Field 2 gives
          // 19920303, expected as "1992-03-03". DateOrKeep gets a real date as well, so both
          // conversions expect the same form.
          const int year = 1990 + static_cast<int>(n % 30);
          const int month = 1 + static_cast<int>(n % 12);
          const int day = 1 + static_cast<int>(n % 28);
          raw = std::to_string(year) + Digits(month, 2) + Digits(day, 2);
          expected = std::to_string(year) + "-" + Digits(month, 2) + "-" + Digits(day, 2);
          break;
        }
      }
    }
    const std::string sjis = platform::Utf8ToSjis(raw);
    // A raw text of another width would make the replacement below lengthen or shorten the line
    // and move every later field, so the column at fault is named here first.
    EXPECT_EQ(sjis.size(), width) << f.column;
    line.replace(f.first - 1, width, sjis);
    out.expected[f.column] = expected;
  }
  out.text = line;
  return out;
}

class RecordPositions : public TablesFixture {
 protected:
  // Checks every column of `layout` in the only row of `table`.
  void ExpectColumns(platform::Database& db, const std::string& table, const Layout& layout,
                     const DistinctRecord& record) {
    // The SELECT below has no WHERE clause, so its answer is meaningful only with exactly one row.
    // A failed ASSERT leaves this function, not the calling test.
    ASSERT_EQ(Count(db, table), 1) << table;
    for (const Field& f : layout) {
      // The positions of the layout are used for this message alone; the expected text comes from
      // the record by column name.
      SCOPED_TRACE(table + "." + f.column + " (" + std::to_string(f.first) + "-" + std::to_string(f.last) + ")");
      const auto value = Value(db, "SELECT \"" + f.column + "\" FROM \"" + table + "\"");
      ASSERT_TRUE(value.has_value());
      // Numbers, dates and texts are all compared in their text form. at() throws if the record
      // was built from a layout without this column.
      EXPECT_EQ(value->AsText(), record.expected.at(f.column));
    }
  }

  // The record through the stored import of `store`: its kind's tables, the record, a commit.
  static void Store(TTablesCommon& store, std::string_view kind, const DistinctRecord& record) {
    // The calls depend on each other: tables open first, then the record, then the close with true
    // for the commit, before which the row need not be visible to ExpectColumns.
    ASSERT_EQ(store.OpenTables(kind), 0);
    EXPECT_EQ(store.ReflectRecord(record.text), 0);
    ASSERT_EQ(store.CloseTables(kind, true), 0);
  }

  // The record through the live store of `store`, in a live transaction of its own.
  static void StoreLive(TTablesCommon& store, const DistinctRecord& record) {
    ASSERT_EQ(store.OpenSokuhoTables(), 0);
    EXPECT_EQ(store.ReflectSokuhoRecord(record.text), 0);
    ASSERT_EQ(store.CloseSokuhoTables(1), 0);
  }

  // Race tables: through both stores, stored and live, each into an emptied table.
  void RaceKind(std::string_view kind, std::size_t length, const std::string& table, const Layout& layout,
                const std::map<std::string, std::string>& fixed) {
    // One record serves all four passes, so both stores and both paths are held to identical
    // expectations.
    const DistinctRecord record = MakeRecord(kind, length, layout, fixed);
    for (const bool central : {true, false}) {
      std::unique_ptr<TTablesCommon> store;
      if (central) {
        store = std::make_unique<TJVTables>();
      } else {
        store = std::make_unique<TNVTables>();
      }
      for (const bool live : {false, true}) {
        SCOPED_TRACE(std::string(central ? "central" : "local") + (live ? " live" : " stored"));
        // Without this, the row of the previous pass would still be there, and a pass that stored
        // nothing would be taken for a good one.
        dm_->conRace.Execute("DELETE FROM \"" + table + "\"");
        if (live) {
          StoreLive(*store, record);
        } else {
          Store(*store, kind, record);
        }
        ExpectColumns(dm_->conRace, table, layout, record);
      }
    }
  }
};

TEST_F(RecordPositions, RA) {
  // The data kind decides whether a record is stored at all, so it is fixed to one that adds a new
  // row on both sides; left to MakeRecord it would be the letter "F".
  RaceKind("RA", kRecordLengthRA, "レース詳細", RALayout(), {{"データ区分", "7"}});
}

TEST_F(RecordPositions, SE) {
  // 品種コード "1": a thoroughbred's weight in tenths, on both sides.
  const Layout layout = SELayout();
  RaceKind("SE", kRecordLengthSE, "馬毎レース情報", layout, {{"データ区分", "7"}, {"品種コード", "1"}});
  // The runner's horse in the work table, from the same characters.
  const DistinctRecord record =
      MakeRecord("SE", kRecordLengthSE, layout, {{"データ区分", "7"}, {"品種コード", "1"}});
  // MakeRecord depends on nothing but its arguments, so `record` equals the one RaceKind has just
  // stored. RaceKind does not empty these two work tables, yet each must hold a single row after
  // all four passes.
  const Layout taisho = {{"血統登録番号", 31, 40, Conv::Strict}, {"馬名", 41, 76, Conv::TrimmedWide}};
  ExpectColumns(dm_->conHorse, "UM対象", taisho, record);
  ExpectColumns(dm_->conHorse, "NU対象", taisho, record);
}

TEST_F(RecordPositions, HR) {
  RaceKind("HR", kRecordLengthHR, "払戻", HRLayout(), {{"データ区分", "7"}});
}

TEST_F(RecordPositions, KS) {
  const Layout layout = KSLayout();
  const DistinctRecord record = MakeRecord("KS", kRecordLengthKS, layout, {{"データ区分", "1"}});
  for (const bool central : {true, false}) {
    SCOPED_TRACE(central ? "central" : "local");
    // Emptied for each store, so the second one cannot pass on the row left by the first.
    dm_->conMaster.Execute("DELETE FROM \"騎手マスタ\"");
    std::unique_ptr<TTablesCommon> store;
    if (central) {
      store = std::make_unique<TJVTables>();
    } else {
      store = std::make_unique<TNVTables>();
    }
    Store(*store, "KS", record);
    ExpectColumns(dm_->conMaster, "騎手マスタ", layout, record);
  }
}

TEST_F(RecordPositions, UM) {
  const Layout layout = HorseLayout(1593);
  const DistinctRecord record = MakeRecord("UM", kRecordLengthUM, layout, {{"データ区分", "1"}});
  // This kind goes through one store and is written once into the fixture's new databases, so the
  // table needs no emptying first.
  TJVTables store;
  Store(store, "UM", record);
  ExpectColumns(dm_->conHorse, "UM", layout, record);
}

TEST_F(RecordPositions, NU) {
  const Layout layout = HorseLayout(1476);
  const DistinctRecord record = MakeRecord("NU", kRecordLengthNU, layout, {{"データ区分", "1"}});
  TNVTables store;
  Store(store, "NU", record);
  ExpectColumns(dm_->conHorse, "NU", layout, record);
}

TEST_F(RecordPositions, HN) {
  const Layout layout = HNLayout();
  const DistinctRecord record = MakeRecord("HN", kRecordLengthHN, layout, {{"データ区分", "1"}});
  TJVTables store;
  Store(store, "HN", record);
  ExpectColumns(dm_->conHorse, "HN", layout, record);
}

TEST_F(RecordPositions, BT) {
  const Layout layout = BTLayout();
  const DistinctRecord record = MakeRecord("BT", kRecordLengthBT, layout, {{"データ区分", "1"}});
  TJVTables store;
  Store(store, "BT", record);
  ExpectColumns(dm_->conHorse, "BT", layout, record);
}

TEST_F(RecordPositions, BR) {
  const Layout layout = BRLayout();
  const DistinctRecord record = MakeRecord("BR", kRecordLengthBR, layout, {{"データ区分", "1"}});
  TJVTables store;
  Store(store, "BR", record);
  // Breeders are read from the master database, unlike the horse, breeding horse and sire line
  // kinds above, which are in the horse database.
  ExpectColumns(dm_->conMaster, "BR", layout, record);
}

}  // namespace
