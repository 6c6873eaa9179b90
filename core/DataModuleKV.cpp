/*
 * Holds the shared database cursors and connects them to their files. ConnectDatabases runs
 * ConnectAll, which takes the horse, race, master and code files in turn: a file is made if
 * absent, opened, and for horse and race brought up to the present columns or indexes. Faults of
 * single files collect in a ConnectFaults and are shown together at the end, while an exception
 * that escapes ends the sequence. The cursors keep only a pointer to their connection plus names
 * and options, so they can be built while it is closed and must be opened after it.
 */
#include "core/DataModuleKV.h"

#include <exception>
#include <initializer_list>
#include <system_error>
#include <utility>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DatabaseSchema.h"
#include "core/UnitDBUtility.h"
#include "platform/DialogService.h"

TdmdKV* dmdKV = nullptr;

namespace fs = std::filesystem;

namespace {

using Fields = std::vector<std::string>;

// Builds a field list; "name<n>" entries of a numbered family are spelt out by Numbered.
class FieldList {
 public:
  FieldList(std::initializer_list<const char*> names) { Add(names); }
  FieldList& Add(std::initializer_list<const char*> names) {
    for (const char* name : names) fields_.emplace_back(name);
    return *this;
  }
  // Both ends are included and the number gets no leading zero: ("本賞金", 1, 5) adds 本賞金1 to 本賞金5.
  FieldList& Numbered(const char* name, int first, int last) {
    for (int n = first; n <= last; ++n) fields_.push_back(name + std::to_string(n));
    return *this;
  }
  // Lets a chain of calls be returned directly as Fields. The list is copied, so the builder can
  // go away afterwards.
  operator Fields() const { return fields_; }

 private:
  Fields fields_;
};

// With no field list the options name no fields, which the cursors documented as reading all
// columns rely on.
platform::DbTable::Options ReadOnly(Fields fields = {}) {
  platform::DbTable::Options options;
  options.fields = std::move(fields);
  options.readOnly = true;
  return options;
}

// A column that a reader of tblRefRace needs has to be listed here. 本賞金6 and 本賞金7 stand at the
// end, apart from the numbered run of 1 to 5.
Fields RefRaceFields() {
  return FieldList{"データ区分", "データ作成年月日", "開催年月日", "競馬場コード", "開催回", "開催日目",
                   "レース番号", "競走名本題", "競走名略称10文字", "重賞回次", "グレードコード",
                   "競走種別コード", "競走記号コード", "重量種別コード", "競走条件コード最若年条件",
                   "競走条件名称", "距離", "トラックコード", "コース区分"}
      .Numbered("本賞金", 1, 5)
      .Add({"発走時刻", "登録頭数", "出走頭数", "入線頭数", "天候コード"})
      .Numbered("ラップタイム", 1, 25)
      .Numbered("コーナー", 1, 4)
      .Numbered("各通過順位", 1, 4)
      .Add({"芝馬場状態コード", "ダート馬場状態コード", "障害マイルタイム", "前３ハロン", "前４ハロン",
            "後３ハロン", "後４ハロン", "本賞金6", "本賞金7", "競走名略称3文字"});
}

// Shared by tblRefSeiseki and tblRefDenma, so a change here reaches both cursors.
Fields RefRunnerFields() {
  return FieldList{"データ区分", "データ作成年月日", "開催年月日", "競馬場コード", "開催回", "開催日目",
                   "レース番号", "枠番", "馬番", "血統登録番号", "馬名", "馬記号コード", "性別コード",
                   "毛色コード", "馬齢", "東西所属コード", "調教師コード", "調教師名略称", "馬主コード",
                   "負担重量", "ブリンカー使用区分", "騎手コード", "騎手名略称", "馬体重", "増減符号",
                   "増減差", "異常区分コード", "入線順位", "確定着順", "走破タイム", "着差コード",
                   "＋着差コード", "＋＋着差コード"}
      .Numbered("コーナーでの順位", 1, 4)
      .Add({"単勝人気順", "タイム差", "品種コード", "騎手見習コード", "後３ハロンタイム", "今回レース脚質判定"});
}

// Used for UM and NU alike, so both tables need all these columns. Some of them, such as 母父系統ID
// and 父背景色, are among those ConnectAll tests for and adds, so the upgrade has to come before these
// cursors are opened.
Fields RefHorseFields() {
  return FieldList{"データ区分", "データ作成年月日", "血統登録番号", "競走馬抹消区分", "競走馬登録年月日",
                   "競走馬抹消年月日", "生年月日", "馬名", "馬名半角カナ", "馬名欧字", "施設在厩フラグ",
                   "馬記号コード", "性別コード", "品種コード", "毛色コード", "馬名父", "馬名母", "馬名父父",
                   "馬名母父", "馬名父父父", "馬名母父父", "東西所属コード", "調教師コード", "調教師名略称",
                   "招待地域名", "生産者コード", "生産者名法人格無", "産地名", "馬主コード", "馬主名法人格無"}
      .Numbered("脚質傾向", 1, 4)
      .Add({"系統ID", "系統名", "系統更新日", "母父系統ID", "母父系統名", "母父系統更新日", "父背景色",
            "父文字色", "母父背景色", "母父文字色", "繁殖登録番号父", "繁殖登録番号母", "繁殖登録番号父父",
            "繁殖登録番号母父", "繁殖登録番号父父父", "繁殖登録番号母父父", "色の更新区分"});
}

Fields RefBreedingFields() {
  return FieldList{"データ区分", "データ作成年月日", "血統登録番号", "馬名", "馬名半角カナ", "馬名欧字", "生年",
                   "性別コード", "品種コード", "毛色コード", "繁殖馬持込区分", "輸入年", "産地名",
                   "繁殖登録番号", "父繁殖登録番号", "母繁殖登録番号"};
}

Fields RefBreederFields() {
  return FieldList{"データ区分", "データ作成年月日", "生産者コード", "生産者名法人格有", "生産者名法人格無",
                   "生産者名半角カナ", "生産者名欧字", "生産者住所自治省名", "本年設定年", "本年本賞金",
                   "本年着回数", "累計設定年", "累計本賞金", "累計着回数"};
}

Fields CodeFields(const char* codeColumn, const char* textColumn) { return {codeColumn, textColumn}; }

constexpr const char* kPrimaryKey = "PrimaryKey";

}  // namespace

