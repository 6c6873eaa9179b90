/*
 * Translates racing codes to display texts and back, mostly by scanning constant tables with the
 * two Find overloads, one for numeric codes and one for text keys. Code texts that stand for
 * numbers pass through NumberOr first, with a fallback value that the caller's own tables or range
 * tests handle. The functions that cut or search by bytes convert the UTF-8 input to Shift-JIS,
 * split it into characters, work at character boundaries and convert back any piece of the input
 * they return. The only thing kept between calls is the word list behind Words(), built at first
 * use and then only read, so calls may come in any order.
 */
#include "core/UnitGeneralCodes.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/ProcessFormats.h"
#include "platform/CodePage.h"

namespace {

// The text is a view of a string literal in every table, so what Find takes from a row stays valid
// for the whole run.
struct CodeText {
  int code;
  std::string_view text;
};

struct KeyText {
  std::string_view key;
  std::string_view text;
};

// Scans from the top and returns the first matching row. No table row has an empty text, so with
// the default `otherwise` an empty result means that the code is unknown; CourseCodeToShortName
// relies on this.
template <std::size_t N>
std::string_view Find(const CodeText (&table)[N], int code, std::string_view otherwise = {}) {
  for (const auto& row : table) {
    if (row.code == code) return row.text;
  }
  return otherwise;
}

// Reports a missing key as nullopt, not as an empty text, so that callers can choose the fallback
// with value_or, even the key itself as CountryToName does. Keys are compared byte for byte:
// letter case and blanks count.
template <std::size_t N>
std::optional<std::string_view> Find(const KeyText (&table)[N], std::string_view key) {
  for (const auto& row : table) {
    if (row.key == key) return row.text;
  }
  return std::nullopt;
}

// Hexadecimal digits only (no sign, no prefix), at most 0x7FFFFFFF.
std::optional<int> ParseHex(std::string_view text) {
  // from_chars accepts a leading minus for a signed type, so it has to be refused beforehand.
  if (text.empty() || text.front() == '-') return std::nullopt;
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
  // Both tests are needed: "80000000" does not fit an int and sets ec, while "1G" or "0x1F" parse
  // without error but stop before the end of the text.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Callers pick a fallback outside the values they accept, such as 0 for course names or 99 for
// vote methods, so that bad text ends up in their unknown case.
int NumberOr(std::string_view text, int otherwise) { return TryStrToInt(text).value_or(otherwise); }

// Blanks and control characters around a field, as the records pad them.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  // Both loops compare bytes as unsigned. With a signed char, the bytes of Japanese characters
  // would be negative, pass for control characters and be cut off. A full-width blank is therefore
  // kept.
  return text;
}

// ---- Shift-JIS characters --------------------------------------------------------------------

bool IsSjisLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The characters of a Shift-JIS text, one or two bytes each.
std::vector<std::string_view> SjisCharacters(std::string_view sjis) {
  std::vector<std::string_view> chars;
  std::size_t i = 0;
  while (i < sjis.size()) {
    // A lead byte at the very end of the text has no partner and counts as one byte, so the index
    // never runs past the end. Half-width katakana lie outside both lead ranges and are one byte
    // wide as well.
    const std::size_t width =
        (IsSjisLeadByte(static_cast<unsigned char>(sjis[i])) && i + 1 < sjis.size()) ? 2 : 1;
    chars.push_back(sjis.substr(i, width));
    i += width;
  }
  return chars;
}

// Hands a failed conversion to the caller as nullopt, since each caller has its own answer for it:
// "その他" in NARJokenToClass, an empty string in the others.
std::optional<std::string> ToSjis(std::string_view utf8) {
  std::string out;
  if (!platform::TryConvert(utf8, platform::Encoding::Utf8, platform::Encoding::Cp932, out)) {
    return std::nullopt;
  }
  return out;
}

// Whether `pattern` starts at one of the character boundaries of `chars` and ends within the
// first `byteLimit` bytes. Matching only at boundaries keeps the trail byte of one character
// and the lead byte of the next from passing for a character of their own.
bool ContainsAtBoundary(const std::vector<std::string_view>& chars, std::string_view pattern,
                        std::size_t byteLimit = std::string_view::npos) {
  // front() and back() below need at least one element.
  if (chars.empty()) return false;
  const char* base = chars.front().data();
  // The views in `chars` must be adjacent slices of one string that is still alive, as
  // SjisCharacters makes them. Only then does the distance from the first start to the last end
  // give the length of the text.
  const std::size_t total = static_cast<std::size_t>(chars.back().data() + chars.back().size() - base);
  const std::string_view whole(base, std::min(total, byteLimit));
  for (const auto& c : chars) {
    const std::size_t at = static_cast<std::size_t>(c.data() - base);
    // Later boundaries lie further right, so once the pattern does not fit, it never will. With a
    // limit of 10 bytes and a pattern of 4, the last start tried is byte 6.
    if (at + pattern.size() > whole.size()) break;
    if (whole.compare(at, pattern.size(), pattern) == 0) return true;
  }
  return false;
}

// The Shift-JIS forms of the words the condition-name rules look for, made once.
struct JokenWords {
  // Owns the converted bytes to search for, while `result` is a view of the UTF-8 literal to
  // return. A hit therefore needs no conversion back.
  struct Word {
    std::string sjis;
    std::string_view result;
  };
  std::vector<Word> classes;  // looked for at the head of the name, each its own result
  std::vector<Word> named;    // looked for in the whole name, with the class they stand for
  std::vector<Word> letters;  // the class letters alone

