#pragma once
// The data module (global `dmdKV`): the connections to the four database files and the shared
// table cursors, reference cursors, code tables and queries through which the import writes and
// the race model, the screens and the statistics read. The entry point makes it before the main
// window; it lives for the whole run.
//
// Everything starts closed. ConnectDatabases (below) points the connections at the configured
// files at start-up; the compaction closes and reopens them. A cursor or statement made on a
// connection that was closed since fails when used; a cursor is simply opened again (Open).
//
// race.mdb has two writers, each on a connection of its own:
//   - conRace: the stored-data import (and every reader of races);
//   - conSokuhoRace: the live (速報) writes of results, start times and course changes.
// Each writes inside transactions of its own. A writer that finds the other in a transaction is
// refused at once: BeginTrans throws a platform::DbError whose IsBusy() is true. It reports the
// refusal; it never waits for the other's transaction and never joins it. A live write lets no
// messages through between its BeginTrans and its commit, so that no other handler can start
// the other writer's transaction in the middle of it.
//
// All of it runs on the user-interface thread.

#include <string>
#include <string_view>

#include "platform/Database.h"
#include "platform/DatabaseTable.h"

// A cursor of the module: connection, table, index and readable fields are fixed when the
// module is made; users open it, may select another index by name, and close it.
class TKVTable : public platform::DbTable {
 public:
  // `indexName` empty: no index (row-id order, no seeking) until one is selected.
  TKVTable(platform::Database& connection, std::string table, std::string indexName = {},
           Options options = {});

  // Opens the cursor with the index last selected; nothing when it is open already. Throws
  // platform::DbError when the connection is closed or the table does not fit.
  void Open();
  using platform::DbTable::Open;

  // Selects the index the program seeks with ("PrimaryKey", "SeisekiKey"), with its columns and
  // directions as the table defines them; "" selects no index. The choice is kept for the next
  // Open; on an open cursor it takes effect at once (no row is current afterwards). Throws
  // platform::DbError for an index the table does not have.
  void SetIndexName(std::string_view indexName);
  const std::string& IndexName() const { return indexName_; }

  platform::Database& Connection() const { return *connection_; }
  const std::string& Table() const { return table_; }

 private:
  platform::DbIndex DesignIndex() const;

  platform::Database* connection_;
  std::string table_;
  std::string indexName_;
  Options options_;
};

// A query of the module: no SQL of its own; each user prepares its statement on the query's
// connection and binds its parameters.
class TKVQuery {
 public:
  explicit TKVQuery(platform::Database& connection) : connection_(&connection) {}
  platform::DbStatement Prepare(std::string_view sql) const { return connection_->Prepare(sql); }
  platform::Database& Connection() const { return *connection_; }

 private:
  platform::Database* connection_;
};

// Another racing program's database (an Access file), read only by the index-import and
// score-export screens, which set its file and read it with their own reader.
struct TBaoZConnection {
  std::string DataSource = "BaoZ.MDB";
};

class TdmdKV {
 public:
  // Every connection closed; nothing is opened until ConnectDatabases.
  TdmdKV();
  ~TdmdKV();
  TdmdKV(const TdmdKV&) = delete;
  TdmdKV& operator=(const TdmdKV&) = delete;

  // Closes conRace, or opens it again on its file (automatic betting does so to see the rows
  // the import wrote meanwhile). Opening throws platform::DbError when it was never pointed at a
  // file or the file cannot be opened.
  void CloseRaceConnection();
  void OpenRaceConnection();
  // Closes every table of the module. A table left open keeps its statements, and they keep
  // its file open after its connection is closed; a closed table opens again at its next use.
  void CloseTables();

  // Opens a connection again on the file it was last pointed at; nothing when it is open or
  // was never pointed at a file. Throws platform::DbError when the file cannot be opened.
  static void Reconnect(platform::Database& connection);

