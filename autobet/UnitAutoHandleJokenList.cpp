/*
 * Carries betting conditions between their Shift-JIS file, the TAutoHandleJoken object and the
 * text rows of the list grid. Reading decodes a line, loads it into a condition object and takes
 * the display texts from that object, keeping the line itself in the last column; writing takes
 * plain lines and encodes them again. Further helpers work on the rows or on typed text: which
 * columns to hide, whether a login is needed, and whether amounts and from-to pairs make sense.
 * The last part composes the finishing order of a race from the database.
 */
#include "autobet/UnitAutoHandleJokenList.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <cmath>
#include <optional>
#include <system_error>

#include "autobet/ClassAutoHandleJoken.h"
#include "core/ClassConfig.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Database.h"
#include "race/UnitRaceFiles.h"

namespace fs = std::filesystem;

// The position in this table is the column number, so it must keep step with the row indexes in
// LoadJokenRow. The last column has width 0 because it holds the source line, not text to show.
const std::array<JokenListColumn, kJokenListCols>& JokenListColumns() {
  using C = JokenListColumn;
  static const std::array<JokenListColumn, kJokenListCols> columns = {{
      {"", 12, C::Centre},        {"対象", 44, C::Centre},     {"投票場所", 64, C::Left},
      {"場名", 48, C::Centre},    {"R", 48, C::Centre},        {"トラック", 48, C::Left},
      {"距離", 72, C::Centre},    {"馬場状態", 64, C::Centre}, {"競走種別", 64, C::Left},
      {"競走条件", 64, C::Left},  {"重量種別", 48, C::Left},   {"頭数", 40, C::Centre},
      {"種類", 48, C::Left},      {"父名", 96, C::Left},       {"母父名", 96, C::Left},
      {"オッズ", 64, C::Centre},  {"配分", 64, C::Left},       {"単価", 40, C::Right},
      {"集計", 80, C::Left},      {"上限金額", 56, C::Right},  {"投票口座", 64, C::Left},
      {"", 0, C::Centre},
  }};
  return columns;
}

// The caller's joken serves as work space: it is overwritten and holds this line's condition
// afterwards. Column 0 stays empty. An exception from loading passes through to the caller.
JokenListRow LoadJokenRow(TAutoHandleJoken& joken, std::string_view line) {
  joken.LoadFromLine(line);
  JokenListRow row;
  row[1] = joken.Taisho ? "1" : "0";
  row[2] = joken.GetTohyoAreaName();
  row[3] = joken.GetKeibajoNames();
  row[4] = joken.GetRaceNoText();
  row[5] = joken.GetTrackName();
  row[6] = joken.GetKyoriText();
  row[7] = joken.GetBabaJotaiText();
  row[8] = joken.GetShubetsuText();
  row[9] = joken.GetJokenText();
  row[10] = joken.GetJuryoText();
  row[11] = joken.GetTosuText();
  row[12] = joken.GetKakeshikiName();
  row[13] = joken.Uma1BameiF;
  row[14] = joken.Uma1BameiMF;
  row[15] = joken.GetOddsText();
  row[16] = joken.GetHaibunName();
  row[17] = joken.GetTankaText();
  row[18] = joken.GetShukeiHohoName();
  row[19] = joken.GetJogenKingakuText();
  row[20] = joken.GetPatNoName();
  row[kJokenListLineCol] = std::string(line);
  return row;
}

bool ReadJokenLines(const fs::path& file, std::vector<std::string>& lines) {
  lines.clear();
  std::error_code ec;
  // No file means no conditions, which matches WriteJokenLines removing the file for an empty
  // list.
  if (!fs::exists(file, ec)) return true;
  return ReadSjisLines(file, lines);
}