  // The order of the rows is the order of preference, because NARJokenToClass returns the first
  // word it finds. A name with both ＯＰ and 新馬 is classed as ＯＰ.
  JokenWords() {
    for (std::string_view w : {"Ａ１", "Ａ２", "Ａ３", "Ａ４", "Ｂ１", "Ｂ２", "Ｂ３", "Ｂ４", "Ｃ１",
                               "Ｃ２", "Ｃ３", "Ｃ４"}) {
      classes.push_back({platform::Utf8ToSjis(w), w});
    }
    // The key is the part searched for and may be shorter than the result: 未勝 also finds 未勝利. 初出走
    // and 未出走 both count as 新馬.
    for (const KeyText& n : {KeyText{"ＯＰ", "ＯＰ"}, KeyText{"未勝", "未勝利"}, KeyText{"未受賞", "未受賞"},
                             KeyText{"新馬", "新馬"}, KeyText{"初出走", "新馬"}, KeyText{"未出走", "新馬"}}) {
      named.push_back({platform::Utf8ToSjis(n.key), n.text});
    }
    for (std::string_view w : {"Ａ", "Ｂ", "Ｃ", "Ｄ"}) letters.push_back({platform::Utf8ToSjis(w), w});
  }

  // Compares one whole character and returns a pointer into `letters`, or nullptr for any other
  // character. The pointer stays valid because the list does not change after construction.
  const Word* Letter(std::string_view sjisChar) const {
    for (const auto& l : letters) {
      if (l.sjis == sjisChar) return &l;
    }
    return nullptr;
  }
};

const JokenWords& Words() {
  // Built on the first call, and only once even if several threads arrive together. The
  // conversions thus do not run during program start-up.
  static const JokenWords words;
  return words;
}

// ---- Tables ----------------------------------------------------------------------------------

constexpr CodeText kCourseNames[] = {
    {1, "札幌"},      {2, "函館"},      {3, "福島"},      {4, "新潟"},      {5, "東京"},
    {6, "中山"},      {7, "中京"},      {8, "京都"},      {9, "阪神"},      {10, "小倉"},
    {30, "門別"},     {31, "北見"},     {32, "岩見沢"},   {33, "帯広"},     {34, "旭川"},
    {35, "盛岡"},     {36, "水沢"},     {37, "上山"},     {38, "三条"},     {39, "足利"},
    {40, "宇都宮"},   {41, "高崎"},     {42, "浦和"},     {43, "船橋"},     {44, "大井"},
    {45, "川崎"},     {46, "金沢"},     {47, "笠松"},     {48, "名古屋"},   {49, "紀三井寺"},
    {50, "園田"},     {51, "姫路"},     {52, "益田"},     {53, "福山"},     {54, "高知"},
    {55, "佐賀"},     {56, "荒尾"},     {57, "中津"},     {58, "札幌"},     {59, "函館"},
    {60, "新潟"},     {61, "中京"},     {70, "全競馬場"}, {71, "中央全場"}, {72, "地方全場"},
    {73, "南関４場"}, {74, "南関以外の地方"},             {81, "北見"},     {82, "岩見沢"},
    {83, "帯広"},     {84, "旭川"},
};

// The group codes keep their whole name as the short name; the two southern-Kanto ones are
// indented by one blank.
constexpr CodeText kCourseGroupShortNames[] = {
    {70, "全競馬場"}, {71, "中央全場"}, {72, "地方全場"}, {73, " 南関４場"}, {74, " 南関以外の地方"},
};

// Every text is two characters wide; the one-kanji names at the end carry a full-width blank to
// keep that width. I4 and I6 share one text, so a short name does not always lead back to one
// code.
constexpr KeyText kCountryShortNames[] = {
    {"A0", "他外"}, {"A2", "日本"}, {"A4", "アメ"}, {"A6", "イギ"}, {"A8", "フラ"}, {"B0", "イン"},
    {"B2", "アイ"}, {"B4", "ニュ"}, {"B6", "オー"}, {"B8", "カナ"}, {"C0", "イタ"}, {"C2", "ドイ"},
    {"C5", "オマ"}, {"C6", "イラ"}, {"C7", "ア首"}, {"C8", "シリ"}, {"D0", "スウ"}, {"D2", "ハン"},
    {"D4", "ポル"}, {"D6", "ロシ"}, {"D8", "ウル"}, {"E0", "ペル"}, {"E2", "アル"}, {"E4", "ブラ"},
    {"E6", "ベル"}, {"E8", "トル"}, {"F0", "韓国"}, {"F1", "中国"}, {"F2", "チリ"}, {"F8", "パナ"},
    {"G0", "香港"}, {"G2", "スペ"}, {"H0", "西独"}, {"H2", "南ア"}, {"H4", "スイ"}, {"H6", "モナ"},
    {"H8", "フィ"}, {"I0", "プエ"}, {"I2", "コロ"}, {"I4", "チェ"}, {"I6", "チェ"}, {"I8", "スロ"},
    {"J0", "エク"}, {"J2", "ギリ"}, {"J4", "マレ"}, {"J6", "メキ"}, {"J8", "モロ"}, {"K0", "パキ"},
    {"K2", "ポー"}, {"K4", "パラ"}, {"K6", "サウ"}, {"K8", "キプ"}, {"L0", "タイ"}, {"L2", "ウク"},
    {"L4", "ベネ"}, {"L6", "ユー"}, {"L8", "デン"}, {"M0", "シン"}, {"M2", "澳門"}, {"M4", "墺　"},
    {"M6", "約　"}, {"M8", "華　"},
};

constexpr KeyText kCountryNames[] = {
    {"愛", "アイルランド"}, {"亜", "アジア"},   {"米", "アメリカ"},       {"英", "イギリス"},
    {"伊", "イタリア"},     {"豪", "オーストラリア"}, {"加", "カナダ"},   {"新", "シンガポール"},
    {"独", "ドイツ"},       {"洪", "ハンガリー"}, {"伯", "ブラジル"},     {"仏", "フランス"},
    {"白", "ベルギー"},
};

// Texts are filled with full-width blanks to five characters, except 56 to 59, which take six, and
// 71 to 73, which have no padding. Those three are the values that TrackGroupCode returns for its
// coarser levels.
constexpr CodeText kTrackDetailNames[] = {
    {10, "芝直　　　"},   {11, "芝左　　　"},   {12, "芝左外　　"},   {13, "芝左内→外"},
    {14, "芝左外→内"},   {15, "芝左内２周"},   {16, "芝左外２周"},   {17, "芝右　　　"},
    {18, "芝右外　　"},   {19, "芝右内→外"},   {20, "芝右外→内"},   {21, "芝右内２周"},
    {22, "芝右外２周"},   {23, "ダート左　"},   {24, "ダート右　"},   {25, "ダート左内"},
    {26, "ダート右外"},   {27, "サンド左　"},   {28, "サンド右　"},   {29, "ダート直　"},
    {51, "障害芝襷　"},   {52, "障害芝→ダ"},   {53, "障害芝左　"},   {54, "障害芝　　"},
    {55, "障害芝外　"},   {56, "障害芝外→内"}, {57, "障害芝内→外"}, {58, "障害芝内２周"},
    {59, "障害芝外２周"}, {71, "芝"},           {72, "ダート"},       {73, "障害"},
    {90, "ばんえい　"},
};

constexpr CodeText kKakeshikiNames[] = {
    {1, "単勝"}, {2, "複勝"}, {3, "枠連"}, {4, "馬連"}, {5, "ワイド"}, {6, "馬単"}, {7, "３連複"}, {8, "３連単"},
};
constexpr CodeText kKakeshikiPaddedNames[] = {
    {1, "単勝　"}, {2, "複勝　"}, {3, "枠連　"}, {4, "馬連　"},
    {5, "ワイド"}, {6, "馬単　"}, {7, "３連複"}, {8, "３連単"},
};
constexpr CodeText kNARKakeshikiNames[] = {
    {1, "単勝"}, {2, "複勝"}, {3, "枠連"},   {4, "枠単"},   {5, "馬連"},
    {6, "馬単"}, {7, "ワイド"}, {8, "３連複"}, {9, "３連単"},
};
constexpr CodeText kNARKakeshikiPaddedNames[] = {
    {1, "単勝　"}, {2, "複勝　"}, {3, "枠連　"}, {4, "枠単　"}, {5, "馬連　"},
    {6, "馬単　"}, {7, "ワイド"}, {8, "３連複"}, {9, "３連単"},
};

// Rows "1" to "8" are the exact inverse of rows in kNARToKakeshiki, so a change in one table needs
// the matching change in the other. ワイド, for example, goes from "5" to "7" here and from "7" to
// "5" there.
constexpr KeyText kKakeshikiToNAR[] = {
    {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "5"}, {"5", "7"}, {"6", "6"}, {"7", "8"}, {"8", "9"}, {"9", "9"},
};
constexpr KeyText kNARToKakeshiki[] = {
    {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "9"}, {"5", "4"}, {"6", "6"}, {"7", "5"}, {"8", "7"}, {"9", "8"},
};
// Both "3" and "4" become "2", so the original method cannot be recovered from the result.
constexpr KeyText kNARHoshikiToHoshiki[] = {
    {"0", "0"}, {"1", "3"}, {"2", "4"}, {"3", "2"}, {"4", "2"},
    {"5", "5"}, {"6", "6"}, {"7", "7"}, {"8", "8"}, {"9", "1"},
};

constexpr CodeText kJokenNames[] = {
    {5, "１勝クラス"}, {10, "２勝クラス"}, {16, "３勝クラス"}, {701, "新馬"}, {703, "未勝利"}, {999, "オープン"},
};
// Each text fills six half-width columns: three full-width characters, or four half-width letters
// and one full-width blank.
constexpr CodeText kJokenShortNames[] = {
    {5, "１勝　"}, {10, "２勝　"}, {16, "３勝　"}, {701, "新馬　"}, {703, "未勝利"}, {999, "OPEN　"},
};
constexpr KeyText kOldJokenNames[] = {
    {"５００万円以下", "１勝クラス"}, {"１０００万円以下", "２勝クラス"}, {"１６００万円以下", "３勝クラス"},
};

constexpr CodeText kTenkoNames[] = {
    {1, "晴"}, {2, "曇"}, {3, "雨"}, {4, "小雨"}, {5, "雪"}, {6, "小雪"},
};
constexpr CodeText kBabaNames[] = {{1, "良"}, {2, "稍重"}, {3, "重"}, {4, "不良"}};
// These keys are separate from the codes 1 to 4 of kBabaNames: two keys share each text, and 稍重
// and 不良 do not occur.
constexpr CodeText kBabaGroupNames[] = {{6, "良"}, {7, "良"}, {8, "重"}, {9, "重"}};
constexpr CodeText kIjoNames[] = {
    {1, "取消"}, {2, "除外"}, {3, "除外"}, {4, "中止"}, {5, "失格"}, {6, "再騎"}, {7, "降着"},
};

constexpr KeyText kGradeNames[] = {
    {"A", "Ｇ１"}, {"B", "Ｇ２"}, {"C", "Ｇ３"}, {"D", "重賞"},
    {"F", "Ｊ・Ｇ１"}, {"G", "Ｊ・Ｇ２"}, {"H", "Ｊ・Ｇ３"}, {"L", "Ｌ"},
};

constexpr CodeText kShubetsuNames[] = {
    {1, "混合２歳"},      {2, "混合３歳"},      {3, "混合４歳"},      {4, "混合３歳上"},
    {5, "混合４歳上"},    {6, "混合５歳上"},    {7, "混合２・３歳"},  {8, "混合３・４歳"},
    {9, "混合一般"},      {11, "サラ系２歳"},   {12, "サラ系３歳"},   {13, "サラ系３歳上"},
    {14, "サラ系４歳上"}, {18, "障害３歳上"},   {19, "障害４歳上"},   {21, "アラ系２歳"},
    {22, "アラ系３歳"},   {23, "アラ系３歳上"}, {24, "アラ系４歳上"}, {43, "サラ系４歳"},
    {46, "サラ系５歳上"}, {47, "サラ２・３歳"}, {48, "サラ３・４歳"}, {49, "サラ系一般"},
    {53, "アラ４歳"},     {56, "アラ系５歳上"}, {57, "アラ２・３歳"}, {58, "アラ３・４歳"},
    {59, "アラ系一般"},
};

constexpr CodeText kJuryoNames[] = {
    {1, "ハンデ"}, {2, "別定"}, {3, "馬齢"}, {4, "定量"}, {6, "騎手ハンデ"}, {7, "賞金ハンデ"}, {8, "規定"},
};

// Keys are the full three-byte field, and the blanks tell values apart: " 12" is 1/2 while "112"
// is 1 1/2. The field must not be trimmed before the lookup, since "1" does not match "1  ".
constexpr KeyText kChakusaTexts[] = {
    {" 12", "1/2"},   {" 34", "3/4"}, {"1  ", "1"},    {"112", "1 1/2"}, {"114", "1 1/4"},
    {"134", "1 3/4"}, {"2  ", "2"},   {"212", "2 1/2"}, {"3  ", "3"},    {"312", "3 1/2"},
    {"4  ", "4"},     {"5  ", "5"},   {"6  ", "6"},    {"7  ", "7"},     {"8  ", "8"},
    {"9  ", "9"},     {"A  ", "ｱﾀﾏ"}, {"D  ", "同着"}, {"H  ", "ﾊﾅ"},    {"K  ", "ｸﾋﾞ"},
    {"T  ", "大差"},  {"Z  ", "10"},
};

constexpr CodeText kKyakushitsuNames[] = {{1, "逃げ"}, {2, "先行"}, {3, "差し"}, {4, "追込"}};

constexpr std::string_view kCircledNumbers[] = {
    "①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨", "⑩", "⑪", "⑫", "⑬", "⑭", "⑮", "⑯", "⑰", "⑱",
};

constexpr std::string_view kWeekdayNames[] = {
    "（月）", "（火）", "（水）", "（木）", "（金）", "（土）", "（日）",
};

// All class keys lie above 7000, the limit up to which KyoriKeyToName takes a key for a plain
// distance.
constexpr CodeText kKyoriClassNames[] = {
    {7100, "短距離"}, {7200, "マイル"}, {7300, "中距離"}, {7400, "中長距離"}, {7500, "長距離"},
};

// The first `count` characters of a UTF-8 text.
std::string_view FirstCharacters(std::string_view utf8, std::size_t count) {
  // Each round steps over one lead byte and then over its continuation bytes, those of the form
  // 10xxxxxx. For 岩見沢 and a count of 2, the index goes 3, 6 and the first six of nine bytes are
  // returned. A shorter text comes back whole.
  std::size_t i = 0;
  while (i < utf8.size() && count > 0) {
    ++i;
    while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
    --count;
  }
  return utf8.substr(0, i);
}

// The special values are tested before any parsing: "999" is also a valid number in both bases,
// and three blanks would otherwise end in the exception.
std::string FormatZogen(std::string_view sign, std::string_view change, bool hex) {
  if (change == "999") return "---";
  if (change == "   ") return "初";
  if (change.empty()) return {};
  const std::optional<int> value = hex ? ParseHex(change) : TryStrToInt(change);
  if (!value) {
    throw std::invalid_argument("'" + std::string(change) + "' is not a valid integer value");
  }
  // Going through a number drops leading zeros and turns hexadecimal into decimal: "+" with "00A"
  // gives "+10" when `hex` is set.
  return std::string(Trim(sign)) + std::to_string(*value);
}

}  // namespace