  // ---- Connections -------------------------------------------------------------------------
  platform::Database conHorse;       // horse.mdb
  platform::Database conRace;        // race.mdb: stored data and every reader of races
  platform::Database conSokuhoRace;  // race.mdb again: the live writes only
  platform::Database conMaster;      // master.mdb
  platform::Database conCode;        // code.mdb, only read
  TBaoZConnection conBaoZ;

  // ---- Tables written by the import (the import selects "PrimaryKey" where it seeks) -------
  TKVTable tblRA;          // レース詳細, PrimaryKey
  TKVTable tblSE;          // 馬毎レース情報
  TKVTable tblHR;          // 払戻, PrimaryKey
  TKVTable tblUM;          // UM
  TKVTable tblUMTaisho;    // UM対象
  TKVTable tblNU;          // NU
  TKVTable tblNUTaisho;    // NU対象
  TKVTable tblHN;          // HN
  TKVTable tblBT;          // BT
  TKVTable tblBR;          // BR (master.mdb), PrimaryKey
  TKVTable tblKS;          // 騎手マスタ (master.mdb), PrimaryKey
  TKVTable tblSokuhoRA;    // レース詳細 on conSokuhoRace, PrimaryKey
  TKVTable tblSokuhoSE;    // 馬毎レース情報 on conSokuhoRace
  TKVTable tblSokuhoHR;    // 払戻 on conSokuhoRace, PrimaryKey

  // ---- Reference cursors: read only, each reads only its listed fields ---------------------
  TKVTable tblRefRace;          // レース詳細, PrimaryKey
  TKVTable tblRefSeiseki;       // 馬毎レース情報, no index (the race model selects SeisekiKey)
  TKVTable tblRefDenma;         // 馬毎レース情報, PrimaryKey, the same fields
  TKVTable tblRefDenmaSim;      // 馬毎レース情報, PrimaryKey, all columns
  TKVTable tblRefHaraimodoshi;  // 払戻, PrimaryKey, all columns
  TKVTable tblRefUM;            // UM, PrimaryKey
  TKVTable tblRefNU;            // NU, PrimaryKey, the same fields
  TKVTable tblRefHN;            // HN, PrimaryKey
  TKVTable tblRefBR;            // BR, PrimaryKey

  // ---- Code tables of code.mdb (code column named like the table, and its text column) -----
  TKVTable tblKeibajoCombo;  // コンボ用競馬場コード: 競馬場コード, 場略名(3文字); PrimaryKey
  TKVTable tblShubetsu;      // 競走種別コード, 略名(8文字); PrimaryKey
  TKVTable tblJoken;         // 競走条件コード, 名称; PrimaryKey
  TKVTable tblJuryo;         // 重量種別コード, 名称
  TKVTable tblKigo;          // 競走記号コード, 名称
  TKVTable tblGrade;         // グレードコード, 名称
  TKVTable tblBaba;          // 馬場状態コード, 名称
  TKVTable tblWeather;       // 天候コード, 名称
  TKVTable tblTrack;         // トラックコード, 名称; PrimaryKey

  // ---- Queries -----------------------------------------------------------------------------
  TKVQuery qryRace;   // on conRace
  TKVQuery qryHorse;  // on conHorse
};

extern TdmdKV* dmdKV;

// Points the connections at the configured files (`Config`'s database folder and file names):
// horse.mdb (with the column upgrades of UM and NU when a column is missing), race.mdb (conRace
// and conSokuhoRace), master.mdb, code.mdb. A missing file is made with its empty tables (code.mdb
// with its codes); one that cannot be made gives "指定されたデータベースファイルが存在しません ：
// <Horse|Race|Master|Code>", and one that is no database "データベースファイルを開けません ： <name>"
// with its path: all of them in one error box with what the user can do, each with its details
// as an error entry in the log; start-up goes on with those connections closed. Any other failure
// ends the sequence with the error entry -999 (process "メインフォーム - データベース設定").
// Answers whether every database opened. Called once by the main window at start-up.
bool ConnectDatabases();
