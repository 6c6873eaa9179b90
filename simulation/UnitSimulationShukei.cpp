#include "simulation/UnitSimulationShukei.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "core/ClassConfig.h"
#include "core/ClassConfigShukei.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "core/jString.h"
#include "race/ClassRace.h"
#include "race/UnitRaceQuery.h"

namespace {

std::string Num(std::int64_t v) { return std::to_string(v); }

std::string Pad2(std::int64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2lld", static_cast<long long>(v));
  return buf;
}

std::int32_t Trunc(double v) {
  if (!std::isfinite(v) || std::fabs(v) > 2147483647.0) return 0;
  return static_cast<std::int32_t>(std::trunc(v));
}

// A whole number as typed, or nothing (also for "12.5").
std::optional<std::int64_t> WholeNumber(const std::string& text) {
  std::int64_t v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  if (b != e && *b == '+') ++b;
  const auto r = std::from_chars(b, e, v);
  if (b == e || r.ec != std::errc{} || r.ptr != e) return std::nullopt;
  return v;
}

std::string RemoveAll(std::string s, const std::string& what) {
  for (std::size_t at; (at = s.find(what)) != std::string::npos;) s.erase(at, what.size());
  return s;
}

std::int32_t KyoriKubun(int level, std::int32_t kyori) {
  return Config != nullptr ? Config->GetKyoriKubunCode(level, kyori) : kyori;
}

}  // namespace

const std::vector<std::string>& ShukeiKey1Items() {
  static const std::vector<std::string> items = {"指定なし", "競馬場",     "競馬場トラック", "コースこまかく", "コースざっくり",
                                                 "競走種別", "競走条件",   "重量種別",       "頭数",           "馬場状態"};
  return items;
}

const std::vector<std::string>& ShukeiKey2Items() {
  static const std::vector<std::string> items = {
      "指定なし",       "父",           "母父",           "単勝人気",         "性別",
      "馬齢",           "枠番",         "馬番",           "前走着順",         "前走４角",
      "タイム型順位",   "対戦型順位",   "対戦型スコア",   "カスタム指数",     "カスタム指数順位",
      "馬王Ｚ（得点）", "馬王Ｚ（得点）順位", "馬王Ｚ（タイム指数）", "馬王Ｚ（タイム指数）順位", "MORVENA2指数",
      "MORVENA2指数順位", "ゾラン指数", "ゾラン指数順位", "ＰＬＸ指数",     "ＰＬＸ指数順位",
      "ＱＸＩ指数",     "ＱＸＩ指数順位", "生産者"};
  return items;
}

const std::vector<std::string>& ShukeiKeyNameTable() {
  static const std::vector<std::string> names = {
      "中央", "地方", "札幌", "函館", "福島", "新潟", "東京", "中山", "中京", "京都", "阪神", "小倉", "門別", "盛岡", "水沢",
      "浦和", "船橋", "大井", "川崎", "金沢", "笠松", "名古屋", "園田", "姫路", "高知", "佐賀", "芝", "ダート", "障害"};
  return names;
}

