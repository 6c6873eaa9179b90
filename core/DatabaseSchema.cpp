/*
 * Holds the table definitions of four database kinds as plain data and turns them into SQLite
 * statement texts; it opens no database itself. One function per table shape drives a
 * TableBuilder, and Schema gathers the results once, on the first lookup. The lookups hand out
 * references and pointers into that one constant object. The statement makers walk the same
 * definitions, so a column changed in a table function changes the CREATE, index and ALTER texts
 * together. The rows for the code tables come from asking the code-to-name functions about every
 * code in a range and keeping the ones that have a name.
 */
#include "core/DatabaseSchema.h"

#include <array>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>

#include "core/UnitGeneralCodes.h"

namespace {

// Builds one table column by column; numbered families are spelt out as the name followed by
// the number, with no separator (本賞金1 .. 本賞金7).
class TableBuilder {
 public:
  TableBuilder(std::string name, DatabaseKind database) {
    table_.name = std::move(name);
    table_.database = database;
  }

  TableBuilder& Text(std::string_view name, int width) { return Add(name, JetType::Text, width); }
  TableBuilder& Memo(std::string_view name) { return Add(name, JetType::Memo); }
  TableBuilder& Byte(std::string_view name) { return Add(name, JetType::Byte); }
  TableBuilder& Short(std::string_view name) { return Add(name, JetType::Short); }
  TableBuilder& Long(std::string_view name) { return Add(name, JetType::Long); }
  TableBuilder& Currency(std::string_view name) { return Add(name, JetType::Currency); }
  TableBuilder& Double(std::string_view name) { return Add(name, JetType::Double); }
  TableBuilder& Date(std::string_view name) { return Add(name, JetType::Date); }
  // The type is chosen at run time here, which CodeTable needs because its column types come from
  // kCodeTables.
  TableBuilder& Column(std::string_view name, JetType type, int width = 0) { return Add(name, type, width); }

  // Applies to the column added last, so it must directly follow that column's call; at least one
  // column has to exist already.
  TableBuilder& WithDefault(std::int64_t value) {
    table_.columns.back().defaultValue = value;
    return *this;
  }

  // Adds the whole family before returning, so two families chained one after the other are stored
  // as 1..n of the first, then 1..n of the second, not in pairs.
  TableBuilder& Numbered(std::string_view name, int count, JetType type, int width = 0) {
    for (int n = 1; n <= count; ++n) Add(std::string(name) + std::to_string(n), type, width);
    return *this;
  }

  // The key is an ordinary unique index under a fixed name, not a PRIMARY KEY clause in CREATE
  // TABLE. SQLite lets several rows with NULL in a key column through such an index.
  TableBuilder& Key(std::initializer_list<std::string_view> columns) {
    return Index(std::string(kPrimaryKeyIndex), true, columns);
  }

  // Call this after the columns it names. The directions pair with the columns by position, and a
  // shorter list leaves the remaining columns ascending: {false, true} on 血統登録番号, 開催年月日 sorts by
  // horse upwards and by date downwards.
  TableBuilder& Index(std::string name, bool unique, std::initializer_list<std::string_view> columns,
                      std::initializer_list<bool> descending = {}) {
    IndexDef index{std::move(name), {}, unique};
    auto direction = descending.begin();
    for (std::string_view column : columns) {
      // A misspelt column stops the building of the schema at its first use, instead of surfacing
      // later as an SQL error.
      if (table_.FindColumn(column) == nullptr) {
        throw std::logic_error("index of " + table_.name + " names no column " + std::string(column));
      }
      // The end test comes first, so the iterator is neither read nor advanced once the directions
      // run out.
      const bool desc = direction != descending.end() && *direction++;
      index.columns.push_back({std::string(column), desc});
    }
    table_.indexes.push_back(std::move(index));
    return *this;
  }

  // Moves the table out, so this is the last call on a builder.
  TableDef Build() { return std::move(table_); }

 private:
  // The order of the calls becomes the stored column order. A width is kept for Text alone and set
  // to 0 for the other types, so callers may pass one regardless of the type.
  TableBuilder& Add(std::string_view name, JetType type, int width = 0) {
    table_.columns.push_back({std::string(name), type, type == JetType::Text ? width : 0, std::nullopt});
    return *this;
  }