// ---- TKVTable --------------------------------------------------------------------------------

TKVTable::TKVTable(platform::Database& connection, std::string table, std::string indexName, Options options)
    : connection_(&connection), table_(std::move(table)), indexName_(std::move(indexName)), options_(std::move(options)) {}

// Turns the selected name into the columns and directions to seek by. An empty name gives an empty
// index, which means row-id order.
platform::DbIndex TKVTable::DesignIndex() const {
  if (indexName_.empty()) return {};
  // The tables' indexes are defined with the schema; the cursor is given the columns, so it
  // seeks in the defined order whatever the index is called in the file.
  const IndexDef* index = FindIndex(table_, indexName_);
  // The constructor only stores the name, so a wrong one given there comes to light here, at the
  // first Open.
  if (index == nullptr) throw platform::DbError("the table " + table_ + " has no index " + indexName_);
  platform::DbIndex result{indexName_, {}};
  for (const IndexColumn& column : index->columns) result.columns.push_back({column.name, column.descending});
  return result;
}

void TKVTable::Open() {
  if (IsOpen()) return;
  // The qualified call picks the base class's overload. Index and options are passed anew each
  // time, so a reopened cursor has the same fields and the index selected last.
  platform::DbTable::Open(*connection_, table_, DesignIndex(), options_);
}

void TKVTable::SetIndexName(std::string_view indexName) {
  // The new name must be in place first because DesignIndex reads the member. The argument is
  // copied before the member changes, so a view of the current name is fine too.
  std::string previous = std::exchange(indexName_, std::string(indexName));
  try {
    // Resolved even while the cursor is closed, so an unknown name is refused at once and not at
    // the next Open.
    const platform::DbIndex index = DesignIndex();
    if (IsOpen()) SetIndex(index);
  } catch (...) {
    // After a refused name or a failed SetIndex, the earlier choice stands again for the next
    // Open.
    indexName_ = std::move(previous);
    throw;
  }
}