_SimTaishoRec MakeShukeiTaisho(const TRace& race, int umaban, int chakujun, bool zenso, std::int32_t tan,
                               std::int32_t fuku) {
  _SimTaishoRec t;
  t.KeibajoCode = race.KeibajoCode;
  t.TrackCode = race.TrackCode;
  t.Kyori = race.Kyori;
  t.SyubetuCode = race.ShubetsuCode;
  t.JuryoCode = race.JuryoCode;
  t.JokenCode = race.JokenCode;
  t.NARClass = NARJokenToClass(race.JokenName);
  t.ShussoTosu = race.ShussoTosu;
  if (race.KeibajoCode < std::string("80")) t.BabaCode = race.BabaCode;
  if (umaban < 1 || umaban > kMaxUma) return t;
  const _MemberInfo& m = race.Member[static_cast<std::size_t>(umaban)];
  t.Wakuban = m.Wakuban;
  t.Umaban = static_cast<std::uint8_t>(umaban);
  t.Bamei = m.Bamei;
  t.SexCode = m.SeibetsuCode;
  t.Barei = m.Barei;
  t.TanshoNinki = m.Ninki;
  t.FHanshokuNum = m.ChichiHanshoku;
  t.MFHanshokuNum = m.HahaChichiHanshoku;
  t.FBamei = m.ChichiName;
  t.MFBamei = m.HahaChichiName;
  if (race.DmLoaded != 0) t.MingTimeRank = m.DmRank;
  if (race.TmLoaded != 0) {
    t.MingTaisenScore = Trunc(m.TmValue);
    t.MingTaisenRank = m.TmRank;
  }
  const std::array<std::uint8_t, 6> loaded = {race.BaoTokLoaded, race.BaoYtsLoaded, race.MvnLoaded,
                                              race.ZrnLoaded,    race.PlxLoaded,    race.QxiLoaded};
  const std::array<double, 6> values = {m.BaoTok, m.BaoYts, m.Mvn, m.Zrn, m.Plx, m.Qxi};
  const std::array<std::int32_t, 6> ranks = {m.BaoTokRank, m.BaoYtsRank, m.MvnRank, m.ZrnRank, m.PlxRank, m.QxiRank};
  for (std::size_t i = 0; i < 6; ++i) {
    if (loaded[i] == 0) continue;
    t.Sisu[i] = Trunc(values[i]);
    t.SisuRank[i] = ranks[i];
  }
  t.CustomSisu = Trunc(m.MatomeSisu);
  t.CustomSisuRank = m.MatomeSisuRank;
  if (zenso && !m.Kako.empty()) {
    t.ZensoChakujun = m.Kako[0].Chakujun;
    t.Zenso4Corner = m.Kako[0].Corner4;
  }
  t.BreederCode = m.SeisanshaCode;
  t.BreederName = m.SeisanshaName;
  t.Chakujun = static_cast<std::uint8_t>(chakujun);
  t.TanHaraimodoshi = tan;
  t.FukuHaraimodoshi = fuku;
  return t;
}

namespace {

void Key1Of(const _SimTaishoRec& t, const std::string& key, std::string& code, std::string& name) {
  code.clear(), name.clear();
  const auto track = static_cast<std::uint8_t>(t.TrackCode);
  if (key == "競馬場") {
    code = t.KeibajoCode, name = CourseCodeToName(t.KeibajoCode);
  } else if (key == "競馬場トラック") {
    code = t.KeibajoCode + Num(TrackCodeToTrackType(track));
    name = CourseCodeToName(t.KeibajoCode) + TrackCodeToName(track);
  } else if (key == "コースこまかく" || key == "コースざっくり") {
    const int level = key == "コースこまかく" ? 0 : 2;
    const std::string course = CourseGroupCode(level, t.KeibajoCode);
    const int trackPart = TrackGroupCode(level, t.TrackCode);
    const std::int32_t kyori = KyoriKubun(level, t.Kyori);
    code = course + Num(trackPart) + Num(kyori);
    if (level == 0) {
      name = CourseCodeToName(t.KeibajoCode) + "　" + RemoveAll(TrackCodeToDetailName(track), "　") + "　" + KyoriKeyToName(kyori);
    } else {
      name = CourseCodeToName(course) + "　" + TrackCodeToDetailName(static_cast<std::uint8_t>(trackPart)) + "　" +
             KyoriKeyToName(kyori);
    }
  } else if (key == "競走種別") {
    code = Num(t.SyubetuCode), name = ShubetsuCodeToName(t.SyubetuCode);
  } else if (key == "競走条件") {
    if (DecimalTextOr0(t.KeibajoCode) > 10) {
      code = name = t.NARClass;
    } else {
      code = Num(t.JokenCode), name = JokenCodeToName(t.JokenCode);
    }
  } else if (key == "重量種別") {
    code = Num(t.JuryoCode), name = JuryoCodeToName(t.JuryoCode);
  } else if (key == "頭数") {
    code = name = Num(t.ShussoTosu);
  } else if (key == "馬場状態") {
    code = Num(t.BabaCode), name = BabaCodeToName(static_cast<std::uint8_t>(t.BabaCode));
  }
}

// False when the key skips the target.
bool Key2Of(const _SimTaishoRec& t, const std::string& key, std::string& code, std::string& name) {
  code.clear(), name.clear();
  const auto plain = [&](std::int64_t v) { code = name = Num(v); };
  const auto padded = [&](std::int64_t v, bool keep) {
    code = Pad2(v), name = Num(v);
    return keep;
  };
  static const std::array<const char*, 6> sisu = {"馬王Ｚ（得点）", "馬王Ｚ（タイム指数）", "MORVENA2指数",
                                                  "ゾラン指数",     "ＰＬＸ指数",           "ＱＸＩ指数"};
  if (key == "父") {
    code = Num(t.FHanshokuNum), name = t.FBamei;
  } else if (key == "母父") {
    code = Num(t.MFHanshokuNum), name = t.MFBamei;
  } else if (key == "性別") {
    code = Num(t.SexCode), name = SexCodeToName(static_cast<std::uint8_t>(t.SexCode));
  } else if (key == "馬齢") {
    plain(t.Barei);
  } else if (key == "枠番") {
    plain(t.Wakuban);
  } else if (key == "馬番") {
    plain(t.Umaban);
  } else if (key == "単勝人気") {
    plain(t.TanshoNinki);
  } else if (key == "前走着順" || key == "前走４角") {
    const std::int32_t v = key == "前走着順" ? t.ZensoChakujun : t.Zenso4Corner;
    plain(v);
    return v != 0;
  } else if (key == "タイム型順位") {
    return padded(t.MingTimeRank, t.MingTimeRank != 0);
  } else if (key == "対戦型順位") {
    return padded(t.MingTaisenRank, t.MingTaisenRank != 0);
  } else if (key == "対戦型スコア") {
    return padded(t.MingTaisenScore, t.MingTaisenScore != 0);
  } else if (key == "カスタム指数") {
    return padded(t.CustomSisu, t.CustomSisu > 0);
  } else if (key == "カスタム指数順位") {
    return padded(t.CustomSisuRank, t.CustomSisuRank != 0);
  } else if (key == "生産者") {
    code = t.BreederCode, name = t.BreederName;
  } else {
    for (std::size_t i = 0; i < sisu.size(); ++i) {
      if (key == sisu[i]) return padded(t.Sisu[i], i == 1 ? t.Sisu[i] >= 0 : t.Sisu[i] > 0);
      if (key == std::string(sisu[i]) + "順位") return padded(t.SisuRank[i], t.SisuRank[i] != 0);
    }
  }
  return true;
}

}  // namespace