// ---- Racecourses and countries --------------------------------------------------------------

std::string CourseCodeToName(std::string_view courseCode) {
  // Text that is no number becomes 0, which has no row, and so gives the same "？？" as an unknown
  // code.
  return std::string(Find(kCourseNames, NumberOr(courseCode, 0), "？？"));
}

std::string CourseCodeToShortName(std::string_view code) {
  // The digits are tested by hand because exactly two are required. "1", which CourseCodeToName
  // accepts, goes on to the country table here and ends as "？？".
  const bool twoDigits = code.size() == 2 && code[0] >= '0' && code[0] <= '9' && code[1] >= '0' && code[1] <= '9';
  if (twoDigits) {
    const int number = (code[0] - '0') * 10 + (code[1] - '0');
    // The group codes also have rows in kCourseNames, so they must be looked up first. Otherwise
    // "70" would be cut to its first two characters, 全競.
    if (auto group = Find(kCourseGroupShortNames, number); !group.empty()) return std::string(group);
    if (auto name = Find(kCourseNames, number); !name.empty()) return std::string(FirstCharacters(name, 2));
    return "？？";
  }
  return std::string(Find(kCountryShortNames, code).value_or("？？"));
}

std::string CourseNameToCode(std::string_view courseName) {
  // Backwards over the central and local courses, so that a name used twice gives its later
  // code; the further codes from 58 on never come back from a name.
  for (auto it = std::rbegin(kCourseNames); it != std::rend(kCourseNames); ++it) {
    // The limit matters for names that return under a higher code: 中京 is met first at 61, skipped,
    // and then found at 7, which gives "07".
    if (it->code > 57 || it->text != courseName) continue;
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%.2d", it->code);
    return buffer;
  }
  return "00";
}