JokenFileRead ReadJokenFile(TAutoHandleJoken& joken, const fs::path& file) {
  JokenFileRead read;
  std::error_code ec;
  // Only a file known to be missing gives an empty result; an existence test that itself failed is
  // reported below as unreadable.
  if (!fs::exists(file, ec) && !ec) return read;
  std::vector<std::string> raw;
  if (ec || !ReadRawLines(file, raw)) {
    read.reason = "ファイルを開けないか、読み込めません";
    return read;
  }
  read.rows.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Counted from 1 over all raw lines, blank ones included, so the number matches what a text
    // editor shows.
    const int lineNo = static_cast<int>(i) + 1;
    std::string line;
    std::size_t bad = 0;
    // Lines are decoded one at a time so that a bad character can be reported with its line and
    // byte. The offset in bad counts from 0, hence the + 1 in the message.
    if (!platform::TryConvert(raw[i], platform::Encoding::Cp932, platform::Encoding::Utf8, line, &bad)) {
      read.failedLine = lineNo;
      read.reason = "Shift-JIS として読めない文字があります（" + std::to_string(bad + 1) + "バイト目）";
      break;
    }
    const std::size_t items = SplitCommaText(line).size();
    if (items == 0) continue;
    try {
      read.rows.push_back(LoadJokenRow(joken, line));
    } catch (const AutoHandleJokenLoadError& e) {
      read.failedLine = lineNo;
      // The exception's text is what tells the two cases apart, so "range error" must stay the
      // same where it is thrown.
      read.reason = std::string_view(e.what()) == "range error"
                        ? "範囲を超えた値の項目があります"
                        : "項目の数（" + std::to_string(items) + "）が条件の形式に合いません";
      break;
    } catch (const std::exception&) {
      read.failedLine = lineNo;
      read.reason = "条件として読み込めません";
      break;
    }
  }
  // All or nothing: with a bad third line the two good rows before it are dropped too, so that a
  // partial list cannot be taken for the whole file.
  if (!read.Ok()) read.rows.clear();
  return read;
}

// Tells three cases apart: a blank box is 0, a readable amount is its value, and anything else is
// nullopt, on which the start of a run is refused. The text is first brought to ASCII, then
// trimmed, checked for comma places and converted.
std::optional<std::int64_t> ReadStopLimit(std::string_view text) {
  constexpr std::string_view kWideSpace = "\xE3\x80\x80";
  constexpr std::string_view kWideComma = "\xEF\xBC\x8C";
  // The digits and commas the box shows, full-width ones taken as their ASCII forms.
  std::string shown;
  // The loop has no step of its own because characters differ in length: each branch moves i by
  // the bytes it used, three for a full-width character and one otherwise.
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      shown += ' ';
      ++i;
    } else if (text.substr(i, 3) == kWideSpace) {
      shown += ' ';
      i += 3;
    } else if (text.substr(i, 3) == kWideComma) {
      shown += ',';
      i += 3;
    } else if (text.size() - i >= 3 && static_cast<unsigned char>(c) == 0xEF &&
               static_cast<unsigned char>(text[i + 1]) == 0xBC && static_cast<unsigned char>(text[i + 2]) >= 0x90 &&
               static_cast<unsigned char>(text[i + 2]) <= 0x99) {
      // Full-width digits are EF BC 90 to EF BC 99 in UTF-8, so the last byte gives the value:
      // 0x95 - 0x90 = 5 becomes '5'.
      shown += static_cast<char>('0' + (static_cast<unsigned char>(text[i + 2]) - 0x90));
      i += 3;
    } else {
      shown += c;
      ++i;
    }
  }
  const std::size_t first = shown.find_first_not_of(' ');
  if (first == std::string::npos) return 0;
  shown = shown.substr(first, shown.find_last_not_of(' ') - first + 1);
  // One leading plus is allowed, but a plus alone is no amount. A minus sign stays in the text and
  // fails the digit test below.
  if (shown.front() == '+') shown.erase(0, 1);
  if (shown.empty()) return std::nullopt;
  // Commas only between groups of three digits: "50,00" is no amount anybody means.
  const std::size_t comma = shown.find(',');
  // The first comma follows one to three digits, and from there the rest must be whole groups of
  // four characters. "1,234,567" has 9 - 1 = 8 left and passes; "50,00" has 5 - 2 = 3 and fails.
  if (comma != std::string::npos && (comma == 0 || comma > 3 || (shown.size() - comma) % 4 != 0)) return std::nullopt;
  std::string digits;
  for (std::size_t j = 0; j < shown.size(); ++j) {
    // With the first comma at 1, positions 1, 5, 9 and so on must be commas and all others digits.
    // Text without a comma must be digits throughout.
    const bool commaPlace = comma != std::string::npos && j >= comma && (j - comma) % 4 == 0;
    if (commaPlace ? shown[j] != ',' : (shown[j] < '0' || shown[j] > '9')) return std::nullopt;
    if (!commaPlace) digits += shown[j];
  }
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars reports numbers too long for 64 bits; the last test then keeps the amount within a
  // signed 32-bit value.
  if (ec != std::errc() || end != digits.data() + digits.size() || value > 2'147'483'647) return std::nullopt;
  return value;
}