  TableDef table_;
};

// Columns that open every record-based table: the data kind and the record's creation date.
TableBuilder& RecordHead(TableBuilder& t) { return t.Text("データ区分", 1).Date("データ作成年月日"); }

// ---- race.mdb ----------------------------------------------------------------------------

TableDef RaceDetails() {
  // A race is identified by date, course and race number; 開催回 and 開催日目 are kept but are not part
  // of the key.
  TableBuilder t("レース詳細", DatabaseKind::Race);
  RecordHead(t)
      .Date("開催年月日")
      .Text("競馬場コード", 2)
      .Byte("開催回")
      .Byte("開催日目")
      .Byte("レース番号")
      .Text("競走名本題", 60)
      .Text("競走名略称10文字", 20)
      .Text("競走名略称3文字", 6)
      .Short("重賞回次")
      .Text("グレードコード", 1)
      .Byte("競走種別コード")
      .Text("競走記号コード", 3)
      .Byte("重量種別コード")
      .Short("競走条件コード最若年条件")
      .Text("競走条件名称", 60)
      .Short("距離")
      .Byte("トラックコード")
      .Text("コース区分", 2)
      .Numbered("本賞金", 7, JetType::Currency)
      .Text("発走時刻", 4)
      .Byte("登録頭数")
      .Byte("出走頭数")
      .Byte("入線頭数")
      .Byte("天候コード")
      .Text("芝馬場状態コード", 1)
      .Text("ダート馬場状態コード", 1)
      .Numbered("ラップタイム", 25, JetType::Short)
      .Long("障害マイルタイム")
      .Long("前３ハロン")
      .Long("前４ハロン")
      .Long("後３ハロン")
      .Long("後４ハロン")
      .Numbered("コーナー", 4, JetType::Byte)
      .Numbered("各通過順位", 4, JetType::Text, 70)
      .Key({"開催年月日", "競馬場コード", "レース番号"})
      // The races of one course, track and distance in a period, for the standard times.
      .Index("CourseKey", false, {"競馬場コード", "トラックコード", "距離", "開催年月日"});
  return t.Build();
}

TableDef Runners() {
  // The key is the race key of レース詳細 plus 馬番, so the runners of one race lie together in the
  // index.
  TableBuilder t("馬毎レース情報", DatabaseKind::Race);
  // Numbered gives a whole family one type. The コーナーでの順位 columns are added singly, as the fourth
  // is Long and the others are Byte; all four become INTEGER in SQLite.
  RecordHead(t)
      .Date("開催年月日")
      .Text("競馬場コード", 2)
      .Byte("開催回")
      .Byte("開催日目")
      .Byte("レース番号")
      .Byte("枠番")
      .Byte("馬番")
      .Long("血統登録番号")
      .Text("馬名", 36)
      .Byte("馬記号コード")
      .Byte("性別コード")
      .Text("品種コード", 50)
      .Byte("毛色コード")
      .Byte("馬齢")
      .Byte("東西所属コード")
      .Long("調教師コード")
      .Text("調教師名略称", 8)
      .Long("馬主コード")
      .Double("負担重量")
      .Byte("ブリンカー使用区分")
      .Long("騎手コード")
      .Text("騎手名略称", 8)
      .Long("騎手見習コード")
      .Text("馬体重", 3)
      .Text("増減符号", 1)
      .Text("増減差", 4)
      .Byte("異常区分コード")
      .Byte("入線順位")
      .Byte("確定着順")
      .Short("走破タイム")
      .Text("着差コード", 3)
      .Text("＋着差コード", 3)
      .Text("＋＋着差コード", 3)
      .Byte("コーナーでの順位1")
      .Byte("コーナーでの順位2")
      .Byte("コーナーでの順位3")
      .Long("コーナーでの順位4")
      .Byte("単勝人気順")
      .Short("後３ハロンタイム")
      .Short("タイム差")
      .Long("今回レース脚質判定")
      .Key({"開催年月日", "競馬場コード", "レース番号", "馬番"})
      // A horse's runs, newest first, for the past-run reader.
      .Index(std::string(kSeisekiKeyIndex), false, {"血統登録番号", "開催年月日"}, {false, true})
      // A jockey's runs of a period, for the jockey statistics.
      .Index("KisyuKey", false, {"騎手コード", "開催年月日"});
  return t.Build();
}

TableDef Payouts() {
  // The chain is broken into statements because the loops below add columns to the same builder;
  // the key has to wait until they are done.
  TableBuilder t("払戻", DatabaseKind::Race);
  RecordHead(t)
      .Date("開催年月日")
      .Text("競馬場コード", 2)
      .Byte("開催回")
      .Byte("開催日目")
      .Byte("レース番号")
      .Byte("登録頭数")
      .Byte("出走頭数");
  // The bet type follows a full-width blank in the refund-flag names.
  for (std::string_view bet : {"単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "3連複", "3連単"}) {
    // The blank is part of the column name, so a lookup must spell it the same way: FindColumn
    // compares exactly.
    t.Byte("返還フラグ　" + std::string(bet));
  }
  t.Numbered("返還馬番情報", 28, JetType::Byte)
      .Numbered("返還枠番情報", 8, JetType::Byte)
      .Numbered("返還同枠情報", 8, JetType::Byte);
  // One bet type's pair of column families. Both get the same count, so every numbered combination
  // column has a payout column with the same number.
  struct Family {
    std::string_view combination;  // 馬番 or 組番 column family
    std::string_view payout;       // 払戻金 column family
    int count;
    // Two characters for a single horse or a bracket pair, four for two horses, six for three.
    int width;  // characters of the horse number or combination
  };
  constexpr Family kFamilies[] = {
      {"単勝払戻馬番", "単勝払戻払戻金", 3, 2},       {"複勝払戻馬番", "複勝払戻払戻金", 5, 2},
      {"枠連払戻組番", "枠連払戻払戻金", 3, 2},       {"馬連払戻組番", "馬連払戻払戻金", 3, 4},
      {"ワイド払戻組番", "ワイド払戻払戻金", 7, 4},   {"馬単払戻組番", "馬単払戻払戻金", 6, 4},
      {"3連複払戻組番", "3連複払戻払戻金", 3, 6},     {"3連単払戻組番", "3連単払戻払戻金", 6, 6},
  };
  for (const Family& f : kFamilies) {
    // For the first entry this adds 単勝払戻馬番1 to 3 as text of width 2, then 単勝払戻払戻金1 to 3 as
    // currency. The counts add up to 36, so the loop makes 72 columns.
    t.Numbered(f.combination, f.count, JetType::Text, f.width).Numbered(f.payout, f.count, JetType::Currency);
  }
  t.Key({"開催年月日", "競馬場コード", "レース番号"});
  return t.Build();
}

// ---- horse.mdb ---------------------------------------------------------------------------

// UM and NU have the same columns.
TableDef Horses(std::string name) {
  // Only the table name differs between the two uses, so a change here reaches both UM and NU.
  TableBuilder t(std::move(name), DatabaseKind::Horse);
  // SQLite puts a column added by ALTER TABLE at the end of the table. New columns therefore
  // belong last here if a fresh file and an upgraded one are to have the same column order.
  RecordHead(t)
      .Long("血統登録番号")
      .Text("競走馬抹消区分", 1)
      .Date("競走馬登録年月日")
      .Date("競走馬抹消年月日")
      .Date("生年月日")
      .Text("馬名", 36)
      .Text("馬名半角カナ", 36)
      .Text("馬名欧字", 60)
      .Text("施設在厩フラグ", 1)
      .Byte("馬記号コード")
      .Byte("性別コード")
      .Text("品種コード", 50)
      .Byte("毛色コード")
      .Currency("繁殖登録番号父")
      .Text("馬名父", 36)
      .Currency("繁殖登録番号母")
      .Text("馬名母", 36)
      .Currency("繁殖登録番号父父")
      .Text("馬名父父", 255)
      .Currency("繁殖登録番号母父")
      .Text("馬名母父", 36)
      .Currency("繁殖登録番号父父父")
      .Text("馬名父父父", 255)
      .Currency("繁殖登録番号母父父")
      .Text("馬名母父父", 36)
      .Byte("東西所属コード")
      .Long("調教師コード")
      .Text("調教師名略称", 8)
      .Text("招待地域名", 20)
      .Long("生産者コード")
      .Text("生産者名法人格無", 70)
      .Text("産地名", 20)
      .Long("馬主コード")
      .Text("馬主名法人格無", 64)
      .Numbered("脚質傾向", 4, JetType::Short)
      .Text("系統ID", 255)
      .Text("系統名", 255)
      .Date("系統更新日")
      // From here on the columns that older files lack until the start-up upgrade adds them.
      .Text("母父系統ID", 255)
      .Text("母父系統名", 255)
      .Date("母父系統更新日")
      .Long("父背景色").WithDefault(16777215)  // white
      .Long("父文字色").WithDefault(0)         // black
      .Long("母父背景色").WithDefault(16777215)
      .Long("母父文字色").WithDefault(0)
      .Byte("色の更新区分").WithDefault(0)  // 0: colours not set by hand
      .Key({"血統登録番号"});
  return t.Build();
}

TableDef BreedingHorses() {
  // The key is 繁殖登録番号, of the same type as the parent number columns in this table and in UM and
  // NU. 血統登録番号 is stored too but has no index here.
  TableBuilder t("HN", DatabaseKind::Horse);
  RecordHead(t)
      .Currency("繁殖登録番号")
      .Long("血統登録番号")
      .Text("馬名", 36)
      .Text("馬名半角カナ", 36)
      .Text("馬名欧字", 60)
      .Long("生年")
      .Byte("性別コード")
      .Text("品種コード", 50)
      .Byte("毛色コード")
      .Long("繁殖馬持込区分")
      .Long("輸入年")
      .Text("産地名", 20)
      .Currency("父繁殖登録番号")
      .Currency("母繁殖登録番号")
      .Key({"繁殖登録番号"});
  return t.Build();
}

TableDef SireLines() {
  // 系統ID and 系統名 are narrower here than in UM and NU. The widths do not reach the SQL, so SQLite
  // enforces neither.
  TableBuilder t("BT", DatabaseKind::Horse);
  RecordHead(t)
      .Currency("繁殖登録番号")
      .Text("系統ID", 30)
      .Text("系統名", 36)
      .Memo("系統説明")
      .Key({"繁殖登録番号"});
  return t.Build();
}

TableDef RunnerHorses(std::string name) {
  // These tables hold just a horse's number and name and, unlike the record-based ones, do not
  // start with RecordHead.
  TableBuilder t(std::move(name), DatabaseKind::Horse);
  t.Long("血統登録番号").Text("馬名", 36).Key({"血統登録番号"});
  return t.Build();
}

// ---- master.mdb --------------------------------------------------------------------------

TableDef Breeders() {
  // 生産者コード is text here but Long in UM and NU, so a lookup from a horse to its breeder crosses
  // types and has to mind leading zeros.
  TableBuilder t("BR", DatabaseKind::Master);
  RecordHead(t)
      .Text("生産者コード", 8)
      .Text("生産者名法人格有", 50)
      .Text("生産者名法人格無", 50)
      .Text("生産者名半角カナ", 50)
      .Text("生産者名欧字", 50)
      .Text("生産者住所自治省名", 50)
      .Long("本年設定年")
      .Currency("本年本賞金")
      .Text("本年着回数", 255)
      .Long("累計設定年")
      .Currency("累計本賞金")
      .Text("累計着回数", 255)
      .Key({"生産者コード"});
  return t.Build();
}

TableDef Jockeys() {
  // The key has the same type as 騎手コード in 馬毎レース情報.
  TableBuilder t("騎手マスタ", DatabaseKind::Master);
  RecordHead(t)
      .Long("騎手コード")
      .Text("騎手名", 34)
      .Byte("騎手東西所属コード")
      .Text("招待地域名", 20)
      .Key({"騎手コード"});
  return t.Build();
}

// ---- code.mdb ----------------------------------------------------------------------------

constexpr int kCodeTextWidth = 50;

// What varies between the code tables; CodeTable turns one entry into a definition with exactly
// two columns.
struct CodeTableShape {
  std::string_view table;
  std::string_view codeColumn;
  JetType codeType;
  // Has an effect for a Text code only; the numeric entries give 0.
  int codeWidth;
  std::string_view textColumn;
  bool keyed;  // the tables read in key order have a "PrimaryKey"
};

// The order of the entries is the order in which DatabaseTables returns these tables.
constexpr CodeTableShape kCodeTables[] = {
    {"コンボ用競馬場コード", "競馬場コード", JetType::Text, 2, "場略名(3文字)", true},
    {"競走種別コード", "競走種別コード", JetType::Byte, 0, "略名(8文字)", true},
    {"競走条件コード", "競走条件コード", JetType::Short, 0, "名称", true},
    {"重量種別コード", "重量種別コード", JetType::Byte, 0, "名称", false},
    {"競走記号コード", "競走記号コード", JetType::Text, 3, "名称", false},
    {"グレードコード", "グレードコード", JetType::Text, 1, "名称", false},
    {"馬場状態コード", "馬場状態コード", JetType::Byte, 0, "名称", false},
    {"天候コード", "天候コード", JetType::Byte, 0, "名称", false},
    {"トラックコード", "トラックコード", JetType::Byte, 0, "名称", true},
};

TableDef CodeTable(const CodeTableShape& shape) {
  TableBuilder t(std::string(shape.table), DatabaseKind::Code);
  // The code column must come first and the text second, because CodeTableInsertStatements picks
  // them by position.
  t.Column(shape.codeColumn, shape.codeType, shape.codeWidth).Text(shape.textColumn, kCodeTextWidth);
  // A table without a key gets no index at all, so SQLite would accept the same code twice there.
  if (shape.keyed) t.Key({shape.codeColumn});
  return t.Build();
}

// ---- All tables --------------------------------------------------------------------------

struct Schema {
  // Indexed by the numeric value of DatabaseKind, so the size must grow with that enumeration.
  std::array<std::vector<TableDef>, 4> tables;

  Schema() {
    tables[static_cast<std::size_t>(DatabaseKind::Race)] = {RaceDetails(), Runners(), Payouts()};
    tables[static_cast<std::size_t>(DatabaseKind::Horse)] = {
        Horses("UM"), Horses("NU"), BreedingHorses(), SireLines(), RunnerHorses("UM対象"), RunnerHorses("NU対象")};
    tables[static_cast<std::size_t>(DatabaseKind::Master)] = {Breeders(), Jockeys()};
    auto& code = tables[static_cast<std::size_t>(DatabaseKind::Code)];
    for (const CodeTableShape& shape : kCodeTables) code.push_back(CodeTable(shape));
  }
};

// Built on the first call and kept until the program ends, so the pointers the lookups return stay
// valid. C++ guards the first call against several threads. If building throws, the next call
// tries again.
const Schema& TheSchema() {
  static const Schema schema;
  return schema;
}

// Shared by CREATE TABLE and ALTER TABLE, so both describe a column alike, for example "色の更新区分"
// INTEGER DEFAULT 0.
std::string ColumnClause(const ColumnDef& column) {
  std::string clause = QuoteIdentifier(column.name);
  clause += ' ';
  clause += SqliteTypeOf(column.type);
  // Tests whether a default is present, not its value, so a default of 0 is written too.
  if (column.defaultValue) clause += " DEFAULT " + std::to_string(*column.defaultValue);
  return clause;
}

// Doubles each single quote, as SQL requires inside '...'. Working byte by byte leaves UTF-8 text
// whole, since its multi-byte characters never contain the quote byte.
std::string SqlTextLiteral(std::string_view text) {
  std::string literal = "'";
  for (char c : text) {
    if (c == '\'') literal += '\'';
    literal += c;
  }
  literal += '\'';
  return literal;
}

// The precision pads with zeros: 5 gives "05" and 10 gives "10".
std::string TwoDigits(int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%.2d", n);
  return buffer;
}

// The statistics' group keys share the numbering of racecourses and tracks (70 .. 74 全競馬場 ..
// 南関以外の地方, 71 .. 73 芝, ダート, 障害) but are no racecourse or track to choose.
bool IsCourseGroupKey(int code) { return code >= 70 && code <= 74; }
// Narrower than the course test: 70 and 74 are not held back as tracks.
bool IsTrackGroupKey(int code) { return code >= 71 && code <= 73; }

}  // namespace

// Exact comparison in stored order. The pointer refers into the vector, so it is good only while
// the columns are left unchanged. TableBuilder also calls this on a half-built table.
const ColumnDef* TableDef::FindColumn(std::string_view column) const {
  for (const auto& c : columns) {
    if (c.name == column) return &c;
  }
  return nullptr;
}

// Expects the short name such as "SeisekiKey", not the "<table>.<index>" form used in SQLite.
const IndexDef* TableDef::FindIndex(std::string_view index) const {
  for (const auto& i : indexes) {
    if (i.name == index) return &i;
  }
  return nullptr;
}

const IndexDef* TableDef::PrimaryKey() const { return FindIndex(kPrimaryKeyIndex); }

const std::vector<TableDef>& DatabaseTables(DatabaseKind database) {
  // at() throws std::out_of_range for a value outside the enumeration.
  return TheSchema().tables.at(static_cast<std::size_t>(database));
}

const TableDef* FindTable(std::string_view table) {
  for (const auto& database : TheSchema().tables) {
    for (const auto& t : database) {
      if (t.name == table) return &t;
    }
  }
  return nullptr;
}

// An unknown table and an unknown index both give nullptr; the caller cannot tell them apart.
const IndexDef* FindIndex(std::string_view table, std::string_view index) {
  const TableDef* t = FindTable(table);
  return t ? t->FindIndex(index) : nullptr;
}

std::string QuoteIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// Without the table name, the "PrimaryKey" of UM and that of NU would collide in one file. The dot
// belongs to the name, so the result must be quoted as a whole, not in two parts.
std::string SqliteIndexName(std::string_view table, std::string_view index) {
  return std::string(table) + "." + std::string(index);
}

std::string_view SqliteTypeOf(JetType type) {
  // There is no default case, so a compiler can warn when a new JetType is not handled; the return
  // after the switch serves values outside the enumeration.
  switch (type) {
    case JetType::Text:
    case JetType::Memo:
    case JetType::Date: return "TEXT";
    case JetType::Byte:
    case JetType::Short:
    case JetType::Long:
    case JetType::Currency: return "INTEGER";
    case JetType::Double: return "REAL";
  }
  return "TEXT";
}

// The statements are meant to run in the order returned, on a file without these tables: a CREATE
// TABLE here fails if the table exists. For Race this gives three tables followed by six indexes.
std::vector<std::string> CreateStatements(DatabaseKind database) {
  const auto& tables = DatabaseTables(database);
  std::vector<std::string> statements;
  for (const TableDef& t : tables) {
    std::string sql = "CREATE TABLE " + QuoteIdentifier(t.name) + " (";
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      if (i > 0) sql += ", ";
      sql += ColumnClause(t.columns[i]);
    }
    sql += ')';
    statements.push_back(std::move(sql));
  }
  // Indexes come after all tables because SQLite refuses an index on a table that does not exist
  // yet.
  for (std::string& sql : CreateIndexStatements(database, false)) statements.push_back(std::move(sql));
  return statements;
}