bool IsBaneiCourse(std::string_view courseCode) {
  // The courses 31 to 34 have the same names as 81 to 84 but do not count, so this has to be
  // decided by code and not by name.
  const int number = NumberOr(courseCode, 0);
  return number >= 81 && number <= 84;
}

std::string CountryToName(std::string_view mark) {
  return std::string(Find(kCountryNames, mark).value_or(mark));
}

// ---- Tracks ---------------------------------------------------------------------------------

std::string TrackCodeToShortName(std::uint8_t trackCode) {
  if (trackCode >= 10 && trackCode <= 22) return "芝";
  if ((trackCode >= 23 && trackCode <= 26) || trackCode == 29) return "ダ";
  if (trackCode == 27 || trackCode == 28) return "サ";
  if (trackCode >= 51 && trackCode <= 59) return "障";
  return {};
}

std::string TrackCodeToName(std::uint8_t trackCode) {
  if (trackCode >= 10 && trackCode <= 22) return "芝";
  if ((trackCode >= 23 && trackCode <= 26) || trackCode == 29) return "ダート";
  if (trackCode == 27 || trackCode == 28) return "サ";
  if (trackCode >= 51 && trackCode <= 59) return "障害";
  return {};
}

std::string TrackCodeToDetailName(std::uint8_t trackCode) {
  return std::string(Find(kTrackDetailNames, trackCode));
}

