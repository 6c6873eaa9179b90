#pragma once
// What the central record store (TJVTables) and the local one (TNVTables) share: the record in
// hand, the column writers of every stored record kind, the reflect rules of race details (RA),
// runners (SE), payouts (HR) and jockeys (KS), which differ between the two sides only in a few
// points, and the opening and closing of a kind's tables with their transactions.
//
// Statuses, the same for every method of both stores:
//   0     done (also: ignored by the rule, or nothing to delete);
//   -900  failure, logged in the global ErrorLog (when there is one) under the store's label
//         ("ClassTablesJV - " or "ClassTablesNV - " followed by the method's name);
//   -903  record kind not handled by the store;
//   -907  the stored row is newer than the record (no failure; the import goes on).
//
// Records are Shift-JIS byte lines of a fixed length per kind, their closing CR LF included.
// Each reflect method copies exactly its kind's length into its own buffer and reads every
// field from there. A record shorter than its kind's length fails as a whole (-900, logged with
// the record): a cut record is never stored in part, and nothing past its end is read.
//
// Texts are stored as UTF-8, dates as dates (ISO through the database layer), money and
// registration numbers as 64-bit integers. A text whose bytes are no Shift-JIS fails the record
// like a strict number that is no number: nothing is dropped silently.
//
// Everything runs on the user-interface thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "import/ClassDayText.h"
#include "import/ClassKeitoInfo.h"
#include "import/ClassSokuhoStore.h"
#include "platform/Clock.h"
#include "platform/DatabaseTable.h"

class TdmdKV;
class TKVTable;
namespace platform {
class Database;
}

// ---- Statuses ------------------------------------------------------------------------------
inline constexpr int kTablesOk = 0;
inline constexpr int kTablesFailure = -900;
inline constexpr int kTablesNotHandled = -903;
inline constexpr int kTablesStoredNewer = -907;

// ---- Record lengths, closing CR LF included ------------------------------------------------
inline constexpr std::size_t kRecordLengthUM = 1609;
inline constexpr std::size_t kRecordLengthNU = 1492;
inline constexpr std::size_t kRecordLengthHN = 251;
inline constexpr std::size_t kRecordLengthBT = 6889;
inline constexpr std::size_t kRecordLengthRA = 1272;
inline constexpr std::size_t kRecordLengthSE = 555;
inline constexpr std::size_t kRecordLengthHR = 719;
inline constexpr std::size_t kRecordLengthKS = 4173;
inline constexpr std::size_t kRecordLengthBR = 545;

enum class TablesSide { Central, Local };

// A two-character record kind as one number, so that dispatchers can switch over kinds; -1 for
// a text of any other length.
constexpr int RecordKindCode(std::string_view kind) {
  return kind.size() == 2 ? (static_cast<unsigned char>(kind[0]) << 8) | static_cast<unsigned char>(kind[1]) : -1;
}

// ---- Column writers ------------------------------------------------------------------------
// Each writes every column its record kind fills into the row that `table` holds in edit or
// append state, from `record` (the kind's whole record), without posting it. A date that is no
// valid date stores NULL, except the "date or keep" columns of the horse tables, which are then
// not written. Columns a record does not carry are never written, so an updated row keeps them.
// Throws std::runtime_error naming the column and its characters when a strict number is no
// number, a text is no Shift-JIS, or a field lies outside the record; platform::DbError from
// the table.

// レース詳細 from RA.
void WriteRAColumns(platform::DbTable& table, std::string_view record);
// 馬毎レース情報 from SE. Local racing reads 負担重量 of the Ban'ei breeds (品種コード "A" to
// "I") as whole kilograms in hexadecimal.
void WriteSEColumns(platform::DbTable& table, std::string_view record, TablesSide side);
// 払戻 from HR.
void WriteHRColumns(platform::DbTable& table, std::string_view record);
// 騎手マスタ from KS.
void WriteKSColumns(platform::DbTable& table, std::string_view record);
// UM (central, from UM) or NU (local, from NU): the record's own columns, not the sire-line and
// colour columns. The local side writes 競走馬抹消区分 only into a new row.
void WriteHorseColumns(platform::DbTable& table, std::string_view record, TablesSide side, bool isNew);
// HN, BT and BR from their records.
void WriteHNColumns(platform::DbTable& table, std::string_view record);
void WriteBTColumns(platform::DbTable& table, std::string_view record);
void WriteBRColumns(platform::DbTable& table, std::string_view record);

// ---- The shared part of the two stores -----------------------------------------------------
class TTablesCommon {
 public:
  virtual ~TTablesCommon();
  TTablesCommon(const TTablesCommon&) = delete;
  TTablesCommon& operator=(const TTablesCommon&) = delete;

