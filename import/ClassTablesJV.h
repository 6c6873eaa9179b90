#pragma once
// The record store of central racing. The central import window makes one, hands it every
// record of the data link's stored data and lets it write each record into the racing tables
// (races, runners and payouts in race.mdb; horses, breeding horses and sire lines in
// horse.mdb; breeders and jockeys in master.mdb), the odds and mining day files, or the live
// store.
//
// How the window uses it, per file of records:
//
//   store.OpenTables(kind of the first record);   // -903: skip the file; other failure: stop
//   for each record:
//     status = store.ReflectRecord(record);       // -903: skip the rest of the file;
//                                                 // -900: CloseTables(kind, false), stop
//     after every Config->CommitKensuJV records answering 0 (-907 does not count):
//       store.CloseTables(kind, true); store.OpenTables(kind);
//   store.CloseTables(kind, true);
//
// so a failure rolls back only the records since the last commit of the file in hand.
//
// The reflect rule, per kind, after a search of the stored row by its key ("newer" means the
// stored row's データ作成年月日 is later than the record's; an equal date is not newer):
//
//   RA  data kind "1", "B": ignored. Found: newer -907; "0" deletes; "A" replaces only a stored
//       "A" row (else -907); any other kind updates. Not found: "9", "0" nothing; else append.
//   SE  as RA; also ignored with 血統登録番号 0. Enters the horse into UM対象 first.
//   HR  found: newer -907; "0", "9" delete; "1"-"8" update; no digit -900. Not found: "0", "9"
//       nothing; else append.
//   UM, HN, BT  found: newer -907; "0" deletes; "1"-"9" update; no digit -900. Not found: "0"
//       nothing; else append (a new UM row also gets its sire lines and colours).
//   KS, BR  found: newer -907; "0" deletes; anything else updates. Not found: "0" nothing;
//       else append.
//
// Statuses, failures and the log: import/ClassTablesCommon.h.

#include <cstdint>
#include <string>
#include <string_view>

#include "import/ClassTablesCommon.h"

class TJVTables : public TTablesCommon {
 public:
  // Uses the global data module (dmdKV) and settings (Config); throws std::logic_error when one
  // of them does not exist.
  TJVTables();
  ~TJVTables() override;

  // Stores the record in hand and dispatches it: UM, HN, BT, RA, SE, HR, KS, BR to their
  // reflect methods; O1-O6, DM, TM to the day files; WH, WE, AV, JC to the live line buffer;
  // TC and CC to the live start-time and course changes. Any other kind -903.
  int ReflectRecord(std::string_view recordText) override;

  int ReflectUM();
  // Writes the UM columns of the row in edit (IsNew false) or append state (IsNew true), a new
  // row also with its sire lines and colours, and posts it.
  int UpdateUM(bool IsNew);
  // Enters a runner's horse into UM対象 when the number is not there yet. 0 or -900.
  int ReflectUMTaisho(std::int32_t KettoNo, const std::string& HorseName);
  int ReflectHN();
  int UpdateHN();
  int ReflectBT();
  int UpdateBT();
  int ReflectBR();
  int UpdateBR();

  // Mining day files of the record in hand.
  int ReflectDMText();
  int ReflectTMText();

 protected:
  bool TablesOf(std::string_view kind, bool forClose, KindTables& out) override;

 private:
  std::string bufferUM_;
  std::string bufferHN_;
  std::string bufferBT_;
  std::string bufferBR_;
};