// Each test relies on the ones before it having failed, so their order must stay. The result
// differs from TrackCodeToSurface: 54 is type 3 but surface 1, and sand code 27 is type 2 but
// surface 0.
int TrackCodeToTrackType(std::uint8_t trackCode) {
  if (trackCode <= 22) return 1;
  if (trackCode <= 29) return 2;
  if (trackCode <= 49) return 0;
  return 3;
}

int TrackCodeToSurface(std::uint8_t trackCode) {
  if ((trackCode >= 10 && trackCode <= 22) || (trackCode >= 51 && trackCode <= 59)) return 1;
  if ((trackCode >= 23 && trackCode <= 26) || trackCode == 29) return 2;
  return 0;
}

// ---- Horses and runners ---------------------------------------------------------------------

std::string SexCodeToName(std::uint8_t sexCode) {
  switch (sexCode) {
    case 1: return "牡";
    case 2: return "牝";
    case 3: return "ｾﾝ";
    default: return {};
  }
}

// The two parts are independent: an unknown sex with age 3 gives just "3".
std::string SexAgeText(std::uint8_t sexCode, std::uint8_t age) {
  std::string text = SexCodeToName(sexCode);
  if (age != 0) text += std::to_string(age);
  return text;
}

std::string IjoCodeToName(std::uint8_t ijoCode) { return std::string(Find(kIjoNames, ijoCode)); }