std::vector<_SimShukeiRec> SummarizeShukei(const std::vector<_SimTaishoRec>& targets, const std::string& key1,
                                           const std::string& key2) {
  std::vector<_SimShukeiRec> rows;
  // Rows stay in the order their pair first appeared; the index finds a pair's row without a
  // walk over every row per runner.
  std::map<std::pair<std::string, std::string>, std::size_t> index;
  std::string c1, n1, c2, n2;
  for (const _SimTaishoRec& t : targets) {
    Key1Of(t, key1, c1, n1);
    if (!Key2Of(t, key2, c2, n2)) continue;
    const auto [at, added] = index.try_emplace({c1, c2}, rows.size());
    if (added) rows.emplace_back();
    _SimShukeiRec* row = &rows[at->second];
    row->Key1Code = c1, row->Key1Name = n1, row->Key2Code = c2, row->Key2Name = n2;
    ++row->RaceCount;
    if (t.Chakujun >= 1 && t.Chakujun <= 18) ++row->Chakusu[t.Chakujun];
    if (t.Chakujun > 3) ++row->Chakugai;
    row->ChakujunSum += t.Chakujun;
    row->TanSum += t.TanHaraimodoshi;
    row->FukuSum += t.FukuHaraimodoshi;
  }
  return rows;
}

TShukeiRates ShukeiRatesOf(const _SimShukeiRec& row) {
  TShukeiRates r;
  if (row.RaceCount <= 0) return r;
  const double n = row.RaceCount;
  r.Ritsu1 = row.Chakusu[1] / n * 100;
  r.Ritsu2 = (row.Chakusu[1] + row.Chakusu[2]) / n * 100;
  r.Ritsu3 = (row.Chakusu[1] + row.Chakusu[2] + row.Chakusu[3]) / n * 100;
  r.AvgChakujun = row.ChakujunSum / n;
  r.TanKaishu = static_cast<double>(row.TanSum) / n;
  r.FukuKaishu = static_cast<double>(row.FukuSum) / n;
  return r;
}

bool PassesShukeiDisp(const _SimShukeiRec& row, const TShukeiDispJoken& joken) {
  const TShukeiRates r = ShukeiRatesOf(row);
  const std::array<double, 9> values = {static_cast<double>(row.Chakusu[1]), static_cast<double>(row.Chakusu[2]),
                                        static_cast<double>(row.Chakusu[3]), static_cast<double>(row.RaceCount),
                                        r.Ritsu1, r.Ritsu2, r.Ritsu3, r.TanKaishu, r.FukuKaishu};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::int64_t limit = WholeNumber(joken.Boxes[i]).value_or(i == 8 ? 0 : -1);
    if (values[i] < static_cast<double>(limit)) return false;
  }
  if (!TrimText(joken.Bamei).empty() && row.Key2Name != joken.Bamei) return false;
  return true;
}