// The newest-first index of the runners comes out as CREATE INDEX "馬毎レース情報.SeisekiKey" ON
// "馬毎レース情報" ("血統登録番号", "開催年月日" DESC).
std::vector<std::string> CreateIndexStatements(DatabaseKind database, bool ifNotExists) {
  std::vector<std::string> statements;
  for (const TableDef& t : DatabaseTables(database)) {
    for (const IndexDef& index : t.indexes) {
      std::string sql = index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
      // SQLite compares the name alone, so an existing index keeps its old columns even if the
      // definition here has changed.
      if (ifNotExists) sql += "IF NOT EXISTS ";
      sql += QuoteIdentifier(SqliteIndexName(t.name, index.name)) + " ON " + QuoteIdentifier(t.name) + " (";
      for (std::size_t i = 0; i < index.columns.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += QuoteIdentifier(index.columns[i].name);
        if (index.columns[i].descending) sql += " DESC";
      }
      sql += ')';
      statements.push_back(std::move(sql));
    }
  }
  return statements;
}

// Existing rows read the default in the new column, or NULL if it has none. SQLite rejects the
// statement when the column is already there, so the caller has to check first.
std::string AddColumnStatement(const TableDef& table, const ColumnDef& column) {
  return "ALTER TABLE " + QuoteIdentifier(table.name) + " ADD COLUMN " + ColumnClause(column);
}

