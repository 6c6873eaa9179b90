#pragma once
// The record store of local racing: the local import window hands it every record of the local
// data link's stored data, exactly as the central window does with TJVTables (same calling
// order, same commit interval Config->CommitKensuJV). It writes local horses into NU, races,
// runners and payouts into the race tables shared with central racing, jockeys into 騎手マスタ,
// odds (OA included) into the local day files, and live records into the live store.
//
// Where it differs from the central store:
//   - kinds: NU, RA, SE, HR, KS, O1-O6, OA, and the live kinds; UM, HN, BT, BR, DM and TM
//     answer -903 (OpenTables and ReflectRecord);
//   - RA: only data kind "1" is ignored; SE: nothing is ignored (a runner with 血統登録番号 0
//     is stored too), and every runner's horse is entered into NU対象;
//   - a found RA or SE row stored as final ("A") takes the record whatever the dates; any data
//     kind but "0" updates a found row, letters included;
//   - 負担重量 of the Ban'ei breeds (品種コード "A" to "I") is read in hexadecimal, whole kg;
//   - NU: 競走馬抹消区分 is written only into a new row; a row without a sire line gets its
//     lines and colours on every update, and the colours of a row not set by hand
//     (色の更新区分 0) are refreshed once per calendar month from its stored lines;
//     系統更新日 is stamped whenever the sire colours are set.
//
// Statuses, failures and the log ("ClassTablesNV - " + method): import/ClassTablesCommon.h.

#include <cstdint>
#include <string>
#include <string_view>

#include "import/ClassTablesCommon.h"

class TNVTables : public TTablesCommon {
 public:
  // Uses the global data module (dmdKV) and settings (Config); throws std::logic_error when one
  // of them does not exist.
  TNVTables();
  ~TNVTables() override;

  // Stores the record in hand and dispatches it: NU, RA, SE, HR, KS to their reflect methods;
  // O1-O6 and OA to the day files; WH, WE, AV, JC, TC, CC to the live store. Any other kind
  // -903.
  int ReflectRecord(std::string_view recordText) override;

  // Found: newer -907; "0" deletes; "1"-"9" update (with the monthly colour refresh first);
  // no digit -900. Not found: "0" nothing; else append.
  int ReflectNU();
  // Writes the NU columns of the row in edit or append state; when the row is new or has no
  // sire line (HasKeito false) also its sire lines and colours; posts it.
  int UpdateNU(bool IsNew, bool HasKeito);
  // Enters a runner's horse into NU対象 when the number is not there yet. 0 or -900.
  int ReflectNUTaisho(std::int32_t KettoNo, const std::string& HorseName);

  // The colour steps on the NU row in hand: the sire's colours (父背景色, 父文字色) and
  // 系統更新日 := today; the dam-sire's colours (母父背景色, 母父文字色). The lines they colour
  // are those in KeitoInfo() (KeitoID, MFKeitoID). Throw when a colour file cannot be read.
  void SetKeitoColor();
  void SetMFKeitoColor();

  // The local odds file of the record in hand.
  int ReflectOAText();

 protected:
  bool TablesOf(std::string_view kind, bool forClose, KindTables& out) override;

 private:
  std::string bufferNU_;
};