std::string ChakujunText(std::uint8_t position, std::uint8_t ijoCode) {
  // Codes 6 and 7 have names in kIjoNames too, but such runners keep their finishing position, so
  // the range stops at 5.
  if (ijoCode >= 1 && ijoCode <= 5) return IjoCodeToName(ijoCode);
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%2d", position);
  return std::string(buffer) + "着";
}

std::string ChakusaCodeToText(std::string_view chakusaCode) {
  return std::string(Find(kChakusaTexts, chakusaCode).value_or(""));
}

std::string BlinkerToMark(std::uint8_t blinker) { return blinker == 1 ? "B" : ""; }

std::string KyakushitsuToName(std::uint8_t kyakushitsu) {
  return std::string(Find(kKyakushitsuNames, kyakushitsu, "　"));
}

std::string UmabanToCircled(std::uint8_t umaban) {
  // The upper bound is the length of kCircledNumbers and must change together with it.
  if (umaban >= 1 && umaban <= 18) return std::string(kCircledNumbers[umaban - 1]);
  return "－";
}

std::string FormatBataijuZogen(std::string_view sign, std::string_view change) {
  return FormatZogen(sign, change, false);
}

// The same field reads differently in the two variants: "010" is 10 in the decimal one and 16
// here. The caller has to know the kind of record.
std::string FormatBataijuZogenHex(std::string_view sign, std::string_view change) {
  return FormatZogen(sign, change, true);
}