  // Prepares the tables of one record kind and begins the transactions on their connections,
  // tables first; for the day-file kinds it forgets the loaded day file unsaved. -903 for a
  // kind the store does not handle. A failure (a table that does not open, a connection that
  // refuses the transaction because the live writer holds race.mdb) rolls back what this call
  // began, closes what it opened, logs "レコード種別 = <kind>" and answers -900.
  int OpenTables(std::string_view RecordKind);
  // Ends the transactions of that kind, committing when `Commit` is true and rolling back
  // otherwise, in the order of OpenTables, then closes its tables; for the day-file kinds
  // (and "WF") it saves the loaded day file. A failed commit rolls back whatever of the kind is
  // still open, so nothing is left half-committed in a transaction; -900 (logged) for the
  // failure and for a kind the store does not handle.
  int CloseTables(std::string_view RecordKind, bool Commit);

  // Stores the record (RecordText, RecordKind, DataKubun, MakeDate) and dispatches it by kind.
  virtual int ReflectRecord(std::string_view recordText) = 0;
  // The same for a record the caller lets go of: its bytes become RecordText without a copy,
  // and `record` is left with the previous record's buffer, to be read into again.
  int ReflectRecordOf(std::string& record);

  // Reflect methods of the current record (RecordText etc., set by ReflectRecord) and the
  // update methods they call with the row in edit or append state.
  int ReflectRA();
  int UpdateRA();
  int ReflectSE();
  int UpdateSE();
  int ReflectHR();
  int UpdateHR();
  int ReflectKS();
  int UpdateKS();

  // ---- Day files of odds (the current record and its creation date) ----------------------
  int ReflectO1Text();
  int ReflectO2Text();
  int ReflectO3Text();
  int ReflectO4Text();
  int ReflectO5Text();
  int ReflectO6Text();
  // Forgets the loaded day file without saving; the live fetchers' way in, so each day file
  // they save is flushed at once. (The import of stored data goes through OpenTables and
  // CloseTables, whose day files wait for SyncToDisk.)
  void ClearDayText();
  // Writes the loaded day file when it holds lines. Throws std::runtime_error when the file
  // cannot be written (the lines stay for a later try).
  void SaveDayText();
  // The commit point of an import: the day files written since the last sync, and the rows
  // committed to the databases beside them, are flushed to disk. Called before anything counts
  // them as done (the from-time). 0, or -900 with a log entry.
  int SyncToDisk();
  TDayText& DayText() { return dayText_; }

  // ---- Sire lines (forwarded to the store's TKeitoInfo) -----------------------------------
  // Loads the sire lines of BT once; the import window calls it after making the store when
  // Config->KeitoUpdateWhenInsert is on.
  void SetKeitoInfo();
  void SetUMKeitoInfo(std::int64_t F, std::int64_t FF, std::int64_t FFF);
  void SetUMMFKeitoInfo(std::int64_t MF, std::int64_t MFF);
  void SetUMKeitoInfoSubFromHN(std::string_view side, std::int64_t start);
  bool ColorFileExists(std::int64_t HanshokuNo) const;
  void LoadColorFile(std::int64_t HanshokuNo);
  TKeitoInfo& KeitoInfo() { return keito_; }

  // ---- Live data (forwarded to the store's TSokuhoStore) ----------------------------------
  // The live dispatcher of the real-time fetches; the text also becomes the record in hand.
  int ReflectSokuhoRecord(std::string_view recordText);
  // The live transaction around one fetch (conSokuhoRace): 0 or -900.
  int OpenSokuhoTables();
  int CloseSokuhoTables(int commit);
  // The live line buffer and the live day folder of a race date.
  void BeginSokuhoText(platform::Date raceDate);
  int WriteSokuhoText(platform::Date raceDate);
  // Live lines and changes from the record in hand (also reached through ReflectRecord).
  int AddSokuhoText();
  int ReflectSokuhoTC();
  int ReflectSokuhoCC();
  TSokuhoStore& Sokuho() { return sokuho_; }

  // ---- The record in hand ------------------------------------------------------------------
  std::string RecordText;  // as delivered, CR LF included
  std::string RecordKind;  // characters 1-2
  char DataKubun = ' ';    // character 3 (データ区分); blank when the record is shorter
  // データ作成年月日, characters 4-11; 1 January 1980 when they are "00000000", blanks or no
  // valid date, so that such a record loses against every stored row with a real date.
  platform::Date MakeDate = std::chrono::year{1980} / 1 / 1;

  // Of the horse record in hand (UM central, NU local).
  std::int32_t KettoNo = 0;          // 血統登録番号
  std::int64_t HanshokuNoF = 0;      // 繁殖登録番号 of the sire
  std::int64_t HanshokuNoFF = 0;     // sire's sire
  std::int64_t HanshokuNoMF = 0;     // dam-sire
  std::int64_t HanshokuNoFFF = 0;    // sire's sire's sire
  std::int64_t HanshokuNoMFF = 0;    // dam-sire's sire

 protected:
  // Uses the global data module (dmdKV) and settings (Config), which must exist: throws
  // std::logic_error otherwise.
  explicit TTablesCommon(TablesSide side);

