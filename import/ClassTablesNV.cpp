/*
 * Takes local racing records one at a time, dispatches them by kind and maintains the local horse
 * table itself, leaving race, jockey, odds and live kinds to inherited handlers. For a horse,
 * ReflectNU seeks the row, decides whether to skip, delete, append or edit it, and may refresh its
 * colours; UpdateNU then writes the remaining columns and posts. Both work on the same unposted
 * row and on the shared keito_ object, which carries line IDs in and colours out. The colour
 * methods only set columns, so they need a row already in edit or append state and a later Post.
 */
#include "import/ClassTablesNV.h"

#include <exception>
#include <optional>
#include <stdexcept>

#include "core/DataModuleKV.h"

namespace {

constexpr std::string_view kTaishoMethod = "ReflectNUTaisho";

// yyyymm of a date, for the once-a-month colour refresh.
int MonthOf(const platform::Date& date) {
  // The year is part of the number so that equal months of different years differ: March 2023
  // gives 202303 and March 2024 gives 202403.
  return static_cast<int>(date.year()) * 100 + static_cast<int>(static_cast<unsigned>(date.month()));
}

}  // namespace

TNVTables::TNVTables() : TTablesCommon(TablesSide::Local) { bufferNU_.reserve(kRecordLengthNU); }

TNVTables::~TNVTables() = default;

// Answers false, with out untouched, for the kinds only central racing has, such as UM or DM. The
// second table of NU and SE is the local NU対象, reached through the horse connection.
bool TNVTables::TablesOf(std::string_view kind, bool forClose, KindTables& out) {
  TdmdKV& d = dm_;
  switch (RecordKindCode(kind)) {
    case RecordKindCode("NU"):
      out = KindTables{{&d.tblNU, &d.tblNUTaisho}, {&d.conHorse, nullptr}, false};
      return true;
    case RecordKindCode("RA"):
      out = KindTables{{&d.tblRA, nullptr}, {&d.conRace, nullptr}, false};
      return true;
    case RecordKindCode("SE"):
      out = KindTables{{&d.tblSE, &d.tblNUTaisho}, {&d.conRace, &d.conHorse}, false};
      return true;
    case RecordKindCode("HR"):
      out = KindTables{{&d.tblHR, nullptr}, {&d.conRace, nullptr}, false};
      return true;
    case RecordKindCode("KS"):
      out = KindTables{{&d.tblKS, nullptr}, {&d.conMaster, nullptr}, false};
      return true;
    case RecordKindCode("O1"):
    case RecordKindCode("O2"):
    case RecordKindCode("O3"):
    case RecordKindCode("O4"):
    case RecordKindCode("O5"):
    case RecordKindCode("O6"):
    case RecordKindCode("OA"):
      out = {};
      out.dayFile = true;
      return true;
    case RecordKindCode("WF"):
      // Closing saves the day file like the odds kinds; no file of it is ever opened.
      out = {};
      out.dayFile = true;
      // Only the closing call accepts WF; for opening it is refused just like an unknown kind.
      return forClose;
    default:
      return false;
  }
}

// The record is taken into the members before the switch, since RecordKind and the handlers depend
// on it. A record that cannot be taken gets its status from RecordFailure and reaches no handler.
int TNVTables::ReflectRecord(std::string_view recordText) {
  try {
    TakeRecord(recordText);
  } catch (const std::exception& e) {
    return RecordFailure(e.what());
  }
  switch (RecordKindCode(RecordKind)) {
    case RecordKindCode("NU"):
      return ReflectNU();
    case RecordKindCode("RA"):
      return ReflectRA();
    case RecordKindCode("SE"):
      return ReflectSE();
    case RecordKindCode("HR"):
      return ReflectHR();
    case RecordKindCode("KS"):
      return ReflectKS();
    case RecordKindCode("O1"):
      return ReflectO1Text();
    case RecordKindCode("O2"):
      return ReflectO2Text();
    case RecordKindCode("O3"):
      return ReflectO3Text();
    case RecordKindCode("O4"):
      return ReflectO4Text();
    case RecordKindCode("O5"):
      return ReflectO5Text();
    case RecordKindCode("O6"):
      return ReflectO6Text();
    case RecordKindCode("OA"):
      return ReflectOAText();
    case RecordKindCode("WH"):
    case RecordKindCode("WE"):
    case RecordKindCode("AV"):
    case RecordKindCode("JC"):
      return AddSokuhoText();
    case RecordKindCode("TC"):
      return ReflectSokuhoTC();
    case RecordKindCode("CC"):
      return ReflectSokuhoCC();
    default:
      return kTablesNotHandled;
  }
}

// ---- Horses --------------------------------------------------------------------------------