bool WriteJokenLines(const fs::path& file, const std::vector<std::string>& lines, std::string* error) {
  if (lines.empty()) {
    std::error_code ec;
    // Removing a file that does not exist is no error, so saving an empty list twice succeeds both
    // times.
    fs::remove(file, ec);
    if (ec && error != nullptr) *error = ec.message();
    return !ec;
  }
  std::vector<std::string> sjis;
  sjis.reserve(lines.size());
  // Every line is converted before the file is touched, so a character that Shift-JIS lacks leaves
  // the old file as it was.
  for (const std::string& line : lines) {
    std::string out;
    if (!platform::TryConvert(line, platform::Encoding::Utf8, platform::Encoding::Cp932, out)) {
      if (error != nullptr) *error = "Shift-JIS にできない文字があります: " + line;
      return false;
    }
    sjis.push_back(std::move(out));
  }
  return platform::WriteLinesAtomically(file, sjis, "\r\n", true, error);
}

// A column may be hidden when each row shows "*" in it. The result is indexed like
// kJokenListHideCols, not by grid column.
std::array<bool, 11> CheckHideColumns(const std::vector<JokenListRow>& rows) {
  std::array<bool, 11> hide{};
  // An empty list starts with false and hides nothing; otherwise every column starts hidden until
  // a row shows a value.
  hide.fill(!rows.empty());
  for (const JokenListRow& row : rows) {
    for (std::size_t k = 0; k < kJokenListHideCols.size(); ++k) {
      if (row[static_cast<std::size_t>(kJokenListHideCols[k])] != "*") hide[k] = false;
    }
  }
  return hide;
}

bool NeedRakutenLogin(const std::vector<JokenListRow>& rows) {
  // Only rows marked as targets count, and any area name other than 中央 is taken as local racing.
  // The test compares display text, so it depends on what GetTohyoAreaName returns.
  return std::any_of(rows.begin(), rows.end(), [](const JokenListRow& row) { return row[1] == "1" && row[2] != "中央"; });
}

std::string FormatKikanDate(std::string_view year, std::string_view month, std::string_view day,
                            std::string_view suffix) {
  // Without a year the suffix is left out as well. A day without a month is ignored: "2024", ""
  // and "5" give "2024年" and the suffix.
  if (year.empty()) return {};
  std::string text = std::string(year) + "年";
  if (!month.empty()) {
    text += std::string(month) + "月";
    if (!day.empty()) text += std::string(day) + "日";
  }
  return text + std::string(suffix);
}