void SetupShukeiGrid(platform::Grid& grid, const std::string& key1, const std::string& key2) {
  static const std::array<const char*, kShukeiColCount> headers = {
      "集計１キーコード", "集計１キー名称", "集計２キーコード", "集計２キー名称", "１着", "２着", "３着",
      "着外",             "出走数",         "勝率",             "連対率",         "複勝率", "単回率", "複回率",
      "平均着順",         "指数",           "ソートキー１",     "ソートキー２",   "選択"};
  grid.SetColCount(kShukeiColCount);
  grid.SetFixedRows(1);
  grid.SetFixedCols(0);
  if (grid.RowCount() < 1) grid.SetRowCount(1);
  for (int c = 0; c < kShukeiColCount; ++c) {
    grid.SetCells(c, 0, headers[static_cast<std::size_t>(c)]);
    grid.UnHideColumn(c);
  }
  grid.SetCells(kShukeiColKey1Name, 0, key1.empty() ? "キー１名称" : key1);
  grid.SetCells(kShukeiColKey2Name, 0, key2.empty() ? "キー２名称" : key2);
  for (const int c : {0, 2, 14, 15, 16, 17, 18}) grid.HideColumn(c);
  if (key1 == "指定なし") grid.HideColumn(kShukeiColKey1Name);
  if (key2 == "指定なし") grid.HideColumn(kShukeiColKey2Name);
}

void AppendShukeiGridRow(platform::Grid& grid, const _SimShukeiRec& row) {
  const TShukeiRates r = ShukeiRatesOf(row);
  const int y = grid.AddRow();
  grid.SetCells(kShukeiColKey1Code, y, row.Key1Code);
  grid.SetCells(kShukeiColKey1Name, y, row.Key1Name);
  grid.SetCells(kShukeiColKey2Code, y, row.Key2Code);
  grid.SetCells(kShukeiColKey2Name, y, row.Key2Name);
  grid.SetCells(kShukeiColChaku1, y, Num(row.Chakusu[1]));
  grid.SetCells(kShukeiColChaku2, y, Num(row.Chakusu[2]));
  grid.SetCells(kShukeiColChaku3, y, Num(row.Chakusu[3]));
  grid.SetCells(kShukeiColChakugai, y, Num(row.Chakugai));
  grid.SetCells(kShukeiColRaceCount, y, Num(row.RaceCount));
  grid.SetCells(kShukeiColRitsu1, y, FormatFixed(r.Ritsu1, 1, 4));
  grid.SetCells(kShukeiColRitsu2, y, FormatFixed(r.Ritsu2, 1, 4));
  grid.SetCells(kShukeiColRitsu3, y, FormatFixed(r.Ritsu3, 1, 4));
  grid.SetCells(kShukeiColTanKaishu, y, FormatFixed(r.TanKaishu, 1, 4));
  grid.SetCells(kShukeiColFukuKaishu, y, FormatFixed(r.FukuKaishu, 1, 4));
  grid.SetCells(kShukeiColAvg, y, FormatFixed(r.AvgChakujun, 1, 3));
  grid.SetCells(kShukeiColSisu, y, FormatFixed(r.AvgChakujun > 0 ? 1 / r.AvgChakujun * 100 : 0.0, 1, 3));
  grid.SetCells(kShukeiColSort1, y, row.Key1Code);
  char key[32];
  std::snprintf(key, sizeof key, "%.6d", row.Chakusu[1] * 1000 + row.Chakusu[2] * 100 + row.Chakusu[3] * 10);
  grid.SetCells(kShukeiColSort2, y, key);
  grid.SetCells(kShukeiColSelect, y, "");
}

void SortShukeiGrid(platform::Grid& grid) {
  grid.Sort({{kShukeiColSort1, platform::GridSortDirection::Ascending, platform::GridSortKind::Text},
             {kShukeiColSort2, platform::GridSortDirection::Descending, platform::GridSortKind::Text}});
}

