/*
 * Turns the typed range boxes into checked bounds and searches the stored races with them. Each
 * range check reads its boxes through ReadBox and answers either the bounds or a warning with the
 * box to focus. The search takes its conditions from a TSeidoSearch: SeidoSearchSql writes the
 * statement and SearchSeidoRaces binds the values and reads the rows. The two test the same
 * optional fields, so a condition added to one needs its counterpart in the other.
 */
#include "indices/UnitMakeSisuJoken.h"

#include "race/UnitRaceQuery.h"

namespace {

// A box's number; `given` false when the box is empty.
struct Box {
  bool given = false;
  bool number = false;
  int value = 0;
};

// An empty box is not an error here: `given` tells it apart from bad text, and the callers then
// use their default bound. When `number` is false the value is 0.
Box ReadBox(std::string_view text) {
  Box b;
  const std::string_view t = TrimBlanks(text);
  b.given = !t.empty();
  if (!b.given) return b;
  // A result of 0 is not accepted at this point, because it cannot be told from unreadable text.
  // The next statement lets a lone "0" through.
  b.number = t.find_first_not_of("+-0123456789") == std::string_view::npos && DecimalTextOr0(t) != 0;
  b.number = b.number || t == "0";
  b.value = b.number ? DecimalTextOr0(t) : 0;
  return b;
}

TJokenRange Fail(std::string message, int box) {
  TJokenRange r;
  r.Ok = false;
  r.Message = std::move(message);
  r.FocusBox = box;
  return r;
}

// Without `range` the second box is ignored, whatever it holds. For distance, 1800 in the first
// box alone gives 1800 to 1800 without `range` and 1800 to 9999 with it; two empty boxes give 0 to
// 9999 either way.
TJokenRange CheckPositiveRange(std::string_view box1, std::string_view box2, bool range, int defLow, int defHigh,
                               const char* valueMessage, const char* rangeMessage) {
  const Box a = ReadBox(box1), b = ReadBox(box2);
  if (a.given && !(a.number && a.value > 0)) return Fail(valueMessage, 0);
  if (range && b.given && !(b.number && b.value > 0)) return Fail(valueMessage, 1);
  TJokenRange r;
  if (range) {
    r.Low = a.given ? a.value : defLow;
    r.High = b.given ? b.value : defHigh;
  } else if (a.given) {
    r.Low = r.High = a.value;
  } else {
    r.Low = defLow;
    r.High = defHigh;
  }
  // This also catches a single bound that passes the opposite default, such as a first distance
  // box of 10000 with `range` and an empty second box.
  if (r.High < r.Low) return Fail(rangeMessage, 0);
  return r;
}

}  // namespace

TJokenRange CheckKyoriRange(std::string_view box1, std::string_view box2, bool range) {
  return CheckPositiveRange(box1, box2, range, 0, 9999, "距離の値が不正です", "距離の範囲指定が不正です");
}

TJokenRange CheckTosuRange(std::string_view box1, std::string_view box2, bool range) {
  return CheckPositiveRange(box1, box2, range, 0, 99, "頭数の値が不正です", "頭数の範囲指定が不正です");
}

TJokenRange CheckRaceNoRange(std::string_view box1, std::string_view box2) {
  const Box a = ReadBox(box1), b = ReadBox(box2);
  if (a.given && !(a.number && a.value > 0)) return Fail("レースの値が不正です", 0);
  if (b.given && !(b.number && b.value < 13)) return Fail("レースの値が不正です", 1);
  TJokenRange r;
  r.Low = a.given ? a.value : 0;
  // A second box of 0 means no upper bound of its own.
  r.High = b.given && b.value > 0 ? b.value : 12;
  // A first box of 13 passes its own test but fails here, since the upper bound is at most 12.
  if (r.High < r.Low) return Fail("レースの範囲指定が不正です", 0);
  return r;
}

TJokenRange CheckJusokuRitsuRange(std::string_view box1, std::string_view box2, bool range) {
  const Box a = ReadBox(box1), b = ReadBox(box2);
  if (a.given && a.value > 100) return Fail("充足率の値が不正です（100以下の整数を入力して下さい）", 0);
  if (b.given && b.value > 101) return Fail("充足率の値が不正です（101以下の整数を入力して下さい）", 1);
  TJokenRange r;
  r.Low = a.given ? a.value : 0;
  r.High = b.given ? b.value : 101;
  // Equal bounds are refused as well: 100 and 100 fails, while 100 with an empty second box gives
  // 100 to 101.
  if (range && r.Low >= r.High) return Fail("充足率の範囲指定が不正です", 0);
  return r;
}