namespace {

// Finds a field by name and type together. For a field of type T the compiler prefers the plain
// Take; fields of other types go to the template, which ignores them. A name that exists with
// another type therefore stays nullptr.
template <class T>
struct FieldFinder {
  std::string_view name;
  T* found = nullptr;
  void Take(std::string_view field, T& value) {
    if (found == nullptr && field == name) found = &value;
  }
  template <class U>
  void Take(std::string_view, U&) {}
};

template <class T>
T* FindField(TAutoHandleJoken& joken, std::string_view name) {
  FieldFinder<T> finder{name};
// The field list macro expands to one Take call per field, with the field's own name as text. The
// pointer found leads into joken and is valid only as long as that object.
#define FENLOW_FIND_JOKEN_FIELD(index, kind, field) finder.Take(#field, joken.field);
  FENLOW_AUTO_HANDLE_JOKEN_FIELDS(FENLOW_FIND_JOKEN_FIELD)
#undef FENLOW_FIND_JOKEN_FIELD
  return finder.found;
}

// The number a box holds, or nothing when it holds none of the kind.
std::optional<double> PairNumber(std::string_view text, JokenPairRule::Kind kind) {
  std::string trimmed(text);
  // For text of blanks only, the search gives npos and the erase empties the string, so the next
  // line has nothing left to cut.
  trimmed.erase(0, trimmed.find_first_not_of(' '));
  trimmed.erase(trimmed.find_last_not_of(' ') + 1);
  if (trimmed.empty()) return std::nullopt;
  std::size_t used = 0;
  try {
    if (kind == JokenPairRule::Integer) {
      const long long value = std::stoll(trimmed, &used);
      // stoll stops quietly at the first character it cannot use: "12a" and "3.5" leave a rest and
      // count as no number. Overflow throws and ends in the handler below.
      if (used != trimmed.size()) return std::nullopt;
      return static_cast<double>(value);
    }
    const double value = std::stod(trimmed, &used);
    // stod also accepts words such as "inf" and "nan", which could not be compared sensibly.
    if (used != trimmed.size() || !std::isfinite(value)) return std::nullopt;
    // Rounded keeps one decimal: 1.25 becomes 12.5, then 13, then 1.3.
    return kind == JokenPairRule::Rounded ? std::round(value * 10.0) / 10.0 : value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::string* JokenTextField(TAutoHandleJoken& joken, std::string_view name) { return FindField<std::string>(joken, name); }
bool* JokenFlagField(TAutoHandleJoken& joken, std::string_view name) { return FindField<bool>(joken, name); }
std::int32_t* JokenIntField(TAutoHandleJoken& joken, std::string_view name) { return FindField<std::int32_t>(joken, name); }

const std::vector<JokenPairRule>& JokenPairRules() {
  using R = JokenPairRule;
  // Built once at the first call. The limits are what JokenPairInOrder puts in place of a box
  // without a number.
  static const std::vector<JokenPairRule> rules = [] {
    std::vector<JokenPairRule> list = {
        {"TanshoOdds", 1.0, 999.9, R::Rounded},  {"TanshoNinki", 1, 18, R::Integer},
        {"Wakuban", 1, 8, R::Integer},           {"Umaban", 1, 18, R::Integer},
        {"Barei", 1, 50, R::Integer},            {"ZensoNinki", 1, 18, R::Integer},
        {"ZensoChakujun", 1, 18, R::Integer},    {"Zenso4Corner", 1, 18, R::Integer},
        {"MingTIMRank", 1, 99, R::Integer},      {"MingOPPRank", 1, 99, R::Integer},
        {"MingOPPScore", 1, 999, R::Integer},    {"CustomSisuSisu", 1.0, 999.0, R::Decimal},
        {"CustomSisuRank", 1, 99, R::Integer},
    };
    static const char* const kSisu[6] = {"GaibuSisu1Sisu", "GaibuSisu2Sisu", "GaibuSisu3Sisu",
                                         "GaibuSisu4Sisu", "GaibuSisu5Sisu", "GaibuSisu6Sisu"};
    static const char* const kRank[6] = {"GaibuSisu1Rank", "GaibuSisu2Rank", "GaibuSisu3Rank",
                                         "GaibuSisu4Rank", "GaibuSisu5Rank", "GaibuSisu6Rank"};
    // Adds a value rule and a rank rule for each of the six outside indexes, with the same limits
    // for all.
    for (int n = 0; n < 6; ++n) {
      list.push_back({kSisu[n], 1.0, 999.0, R::Decimal});
      list.push_back({kRank[n], 1, 99, R::Integer});
    }
    return list;
  }();
  return rules;
}

bool JokenPairInOrder(const JokenPairRule& rule, std::string_view fromText, std::string_view toText) {
  // A blank or unreadable box takes the rule's limit. For Umaban, "5" to blank compares 18 with 5
  // and is in order, while "5" to "3" is not. Typed values are not held to the limits: "20" to
  // blank fails because 18 is less.
  const double from = PairNumber(fromText, rule.kind).value_or(rule.from);
  const double to = PairNumber(toText, rule.kind).value_or(rule.to);
  return to >= from;
}

std::string ChakujunText(int starters, const std::vector<std::pair<int, std::string>>& confirmed) {
  constexpr std::size_t kSlots = 10;
  std::vector<std::pair<int, std::string>> slots(kSlots, {0, std::string()});
  // At most five places are announced as pending, fewer in a smaller field.
  const int pending = std::min(starters, 5);
  for (int i = 1; i <= pending; ++i) slots[static_cast<std::size_t>(i - 1)] = {i, "未確定"};
  // More rows than slots (many dead heats) are left out rather than overrun the slots.
  for (std::size_t j = 0; j < confirmed.size() && j < kSlots; ++j) slots[j] = confirmed[j];
  std::string text = "[着順]";
  for (const auto& [place, name] : slots) {
    // Place 0 marks an unused slot, and the used ones have no gap before them.
    if (place == 0) break;
    text += "\r\n" + std::to_string(place) + "着 " + name;
  }
  return text;
}

// The log function must be set, since it is called without a test, even in the error handler.
std::string ReadChakujunText(platform::Database& db, const std::string& keibajoCode, int raceNo,
                             platform::Date raceDate, int starters, const std::function<void(const std::string&)>& log) {
  try {
    std::vector<std::pair<int, std::string>> rows;
    // Rows with place 0 are left out because ChakujunText would take them for the end of the list.
    // Dead heats can give more than five rows; the horse number orders equal places.
    platform::DbStatement q = db.Prepare(
        "select 確定着順, 馬名 from 馬毎レース情報 where 開催年月日 = :開催年月日 and 競馬場コード = :競馬場コード and "
        "レース番号 = :レース番号 and 確定着順 <> 0 and 確定着順 <= 5 order by 確定着順, 馬番");
    q.Bind(":開催年月日", platform::DbValue(raceDate));
    q.Bind(":競馬場コード", platform::DbValue(std::string_view(keibajoCode)));
    q.Bind(":レース番号", platform::DbValue(raceNo));
    char day[16];
    std::snprintf(day, sizeof day, "%04d/%02u/%02u", static_cast<int>(raceDate.year()),
                  static_cast<unsigned>(raceDate.month()), static_cast<unsigned>(raceDate.day()));
    log(std::string("開催年月日：") + day);
    log("競馬場コード：" + keibajoCode);
    log("レース番号：" + std::to_string(raceNo));
    while (q.Step()) {
      rows.emplace_back(q.GetInt32(0), q.GetText(1));
      // The running count of horses, not the place: in a dead heat for first, the second horse is
      // logged as 2頭目 with place 1.
      const std::string j = std::to_string(rows.size());
      log(j + "頭目 確定着順：" + std::to_string(rows.back().first) + "着");
      log(j + "頭目 馬名：" + rows.back().second);
    }
    return ChakujunText(starters, rows);
  } catch (const std::exception& e) {
    log(std::string("本文構成（着順情報）処理時エラー（") + e.what() + "）");
    // A failed query costs only this text: the caller gets an empty string instead of an
    // exception.
    return {};
  }
}