// ---- Bet types ------------------------------------------------------------------------------

std::string KakeshikiToName(std::uint8_t kakeshiki) { return std::string(Find(kKakeshikiNames, kakeshiki)); }

std::string KakeshikiToPaddedName(std::uint8_t kakeshiki) {
  return std::string(Find(kKakeshikiPaddedNames, kakeshiki));
}

std::string NARKakeshikiToName(std::uint8_t narKakeshiki) {
  return std::string(Find(kNARKakeshikiNames, narKakeshiki));
}

std::string NARKakeshikiToPaddedName(std::uint8_t narKakeshiki) {
  return std::string(Find(kNARKakeshikiPaddedNames, narKakeshiki));
}

// 0 is no code in the table, so it cannot be confused with a real bet type.
int KakeshikiNameToCode(std::string_view name) {
  for (const auto& row : kKakeshikiNames) {
    if (row.text == name) return row.code;
  }
  return 0;
}

std::string KakeshikiSeparator(int kakeshiki) {
  switch (kakeshiki) {
    case 3: case 4: case 5: case 7: return "-";
    case 6: case 8: return ">";
    default: return {};
  }
}

// The two codings disagree on the same number: 4 gives ">" here but "-" in KakeshikiSeparator, and
// 8 the reverse. The code must be passed to the function of its own coding.
std::string NARKakeshikiSeparator(int narKakeshiki) {
  switch (narKakeshiki) {
    case 3: case 5: case 7: case 8: return "-";
    case 4: case 6: case 9: return ">";
    default: return {};
  }
}

std::string KakeshikiToNARKakeshiki(std::string_view kakeshiki) {
  return std::string(Find(kKakeshikiToNAR, kakeshiki).value_or(""));
}

std::string NARKakeshikiToKakeshiki(std::string_view narKakeshiki) {
  return std::string(Find(kNARToKakeshiki, narKakeshiki).value_or(""));
}

std::string NARHoshikiToHoshiki(std::string_view narHoshiki) {
  return std::string(Find(kNARHoshikiToHoshiki, narHoshiki).value_or(""));
}

std::string ReorderNARUmaFlags(std::string_view hoshiki, std::string_view umaFlags) {
  // 99 lies outside the accepted range, so a method that is no number gives an empty result too.
  const int method = NumberOr(hoshiki, 99);
  if (method < 0 || method > 8) return {};
  // The blocks are cut by the positions of the line as it travels, in Shift-JIS; a selection
  // that does not convert, or whose cut would split a character, has no usable blocks.
  const std::optional<std::string> sjis = ToSjis(umaFlags);
  if (!sjis) return {};
  // One flag per byte position plus one for the end of the text. The end counts as a boundary, so
  // that a block cut short there is still accepted.
  std::vector<bool> boundary(sjis->size() + 1, false);
  boundary[sjis->size()] = true;
  for (const auto& c : SjisCharacters(*sjis)) boundary[static_cast<std::size_t>(c.data() - sjis->data())] = true;
  std::string blocks[3];
  for (std::size_t i = 0; i < 3; ++i) {
    // Clamping lets a short selection give shorter or empty blocks. With 40 bytes the blocks are 0
    // to 18, 24 to 40 and an empty one at 40; with 72 bytes the last six of each 24 are left out.
    const std::size_t start = std::min(24 * i, sjis->size());
    const std::size_t end = std::min(start + 18, sjis->size());
    // One split character rejects the whole selection, even if the other blocks could be cut
    // cleanly.
    if (!boundary[start] || !boundary[end]) return {};
    blocks[i] = platform::SjisToUtf8(std::string_view(*sjis).substr(start, end - start));
  }
  if (method >= 3 && method <= 5) return blocks[0] + blocks[2] + blocks[1];
  return blocks[0] + blocks[1] + blocks[2];
}

// ---- Race conditions, types and weather -----------------------------------------------------

std::string JokenCodeToName(int jokenCode) { return std::string(Find(kJokenNames, jokenCode)); }

std::string JokenCodeToShortName(int jokenCode) {
  return std::string(Find(kJokenShortNames, jokenCode, "    "));
}

std::string OldJokenNameToNew(std::string_view jokenName) {
  return std::string(Find(kOldJokenNames, jokenName).value_or(jokenName));
}