  // The tables and connections of one kind, in the order they are opened and committed.
  struct KindTables {
    std::array<TKVTable*, 2> tables{};
    std::array<platform::Database*, 2> connections{};
    bool dayFile = false;  // no table: the day-file line list
  };
  // The tables of `kind`; false when the store does not handle it (for OpenTables when
  // `forClose` is false, for CloseTables when true).
  virtual bool TablesOf(std::string_view kind, bool forClose, KindTables& out) = 0;

  // Steps 1 and 2 of ReflectRecord: RecordText, RecordKind, DataKubun, MakeDate.
  void TakeRecord(std::string_view recordText);
  // ReflectRecord's own failure: logged with the record, -900.
  int RecordFailure(const char* message);

  // Copies the current record's first `length` bytes into `buffer`; throws when it is shorter.
  void CopyRecord(std::string& buffer, std::size_t length, std::string_view kind) const;
  // Reads the horse numbers of a UM or NU record in `buffer` into KettoNo and HanshokuNo*.
  void ReadHorseNumbers(std::string_view buffer);
  // Whether the current row of `table` was made later than MakeDate.
  bool StoredRowNewer(const platform::DbTable& table) const;
  // What a reflect rule decided. Edit and Append leave the row in that state for the kind's
  // update method; Done carries the answer (the rule has deleted the row, or nothing is to
  // happen, or the stored row is newer).
  enum class RuleStep { Done, Edit, Append };
  // The rule of the horse, breeding-horse, sire-line, jockey and breeder kinds on a searched
  // table: a newer stored row -907; "0" deletes a found row and does nothing without one; a
  // data kind that is no digit fails a found row when `digitRequired` (throws); otherwise the
  // found row is edited, or a new one appended.
  RuleStep MasterRule(platform::DbTable& table, bool found, bool digitRequired, int& status);

  // Logs a failure of `method`: error -900 with the content and detail, then, when `withRecord`,
  // the whole record as a plain line. Nothing when there is no log.
  void LogFailure(std::string_view method, const std::string& content, const std::string& detail,
                  bool withRecord) const;
  // The first 19 characters of the current record, for the detail of an entry.
  std::string RecordHeadDetail() const;
  // Drops a row left in edit or append state, so that the cursor can seek again.
  static void CancelEdit(platform::DbTable& table) noexcept;
  // The common end of every Update method: writes the columns of the row in edit or append
  // state and posts it. A failure drops the row and is logged under `method`, with the record's
  // head and `extraDetail` (when given) as detail. 0 or -900.
  int PostRow(platform::DbTable& table, std::string_view method, const std::function<void()>& writeColumns,
              const std::function<std::string()>& extraDetail = nullptr);
  // Config->KeitoUpdateWhenInsert (on when there are no settings).
  static bool KeitoUpdateWhenInsert();
  // The side's horse kind (UM central, NU local), whose transaction lets the sire-line walk
  // keep the father links it reads; and the kinds that write HN or BT, which make every
  // TKeitoInfo forget them.
  bool IsHorseKind(std::string_view kind) const;
  static bool IsHorseLineKind(std::string_view kind);

  // Enters a runner's horse into UM対象 (central) or NU対象 (local) once; `method` is the
  // name for the log. 0 or -900.
  int ReflectTaisho(std::string_view method, std::int32_t kettoNo, const std::string& horseName);

  TablesSide side_;
  TdmdKV& dm_;
  std::string label_;  // "ClassTablesJV - " or "ClassTablesNV - "
  TDayText dayText_;
  TKeitoInfo keito_;
  TSokuhoStore sokuho_;

 private:
  // The rule of race details and runners, with the differences of the two sides.
  RuleStep RaceRule(platform::DbTable& table, bool found, int& status);

  // The horses known to be in the runners' work table (UM対象 or NU対象), so that a horse
  // met again needs no search. The program only ever adds rows to the work table, so a horse
  // once seen or added stays there, unless the transaction that added it is rolled back (then
  // all is forgotten) or another connection changed the file (checked by its data version when
  // the runners' transaction begins, like a reopened connection). Used only while that
  // transaction is open, when no other connection can write the horse database.
  void BeginTaishoKnown();
  void EndTaishoKnown(bool committed);
  // A set of numbers kept in one flat table: asked once per runner, it must cost less than the
  // search it saves.
  class NumberSet {
   public:
    bool Contains(std::int32_t number) const;
    void Insert(std::int32_t number);
    void Clear();

   private:
    std::size_t SlotOf(std::int32_t number) const;
    static constexpr std::int64_t kEmpty = std::numeric_limits<std::int64_t>::min();  // no 32-bit number
    std::vector<std::int64_t> slots_;
    std::size_t count_ = 0;
  };
  NumberSet taishoKnown_;
  bool taishoKnownInUse_ = false;
  std::uint64_t taishoOpenSerial_ = 0;
  std::int64_t taishoDataVersion_ = 0;

  // UpdateSE, with the horse name when the runner rule has converted it from the same buffer.
  int PostSE(const std::string* horseName);

  std::string bufferRA_;
  std::string bufferSE_;
  std::string horseNameSE_;  // 馬名 of bufferSE_, converted by ReflectSE
  std::string bufferHR_;
  std::string bufferKS_;
};