// Values are never put into the text; they stay named parameters, and those for course, type,
// condition and weight appear only when the field is set.
std::string SeidoSearchSql(const TSeidoSearch& s) {
  std::string sql =
      "SELECT 開催年月日, 競馬場コード, レース番号, 距離, トラックコード, 芝馬場状態コード, ダート馬場状態コード"
      " FROM レース詳細 WHERE データ区分 IN ('5', '6', '7', 'A') AND 開催年月日 BETWEEN :from AND :to";
  // Course codes are text: they are compared as text, "01" before "10".
  switch (s.AreaIndex) {
    case 0: sql += " AND 競馬場コード <= '10'"; break;
    case 1: sql += " AND 競馬場コード > '10'"; break;
    case 2: sql += " AND 競馬場コード BETWEEN '42' AND '45'"; break;
    case 3: sql += " AND 競馬場コード > '10' AND NOT (競馬場コード BETWEEN '42' AND '45')"; break;
    default: break;
  }
  if (!s.CourseCode.empty()) sql += " AND 競馬場コード = :course";
  // Track codes are compared as numbers, unlike the course codes. An index without a case adds no
  // restriction.
  switch (s.TrackIndex) {
    case 1: sql += " AND トラックコード BETWEEN 10 AND 22"; break;
    case 2: sql += " AND トラックコード IN (23, 24, 25, 26, 29)"; break;
    case 3: sql += " AND トラックコード >= 51"; break;
    default: break;
  }
  if (s.ShubetsuCode >= 0) sql += " AND 競走種別コード = :shubetsu";
  if (s.JokenCode >= 0) sql += " AND 競走条件コード最若年条件 = :joken";
  if (s.JuryoCode >= 0) sql += " AND 重量種別コード = :juryo";
  sql += " AND 距離 BETWEEN :kyori1 AND :kyori2 AND 出走頭数 BETWEEN :tosu1 AND :tosu2"
         " AND レース番号 BETWEEN :race1 AND :race2 ORDER BY 開催年月日, 競馬場コード, レース番号";
  return sql;
}

std::vector<TSeidoFoundRace> SearchSeidoRaces(platform::Database& db, const TSeidoSearch& s) {
  auto q = db.Prepare(SeidoSearchSql(s));
  q.Bind("from", platform::DbValue(s.From)).Bind("to", platform::DbValue(s.To));
  // These tests repeat those of SeidoSearchSql, so that a parameter is bound just when the
  // statement contains it.
  if (!s.CourseCode.empty()) q.Bind("course", platform::DbValue(s.CourseCode));
  if (s.ShubetsuCode >= 0) q.Bind("shubetsu", platform::DbValue(s.ShubetsuCode));
  if (s.JokenCode >= 0) q.Bind("joken", platform::DbValue(s.JokenCode));
  if (s.JuryoCode >= 0) q.Bind("juryo", platform::DbValue(s.JuryoCode));
  q.Bind("kyori1", platform::DbValue(s.KyoriLow)).Bind("kyori2", platform::DbValue(s.KyoriHigh));
  q.Bind("tosu1", platform::DbValue(s.TosuLow)).Bind("tosu2", platform::DbValue(s.TosuHigh));
  q.Bind("race1", platform::DbValue(s.RaceNoLow)).Bind("race2", platform::DbValue(s.RaceNoHigh));
  std::vector<TSeidoFoundRace> races;
  while (q.Step()) {
    TSeidoFoundRace r;
    // The column numbers follow the SELECT list of SeidoSearchSql; reordering that list means
    // changing them too. A row without a readable date keeps the default one.
    if (const auto d = q.GetDate(0)) r.KaisaiDate = *d;
    r.Course = q.GetText(1);
    r.RaceNo = q.GetInt32(2);
    r.Kyori = q.GetInt32(3);
    r.TrackCode = q.GetInt32(4);
    r.ShibaBaba = q.GetText(5);
    r.DirtBaba = q.GetText(6);
    races.push_back(std::move(r));
  }
  return races;
}