std::string TenkoCodeToName(std::uint8_t tenkoCode) { return std::string(Find(kTenkoNames, tenkoCode, "　")); }

std::string BabaCodeToName(std::uint8_t babaCode) { return std::string(Find(kBabaNames, babaCode, "　")); }

std::string BabaGroupToName(int babaKey) { return std::string(Find(kBabaGroupNames, babaKey)); }

std::string GradeCodeToName(std::string_view gradeCode) {
  // The keys are single letters without blanks, so a padded field would find nothing if it were
  // not trimmed.
  return std::string(Find(kGradeNames, Trim(gradeCode)).value_or(""));
}

std::string ShubetsuCodeToName(int shubetsuCode) { return std::string(Find(kShubetsuNames, shubetsuCode)); }

std::string JuryoCodeToName(int juryoCode) { return std::string(Find(kJuryoNames, juryoCode)); }

std::string WeekdayToName(int weekday) {
  if (weekday >= 1 && weekday <= 7) return std::string(kWeekdayNames[weekday - 1]);
  return {};
}

// ---- Keys of the statistics screens ---------------------------------------------------------

std::string KyoriKeyToName(int kyoriKey) {
  // Keys above 7000 without a row, such as 7050, give an empty text. Lower ones are printed as
  // they are, 5 as "05" and 1200 as "1200".
  if (kyoriKey <= 7000) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.2d", kyoriKey);
    return buffer;
  }
  return std::string(Find(kKyoriClassNames, kyoriKey));
}

std::string CourseGroupCode(int level, std::string_view courseCode) {
  if (level == 0 || level == 1) return std::string(courseCode);
  // Codes up to 10 are the central courses. Text that is no number reads as 0 and therefore falls
  // into "71".
  return NumberOr(courseCode, 0) > 10 ? "72" : "71";
}

// The group values have rows in kTrackDetailNames, so they can be turned into text like ordinary
// track codes.
int TrackGroupCode(int level, int trackCode) {
  if (level == 0) return trackCode;
  if (trackCode <= 22) return 71;
  if (trackCode >= 30) return 73;
  return 72;
}

// ---- Local-racing condition names -----------------------------------------------------------

std::string NARJokenToClass(std::string_view jokenName) {
  // Searches in three passes, from the most exact word to the least. In "３歳Ｃ２" the class ends at
  // byte 8 and is found in the head. In "サラ系３歳Ｃ２" it starts at byte 10, so the first two passes
  // fail and the letter pass returns "Ｃ".
  const std::optional<std::string> sjis = ToSjis(jokenName);
  if (!sjis) return "その他";
  const std::vector<std::string_view> chars = SjisCharacters(*sjis);
  const JokenWords& words = Words();

  // The class stands at the head of the name; only the first ten bytes count, and a character
  // that reaches past them does not.
  std::size_t headBytes = 0;
  // The limit is moved back to a character boundary: after nine bytes, a two-byte character would
  // reach eleven, so the head stays at nine.
  for (const auto& c : chars) {
    if (headBytes + c.size() > 10) break;
    headBytes += c.size();
  }
  // The order of the list decides, not the place in the name: "Ｃ１Ａ２" gives "Ａ２".
  for (const auto& word : words.classes) {
    if (ContainsAtBoundary(chars, word.sjis, headBytes)) return std::string(word.result);
  }
  // This pass has to come before the single letters, or "Ａ未勝利" would be classed as "Ａ".
  for (const auto& word : words.named) {
    if (ContainsAtBoundary(chars, word.sjis)) return std::string(word.result);
  }
  for (const auto& letter : words.letters) {
    if (ContainsAtBoundary(chars, letter.sjis)) return std::string(letter.result);
  }
  return "その他";
}

std::string NARJokenToGroup(std::string_view jokenName) {
  const std::optional<std::string> sjis = ToSjis(jokenName);
  if (!sjis) return {};
  const std::vector<std::string_view> chars = SjisCharacters(*sjis);
  const JokenWords& words = Words();
  if (!chars.empty() && words.Letter(chars[0])) {
    // The class letter and its digit.
    std::string head(chars[0]);
    // The second character is taken whatever it is, and a name of one letter gives just that
    // letter.
    if (chars.size() > 1) head.append(chars[1]);
    return platform::SjisToUtf8(head);
  }
  if (chars.size() >= 4) {
    if (const auto* letter = words.Letter(chars[3])) return "Ｎ歳　" + std::string(letter->result);
  }
  return {};
}