int TNVTables::ReflectNU() {
  platform::DbTable& table = dm_.tblNU;
  try {
    CopyRecord(bufferNU_, kRecordLengthNU, "NU");
    ReadHorseNumbers(bufferNU_);
    keito_.KeitoID.clear();
    keito_.KeitoName.clear();
    if (!table.Seek({KettoNo})) {
      // Deleting a horse that is not stored counts as success. Any other data kind appends,
      // letters included, because the digit check further down applies only to a found row.
      if (DataKubun == '0') return kTablesOk;
      table.Append();
      return UpdateNU(true, false);
    }

    // These three values describe the row as stored, so they are read before the edit. The colour
    // refresh below stamps a new 系統更新日, and the line test must reflect the state before this
    // record.
    const bool hasKeito = !table.GetText("系統ID").empty();
    const std::optional<platform::Date> stamped = table.GetDate("系統更新日");
    const std::int32_t colourSetBy = table.GetInt32("色の更新区分");
    // The date is checked before the data kind: an older record of kind "A" answers
    // kTablesStoredNewer, and only one that is not older fails for lacking a digit.
    if (StoredRowNewer(table)) return kTablesStoredNewer;
    if (DataKubun < '0' || DataKubun > '9') {
      throw std::runtime_error(std::string("the data kind \"") + DataKubun + "\" is not a number");
    }
    if (DataKubun == '0') {
      table.Delete();
      return kTablesOk;
    }
    table.Edit();
    // Colours not set by hand follow the configured colours of the horse's lines, refreshed at
    // most once a calendar month (a row never stamped is always due).
    const bool due = !stamped || MonthOf(*stamped) != MonthOf(platform::Clock::Today());
    // A row stamped on 31 March is due on 1 April, since 202403 differs from 202404, and then not
    // again until May. The test is for a different month, not an earlier one.
    if (due && colourSetBy == 0) {
      // The refresh colours the lines already stored and looks up no new ones. The IDs must be
      // loaded first because keito_ may still hold those of another horse.
      keito_.KeitoID = table.GetText("系統ID");
      keito_.MFKeitoID = table.GetText("母父系統ID");
      const TKeitoInfo::OneHorseColors colors(keito_);
      SetKeitoColor();
      SetMFKeitoColor();
    }
    return UpdateNU(false, hasKeito);
  } catch (const std::exception& e) {
    CancelEdit(table);
    LogFailure("ReflectNU", e.what(), RecordHeadDetail(), true);
  }
  return kTablesFailure;
}

// The row must already be in edit or append state, with bufferNU_ and the breeding numbers set by
// ReflectNU.
int TNVTables::UpdateNU(bool IsNew, bool HasKeito) {
  platform::DbTable& table = dm_.tblNU;
  try {
    WriteHorseColumns(table, bufferNU_, TablesSide::Local, IsNew);
    // A row without a sire line is tried again with each update until a line is found; after that
    // the stored line is left alone. With KeitoUpdateWhenInsert() false the ID stays empty, so the
    // next update comes here again.
    if (IsNew || !HasKeito) {
      const platform::Date today = platform::Clock::Today();
      const TKeitoInfo::OneHorseColors colors(keito_);
      // Discards the IDs of an earlier horse or of the monthly refresh, so that a skipped lookup
      // leaves an empty ID and not a wrong one.
      keito_.KeitoID.clear();
      keito_.KeitoName.clear();
      if (KeitoUpdateWhenInsert()) keito_.SetUMKeitoInfo(HanshokuNoF, HanshokuNoFF, HanshokuNoFFF);
      if (!keito_.KeitoID.empty()) {
        table.Set("系統ID", keito_.KeitoID);
        table.Set("系統名", keito_.KeitoName);
        table.Set("系統更新日", today);
      }
      // Runs with or without a line and stamps 系統更新日 either way, so that date alone does not show
      // that a line was found; 系統ID does.
      SetKeitoColor();

      keito_.MFKeitoID.clear();
      keito_.MFKeitoName.clear();
      if (KeitoUpdateWhenInsert()) keito_.SetUMMFKeitoInfo(HanshokuNoMF, HanshokuNoMFF);
      if (!keito_.MFKeitoID.empty()) {
        table.Set("母父系統ID", keito_.MFKeitoID);
        table.Set("母父系統名", keito_.MFKeitoName);
        table.Set("母父系統更新日", today);
      }
      SetMFKeitoColor();
    }
    table.Post();
    return kTablesOk;
  } catch (const std::exception& e) {
    // Also drops colours that ReflectNU set just before, since they belong to the same unposted
    // row.
    CancelEdit(table);
    LogFailure("UpdateNU", e.what(), RecordHeadDetail(), true);
  }
  return kTablesFailure;
}

// Reads the colours from keito_ right after the lookup, because the dam-sire's lookup uses the
// same two fields. Exceptions pass to the caller, whose catch cancels the row.
void TNVTables::SetKeitoColor() {
  platform::DbTable& table = dm_.tblNU;
  keito_.SetKeitoColor(HanshokuNoF);
  table.Set("父背景色", keito_.KeitoBackColor);
  table.Set("父文字色", keito_.KeitoFontColor);
  // This stamp is what keeps the monthly refresh from running again before the next calendar
  // month.
  table.Set("系統更新日", platform::Clock::Today());
}

// Sets no date: the monthly test looks only at 系統更新日, and 母父系統更新日 is written by UpdateNU when a
// dam-sire line is found.
void TNVTables::SetMFKeitoColor() {
  platform::DbTable& table = dm_.tblNU;
  keito_.SetMFKeitoColor(HanshokuNoMF);
  table.Set("母父背景色", keito_.KeitoBackColor);
  table.Set("母父文字色", keito_.KeitoFontColor);
}

int TNVTables::ReflectNUTaisho(std::int32_t KettoNo, const std::string& HorseName) {
  return ReflectTaisho(kTaishoMethod, KettoNo, HorseName);
}

// ---- Day files -----------------------------------------------------------------------------

int TNVTables::ReflectOAText() { return dayText_.ReflectOAText(std::move(RecordText), MakeDate); }