// ---- TdmdKV ----------------------------------------------------------------------------------

TdmdKV::TdmdKV()
    : tblRA(conRace, "レース詳細", kPrimaryKey),
      tblSE(conRace, "馬毎レース情報"),
      tblHR(conRace, "払戻", kPrimaryKey),
      tblUM(conHorse, "UM"),
      tblUMTaisho(conHorse, "UM対象"),
      tblNU(conHorse, "NU"),
      tblNUTaisho(conHorse, "NU対象"),
      tblHN(conHorse, "HN"),
      tblBT(conHorse, "BT"),
      tblBR(conMaster, "BR", kPrimaryKey),
      tblKS(conMaster, "騎手マスタ", kPrimaryKey),
      tblSokuhoRA(conSokuhoRace, "レース詳細", kPrimaryKey),
      tblSokuhoSE(conSokuhoRace, "馬毎レース情報"),
      tblSokuhoHR(conSokuhoRace, "払戻", kPrimaryKey),
      tblRefRace(conRace, "レース詳細", kPrimaryKey, ReadOnly(RefRaceFields())),
      tblRefSeiseki(conRace, "馬毎レース情報", {}, ReadOnly(RefRunnerFields())),
      tblRefDenma(conRace, "馬毎レース情報", kPrimaryKey, ReadOnly(RefRunnerFields())),
      tblRefDenmaSim(conRace, "馬毎レース情報", kPrimaryKey, ReadOnly()),
      tblRefHaraimodoshi(conRace, "払戻", kPrimaryKey, ReadOnly()),
      tblRefUM(conHorse, "UM", kPrimaryKey, ReadOnly(RefHorseFields())),
      tblRefNU(conHorse, "NU", kPrimaryKey, ReadOnly(RefHorseFields())),
      tblRefHN(conHorse, "HN", kPrimaryKey, ReadOnly(RefBreedingFields())),
      tblRefBR(conMaster, "BR", kPrimaryKey, ReadOnly(RefBreederFields())),
      tblKeibajoCombo(conCode, "コンボ用競馬場コード", kPrimaryKey,
                      ReadOnly(CodeFields("競馬場コード", "場略名(3文字)"))),
      tblShubetsu(conCode, "競走種別コード", kPrimaryKey, ReadOnly(CodeFields("競走種別コード", "略名(8文字)"))),
      tblJoken(conCode, "競走条件コード", kPrimaryKey, ReadOnly(CodeFields("競走条件コード", "名称"))),
      tblJuryo(conCode, "重量種別コード", {}, ReadOnly(CodeFields("重量種別コード", "名称"))),
      tblKigo(conCode, "競走記号コード", {}, ReadOnly(CodeFields("競走記号コード", "名称"))),
      tblGrade(conCode, "グレードコード", {}, ReadOnly(CodeFields("グレードコード", "名称"))),
      tblBaba(conCode, "馬場状態コード", {}, ReadOnly(CodeFields("馬場状態コード", "名称"))),
      tblWeather(conCode, "天候コード", {}, ReadOnly(CodeFields("天候コード", "名称"))),
      tblTrack(conCode, "トラックコード", kPrimaryKey, ReadOnly(CodeFields("トラックコード", "名称"))),
      qryRace(conRace),
      qryHorse(conHorse) {
  conHorse.Close();
  conRace.Close();
  conMaster.Close();
  conCode.Close();
  conSokuhoRace.Close();
}

// Members are destroyed in reverse order of declaration, so the tables go before the connections
// they point to. Keep the connections declared first in the class.
TdmdKV::~TdmdKV() = default;

// Relies on the connection remembering its file after Close. Unlike OpenRaceConnection, it passes
// over one that was never pointed at a file without an error.
void TdmdKV::Reconnect(platform::Database& connection) {
  if (connection.IsOpen() || connection.File().empty()) return;
  connection.Open(connection.File());
}