std::optional<TShukeiKikan> ShukeiKikanOf(const TConfigShukei& c, const std::string& areaText, int level) {
  if (level < 0 || level > 2) return std::nullopt;
  const bool jra = areaText == "中央";
#define FENLOW_KIKAN(L, A)                                                                                       \
  TShukeiKikan{c.ShukeiYYYY1_##A##L, c.ShukeiMM1_##A##L, c.ShukeiDD1_##A##L, c.ShukeiYYYY2_##A##L, c.ShukeiMM2_##A##L, \
               c.ShukeiDD2_##A##L}
  switch (level) {
    case 0:
      return jra ? FENLOW_KIKAN(0, JRA) : FENLOW_KIKAN(0, NAR);
    case 1:
      return jra ? FENLOW_KIKAN(1, JRA) : FENLOW_KIKAN(1, NAR);
    default:
      return jra ? FENLOW_KIKAN(2, JRA) : FENLOW_KIKAN(2, NAR);
  }
#undef FENLOW_KIKAN
}

std::string FormatKikanPart(const std::string& year, const std::string& month, const std::string& day,
                            const std::string& suffix) {
  if (year.empty()) return "";
  if (month.empty()) return year + "年" + suffix;
  if (!day.empty()) return year + "年" + month + "月" + day + "日" + suffix;
  return year + "年" + month + "月" + suffix;
}

std::string ShukeiKikanText(const TShukeiKikan& k) {
  const std::string text = FormatKikanPart(k.YYYY1, k.MM1, k.DD1, "から") + FormatKikanPart(k.YYYY2, k.MM2, k.DD2, "まで");
  return text.empty() ? "" : "集計期間：" + text;
}

int CheckShukeiKikan(const TShukeiKikan& k, platform::Date from, platform::Date to) {
  const auto n = [](const std::string& s) { return static_cast<int>(WholeNumber(s).value_or(0)); };
  const auto start = MakeFromDate(n(k.YYYY1), n(k.MM1), n(k.DD1));
  const auto end = MakeToDate(n(k.YYYY2), n(k.MM2), n(k.DD2));
  if (start && to < *start) return -1;
  if (end && from < *end) return -2;
  return 0;
}

std::string MakeShukeiKikanWarning(int result, const std::string& caption) {
  const std::string head = "指定された集計ファイル（" + caption + "）が、\r\n";
  const std::string tail =
      "自動投票は最新（例えば直近２年間など）の集計ファイルを使うのがベストですが、\r\n";
  const std::string example =
      "例えば２０１８年１月から２０１９年１２月末までの集計ファイルで\r\n"
      "２０２０年のシミュレーションをするというやり方です。\r\n"
      "父や母父の成績を条件として指定しない場合は何も気にすることはございません。\r\n"
      "\r\n"
      "この警告を今後も表示するようにしますか？";
  if (result == -1) {
    return head + "シミュレーション期間より後に作られたものとなっています。\r\n\r\n" + tail +
           "シミュレーションで、父や母父の成績を条件として指定する場合は、\r\n"
           "シミュレーション期間よりも前に集計したファイルを使う方が\r\n"
           "実際の馬券購入時の成績に近くなると考えています。\r\n\r\n" +
           example;
  }
  if (result == -2) {
    return head + "シミュレーションの期間と重複している部分があります。\r\n\r\n" +
           "この状態で父や母父の成績を条件として指定すると、\r\n"
           "シミュレーション結果がとても良くなることがあるのでご注意ください。\r\n\r\n" +
           tail +
           "シミュレーション期間よりも前に集計したファイルを使う方が\r\n"
           "実際の馬券購入時の成績に近くなると考えています。\r\n\r\n" +
           example;
  }
  return "";
}

std::string ShukeiExportFileName(const TShukeiExportName& n) {
  const auto item = [](const std::string& s) { return s == "指定なし" ? std::string("なし") : s; };
  const auto ym = [](platform::Date d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()));
    return std::string(buf);
  };
  std::string name = n.Area + n.Course + n.Track;
  if (n.Ketto) {
    name += "血統情報" + n.Method;
  } else if (!n.Sire.empty()) {
    name += n.Sire;
  }
  return name + "_KEY1" + item(n.Key1) + "KEY2" + item(n.Key2) + "_" + ym(n.From) + "-" + ym(n.To) + ".csv";
}

std::vector<std::string> SimShukeiExportLines(const platform::Grid& grid) {
  std::vector<std::string> lines;
  std::string header = grid.Cells(kShukeiColKey1Code, 0) + ",集計１名称," + grid.Cells(kShukeiColKey2Code, 0) + ",集計２名称";
  for (int c = kShukeiColChaku1; c <= kShukeiColSisu; ++c) header += "," + grid.Cells(c, 0);
  lines.push_back(header);
  for (int y = grid.FixedRows(); y < grid.RowCount(); ++y) {
    std::string line;
    for (int c = 0; c <= kShukeiColSisu; ++c) line += (c ? "," : "") + grid.Cells(c, y);
    lines.push_back(line);
  }
  return lines;
}