// Each name function has its own answer for an unknown code: "？？" for courses, a full-width blank
// for going and weather, and an empty string for the others. The test in each loop must match its
// function, or unknown codes would become rows.
std::vector<CodeRow> CodeTableRows() {
  std::vector<CodeRow> rows;
  const auto add = [&rows](std::string_view table, std::string code, std::string text) {
    rows.push_back({std::string(table), std::move(code), std::move(text)});
  };
  for (int code = 1; code <= 99; ++code) {
    std::string name = CourseCodeToName(std::to_string(code));
    // The name is looked up with the plain number but stored with two digits, so course 5 is asked
    // for as "5" and kept as "05".
    if (name != "？？" && !IsCourseGroupKey(code)) add("コンボ用競馬場コード", TwoDigits(code), std::move(name));
  }
  for (int code = 0; code <= 255; ++code) {
    if (std::string name = ShubetsuCodeToName(code); !name.empty()) add("競走種別コード", std::to_string(code), name);
  }
  for (int code = 0; code <= 999; ++code) {
    if (std::string name = JokenCodeToName(code); !name.empty()) add("競走条件コード", std::to_string(code), name);
  }
  for (int code = 0; code <= 255; ++code) {
    if (std::string name = JuryoCodeToName(code); !name.empty()) add("重量種別コード", std::to_string(code), name);
  }
  // Grade codes are single letters, matching the one-character code column.
  for (char code = 'A'; code <= 'Z'; ++code) {
    const std::string text(1, code);
    if (std::string name = GradeCodeToName(text); !name.empty()) add("グレードコード", text, name);
  }
  // The going and weather names answer a full-width blank for a code they do not know.
  for (int code = 0; code <= 255; ++code) {
    if (std::string name = BabaCodeToName(static_cast<std::uint8_t>(code)); name != "　") {
      add("馬場状態コード", std::to_string(code), name);
    }
  }
  for (int code = 0; code <= 255; ++code) {
    if (std::string name = TenkoCodeToName(static_cast<std::uint8_t>(code)); name != "　") {
      add("天候コード", std::to_string(code), name);
    }
  }
  for (int code = 0; code <= 255; ++code) {
    std::string name = TrackCodeToDetailName(static_cast<std::uint8_t>(code));
    // Codes 71 to 73 are left out even where the function has a name for them.
    if (!name.empty() && !IsTrackGroupKey(code)) add("トラックコード", std::to_string(code), std::move(name));
  }
  return rows;
}

std::vector<std::string> CodeTableInsertStatements() {
  std::vector<std::string> statements;
  for (const CodeRow& row : CodeTableRows()) {
    // The result is used without a null test, which relies on every table name in CodeTableRows
    // also standing in kCodeTables.
    const TableDef* table = FindTable(row.table);
    const ColumnDef& code = table->columns.at(0);
    const ColumnDef& text = table->columns.at(1);
    // Numeric codes go in bare. Course codes need the quotes: a bare 05 is the number 5, and a
    // TEXT column would store it as "5", losing the zero.
    const std::string codeLiteral = SqliteTypeOf(code.type) == "INTEGER" ? row.code : SqlTextLiteral(row.code);
    statements.push_back("INSERT INTO " + QuoteIdentifier(table->name) + " (" + QuoteIdentifier(code.name) + ", " +
                         QuoteIdentifier(text.name) + ") VALUES (" + codeLiteral + ", " + SqlTextLiteral(row.text) +
                         ")");
  }
  return statements;
}