// Leaves conSokuhoRace and the tables as they are; a caller that needs race.mdb released must
// close those too.
void TdmdKV::CloseRaceConnection() { conRace.Close(); }

void TdmdKV::CloseTables() {
  // The list is kept by hand: a table added to the class must be added here, or it goes on holding
  // its file. The two queries are absent because they hold no statement; those belong to whoever
  // prepared them.
  for (TKVTable* table : {&tblRA, &tblSE, &tblHR, &tblUM, &tblUMTaisho, &tblNU, &tblNUTaisho, &tblHN, &tblBT, &tblBR,
                          &tblKS, &tblSokuhoRA, &tblSokuhoSE, &tblSokuhoHR, &tblRefRace, &tblRefSeiseki, &tblRefDenma,
                          &tblRefDenmaSim, &tblRefHaraimodoshi, &tblRefUM, &tblRefNU, &tblRefHN, &tblRefBR,
                          &tblKeibajoCombo, &tblShubetsu, &tblJoken, &tblJuryo, &tblKigo, &tblGrade, &tblBaba,
                          &tblWeather, &tblTrack}) {
    table->Close();
  }
}

void TdmdKV::OpenRaceConnection() {
  if (conRace.IsOpen()) return;
  if (conRace.File().empty()) throw platform::DbError("the race database connection was never set up");
  conRace.Open(conRace.File());
}

// ---- ConnectDatabases ------------------------------------------------------------------------

namespace {

constexpr const char* kMainFormTag = "メインフォーム";
constexpr const char* kConnectProcess = "メインフォーム - データベース設定";

// What the user can do about a database the start-up could not make or open.
constexpr const char* kDatabaseAdvice =
    "ファイルが壊れている場合はバックアップから戻すか別の場所へ移し、データベースのフォルダに書き込めることを"
    "確かめてから、ソフトを再起動してください。";

// The databases that could not be made or opened: one fault at start is one box, naming every
// file it touched, with the details in the error log.
struct ConnectFaults {
  // One text per fault; ConnectDatabases answers true only if this stays empty.
  std::vector<std::string> lines;

  // Logs the fault at once but quietly, so several bad files do not give a box each. The short
  // line is kept for Show, while the path and reason go to the log as detail.
  void Add(const std::string& line, const fs::path& file, const std::string& why) {
    lines.push_back(line);
    if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-900, kConnectProcess, line, file.string() + "\r\n" + why);
  }
  // Two faults A and B give A, B, an empty line and then the advice.
  void Show() const {
    if (lines.empty()) return;
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    platform::ShowError(text + "\r\n" + kDatabaseAdvice);
  }
};

// Makes a missing file; false (the fault noted) when it cannot be made.
bool EnsureDatabaseFile(const fs::path& file, DatabaseKind database, const std::string& label, ConnectFaults& faults) {
  std::error_code ec;
  // Follows links, so a link to a missing file counts as not existing and reaches the test below.
  // True means only that something is at the path; whether it is a database shows when it is
  // opened.
  if (fs::exists(file, ec)) return true;
  // A link whose file is gone points at the user's database somewhere else: making a new empty
  // one in its place would hide the loss.
  if (fs::is_symlink(fs::symlink_status(file, ec))) {
    faults.Add("指定されたデータベースファイルが存在しません ： " + label, file, "a link to a missing file");
    return false;
  }
  try {
    CreateDatabaseFile(file, database);
    // Catches any standard exception, so that one file that cannot be made does not keep the
    // remaining databases from being tried.
    return true;
  } catch (const std::exception& e) {
    faults.Add("指定されたデータベースファイルが存在しません ： " + label, file, e.what());
    return false;
  }
}

// Points the connection at the file; false (the fault noted, naming the file) when it is no
// database or cannot be opened.
bool OpenDatabaseFile(platform::Database& connection, const fs::path& file, const std::string& label,
                      ConnectFaults& faults) {
  // Whatever the connection had open before is let go first, so a failed call does not leave it on
  // the former file.
  connection.Close();
  try {
    connection.Open(file);
    return true;
  } catch (const platform::DbError& e) {
    // Only a DbError counts as a fault of this one file. Other exceptions pass on to
    // ConnectDatabases and end the whole sequence.
    faults.Add("データベースファイルを開けません ： " + label + "\r\n" + file.string(), file, e.what());
    return false;
  }
}

// One gap in either table is enough: if UM has all the columns and NU lacks one, the answer is
// true and the caller runs the upgrade for both.
bool AnyColumnMissing(platform::Database& horse, std::initializer_list<const char*> columns) {
  for (const char* table : {"UM", "NU"}) {
    for (const char* column : columns) {
      if (!horse.ColumnExists(table, column)) return true;
    }
  }
  return false;
}

void ConnectAll(TdmdKV& dm, const TConfig& config, ConnectFaults& faults) {
  // The strings are simply joined, so DatabaseDir must end with a separator: "C:\Data" and
  // "horse.mdb" would give "C:\Datahorse.mdb".
  const auto path = [&config](const std::string& name) { return fs::path(config.DatabaseDir + name); };

  const fs::path horse = path(config.HorseDbFile);
  // The open is tried only when the file is there, so a file that could not be made is reported
  // once, not twice.
  if (EnsureDatabaseFile(horse, DatabaseKind::Horse, "Horse", faults) &&
      OpenDatabaseFile(dm.conHorse, horse, "Horse", faults)) {
    if (AnyColumnMissing(dm.conHorse, {"母父系統ID", "母父系統名", "母父系統更新日"})) {
      AddMFKeitoColumns(horse.string(), "UM");
      AddMFKeitoColumns(horse.string(), "NU");
    }
    // The upgrade above works on the file by its path, so the connection's state is asked again
    // before more columns are looked up through it.
    if (dm.conHorse.IsOpen() &&
        AnyColumnMissing(dm.conHorse, {"父背景色", "父文字色", "母父背景色", "母父文字色", "色の更新区分"})) {
      AddColorColumns(horse.string(), "UM");
      AddColorColumns(horse.string(), "NU");
    }
  }

  const fs::path race = path(config.RaceDbFile);
  if (EnsureDatabaseFile(race, DatabaseKind::Race, "Race", faults) &&
      OpenDatabaseFile(dm.conRace, race, "Race", faults)) {
    // Done through conRace before the second connection to the same file is opened. An exception
    // here is not caught in this function, so master and code would then not be connected.
    AddMissingIndexes(dm.conRace, DatabaseKind::Race);
    // The result is not needed: a failure is already noted in faults, which makes ConnectDatabases
    // answer false, while conRace stays open for the readers.
    OpenDatabaseFile(dm.conSokuhoRace, race, "Race", faults);
  }

  const fs::path master = path(config.MasterDbFile);
  if (EnsureDatabaseFile(master, DatabaseKind::Master, "Master", faults)) {
    OpenDatabaseFile(dm.conMaster, master, "Master", faults);
  }

  const fs::path code = path(config.CodeDbFile);
  if (EnsureDatabaseFile(code, DatabaseKind::Code, "Code", faults)) OpenDatabaseFile(dm.conCode, code, "Code", faults);
}

}  // namespace

bool ConnectDatabases() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kMainFormTag, "DB設定");
  ConnectFaults faults;
  try {
    // Thrown inside the try so that a wrong start order is reported the same way as any other
    // failure.
    if (dmdKV == nullptr || Config == nullptr) throw std::logic_error("the data module or the settings do not exist");
    ConnectAll(*dmdKV, *Config, faults);
  } catch (const std::exception& e) {
    // Faults noted before the exception would otherwise go unseen; their box comes before the one
    // for the exception.
    faults.Show();
    if (ErrorLog != nullptr) {
      ErrorLog->WriteError(-999, kConnectProcess, e.what(), "");
    } else {
      // Without a log the box is the only report left, and no dialog flag can suppress it.
      platform::ShowError(e.what());
    }
    return false;
  }
  faults.Show();
  return faults.lines.empty();
}
