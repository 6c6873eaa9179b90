/*
 * Takes central racing records one at a time, picks a handler by the two-letter kind and writes
 * horse, breeding horse and breeder rows; race, runner, payout, jockey, odds and live kinds go to
 * handlers inherited from TTablesCommon. TakeRecord puts the record into shared members, which the
 * handlers then read. A master handler copies the record into its own buffer, seeks the stored
 * row, lets MasterRule choose between finishing, editing and appending, and leaves writing and
 * posting to its Update method. Update methods therefore rely on the buffer, the row state and the
 * numbers prepared by their Reflect method. Exceptions caught in the handlers here cancel the row
 * edit, are logged and become a status.
 */
#include "import/ClassTablesJV.h"

#include <exception>
#include <stdexcept>

#include "core/DataModuleKV.h"
#include "import/RecordField.h"

namespace {

constexpr std::string_view kTaishoMethod = "ReflectUMTaisho";

}  // namespace

// Reserving changes only the capacity: the buffers stay empty until CopyRecord fills them, so an
// Update method called before its Reflect method would have no record to write.
TJVTables::TJVTables() : TTablesCommon(TablesSide::Central) {
  bufferUM_.reserve(kRecordLengthUM);
  bufferHN_.reserve(kRecordLengthHN);
  bufferBT_.reserve(kRecordLengthBT);
  bufferBR_.reserve(kRecordLengthBR);
}

TJVTables::~TJVTables() = default;

// A null entry marks an unused second table or connection. An unknown kind answers false and
// leaves out as the caller passed it, so out may be used only after true.
bool TJVTables::TablesOf(std::string_view kind, bool forClose, KindTables& out) {
  TdmdKV& d = dm_;
  // RecordKindCode stands in the case labels, so it is evaluated at compile time, and two kinds
  // giving the same code would not compile.
  switch (RecordKindCode(kind)) {
    case RecordKindCode("UM"):
      out = KindTables{{&d.tblUM, nullptr}, {&d.conHorse, nullptr}, false};
      return true;
    case RecordKindCode("HN"):
      out = KindTables{{&d.tblHN, nullptr}, {&d.conHorse, nullptr}, false};
      return true;
    case RecordKindCode("BT"):
      out = KindTables{{&d.tblBT, nullptr}, {&d.conHorse, nullptr}, false};
      return true;
    case RecordKindCode("RA"):
      out = KindTables{{&d.tblRA, nullptr}, {&d.conRace, nullptr}, false};
      return true;
    case RecordKindCode("SE"):
      // A runner needs two databases: its own row goes through the race connection, while the UM対象
      // entry made for its horse goes through the horse connection.
      out = KindTables{{&d.tblSE, &d.tblUMTaisho}, {&d.conRace, &d.conHorse}, false};
      return true;
    case RecordKindCode("HR"):
      out = KindTables{{&d.tblHR, nullptr}, {&d.conRace, nullptr}, false};
      return true;
    case RecordKindCode("KS"):
      out = KindTables{{&d.tblKS, nullptr}, {&d.conMaster, nullptr}, false};
      return true;
    case RecordKindCode("BR"):
      out = KindTables{{&d.tblBR, nullptr}, {&d.conMaster, nullptr}, false};
      return true;
    case RecordKindCode("O1"):
    case RecordKindCode("O2"):
    case RecordKindCode("O3"):
    case RecordKindCode("O4"):
    case RecordKindCode("O5"):
    case RecordKindCode("O6"):
    case RecordKindCode("DM"):
    case RecordKindCode("TM"):
      // Resetting the whole struct first drops table pointers left from an earlier kind, so a
      // day-file kind never carries tables.
      out = {};
      out.dayFile = true;
      return true;
    case RecordKindCode("WF"):
      // Closing saves the day file like the odds kinds; no file of it is ever opened.
      out = {};
      out.dayFile = true;
      // TablesOf("WF", true) answers true and TablesOf("WF", false) answers false, although out is
      // filled both times.
      return forClose;
    default:
      return false;
  }
}

// TakeRecord has to run first, because the switch and the handlers work from the members it sets
// and not from recordText. If it throws, no handler runs and RecordFailure supplies the status.
int TJVTables::ReflectRecord(std::string_view recordText) {
  try {
    TakeRecord(recordText);
  } catch (const std::exception& e) {
    return RecordFailure(e.what());
  }
  switch (RecordKindCode(RecordKind)) {
    case RecordKindCode("UM"):
      return ReflectUM();
    case RecordKindCode("HN"):
      return ReflectHN();
    case RecordKindCode("BT"):
      return ReflectBT();
    case RecordKindCode("RA"):
      return ReflectRA();
    case RecordKindCode("SE"):
      return ReflectSE();
    case RecordKindCode("HR"):
      return ReflectHR();
    case RecordKindCode("KS"):
      return ReflectKS();
    case RecordKindCode("BR"):
      return ReflectBR();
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
    // These live kinds, like TC and CC below, are accepted here although TablesOf answers false
    // for them: they have no tables to be opened by kind.
    case RecordKindCode("WH"):
    case RecordKindCode("WE"):
    case RecordKindCode("AV"):
    case RecordKindCode("JC"):
      return AddSokuhoText();
    case RecordKindCode("TC"):
      return ReflectSokuhoTC();
    case RecordKindCode("CC"):
      return ReflectSokuhoCC();
    case RecordKindCode("DM"):
      return ReflectDMText();
    case RecordKindCode("TM"):
      return ReflectTMText();
    default:
      return kTablesNotHandled;
  }
}

// ---- Horses --------------------------------------------------------------------------------

int TJVTables::ReflectUM() {
  platform::DbTable& table = dm_.tblUM;
  try {
    CopyRecord(bufferUM_, kRecordLengthUM, "UM");
    // Must precede the Seek, which uses KettoNo as its key. UpdateUM later takes the sire and
    // dam-sire numbers from members too.
    ReadHorseNumbers(bufferUM_);
    const bool found = table.Seek({KettoNo});
    int status = kTablesOk;
    const RuleStep step = MasterRule(table, found, true, status);
    // Done means the rule has settled the record, for instance by a delete or a -907, and status
    // holds the answer. Otherwise the row is already in edit or append state, which is why no Edit
    // or Append call follows.
    if (step == RuleStep::Done) return status;
    return UpdateUM(step == RuleStep::Append);
  } catch (const std::exception& e) {
    CancelEdit(table);
    LogFailure("ReflectUM", e.what(), RecordHeadDetail(), true);
  }
  return kTablesFailure;
}

// Expects ReflectUM to have filled bufferUM_ and the breeding numbers. It catches its own
// exceptions, so a failed write is logged once, under this name, and ReflectUM just passes the
// status on.
int TJVTables::UpdateUM(bool IsNew) {
  platform::DbTable& table = dm_.tblUM;
  try {
    WriteHorseColumns(table, bufferUM_, TablesSide::Central, IsNew);
    if (IsNew) {
      // A horse keeps the sire lines and colours it got when it was added: later records do
      // not touch what the user may have changed since.
      const platform::Date today = platform::Clock::Today();
      // This must stay a named object: it then lasts to the end of the block and spans both colour
      // lookups, where a temporary would be destroyed at once.
      const TKeitoInfo::OneHorseColors colors(keito_);
      // keito_ is kept between records. When KeitoUpdateWhenInsert() is false the lookup is
      // skipped, and without this clearing the previous horse's line would be written into this
      // row.
      keito_.KeitoID.clear();
      keito_.KeitoName.clear();
      if (KeitoUpdateWhenInsert()) keito_.SetUMKeitoInfo(HanshokuNoF, HanshokuNoFF, HanshokuNoFFF);
      if (!keito_.KeitoID.empty()) {
        table.Set("系統ID", keito_.KeitoID);
        table.Set("系統名", keito_.KeitoName);
        table.Set("系統更新日", today);
      }
      // The colours are set even when no line was found. Both colour lookups deliver into
      // KeitoBackColor and KeitoFontColor, so the sire's pair must be in the table before the
      // dam-sire's lookup replaces it.
      keito_.SetKeitoColor(HanshokuNoF);
      table.Set("父背景色", keito_.KeitoBackColor);
      table.Set("父文字色", keito_.KeitoFontColor);

      keito_.MFKeitoID.clear();
      keito_.MFKeitoName.clear();
      if (KeitoUpdateWhenInsert()) keito_.SetUMMFKeitoInfo(HanshokuNoMF, HanshokuNoMFF);
      if (!keito_.MFKeitoID.empty()) {
        table.Set("母父系統ID", keito_.MFKeitoID);
        table.Set("母父系統名", keito_.MFKeitoName);
        table.Set("母父系統更新日", today);
      }
      keito_.SetMFKeitoColor(HanshokuNoMF);
      table.Set("母父背景色", keito_.KeitoBackColor);
      table.Set("母父文字色", keito_.KeitoFontColor);
    }
    table.Post();
    return kTablesOk;
  } catch (const std::exception& e) {
    CancelEdit(table);
    LogFailure("UpdateUM", e.what(), RecordHeadDetail(), true);
  }
  return kTablesFailure;
}

int TJVTables::ReflectUMTaisho(std::int32_t KettoNo, const std::string& HorseName) {
  return ReflectTaisho(kTaishoMethod, KettoNo, HorseName);
}

// ---- Breeding horses and sire lines --------------------------------------------------------

int TJVTables::ReflectHN() {
  platform::DbTable& table = dm_.tblHN;
  // Called before the record is examined, so it happens for every HN record, including one that
  // turns out older than the stored row or fails.
  TKeitoInfo::HorseLinesChanged();
  try {
    CopyRecord(bufferHN_, kRecordLengthHN, "HN");
    // Both positions count, so 12 to 21 is ten characters. Ten digits reach 9,999,999,999, beyond
    // the 2,147,483,647 a signed 32-bit number can hold.
    const auto number = FieldBigNumber(bufferHN_, 12, 21);
    const bool found = table.Seek({number.value});
    int status = kTablesOk;
    if (MasterRule(table, found, true, status) == RuleStep::Done) return status;
    return UpdateHN();
  } catch (const std::exception& e) {
    CancelEdit(table);
    LogFailure("ReflectHN", e.what(), RecordHeadDetail(), true);
  }
  return kTablesFailure;
}

int TJVTables::UpdateHN() {
  // MasterRule has already put the row into edit or append state. New and existing rows get the
  // same columns, so unlike UpdateUM no IsNew is needed.
  return PostRow(dm_.tblHN, "UpdateHN", [this] { WriteHNColumns(dm_.tblHN, bufferHN_); });
}

int TJVTables::ReflectBT() {
  platform::DbTable& table = dm_.tblBT;
  TKeitoInfo::HorseLinesChanged();
  try {
    CopyRecord(bufferBT_, kRecordLengthBT, "BT");
    const auto number = FieldBigNumber(bufferBT_, 12, 21);
    const bool found = table.Seek({number.value});
    int status = kTablesOk;
    if (MasterRule(table, found, true, status) == RuleStep::Done) return status;
    return UpdateBT();
  } catch (const std::exception& e) {
    CancelEdit(table);
    LogFailure("ReflectBT", e.what(), RecordHeadDetail(), true);
  }
  return kTablesFailure;
}

int TJVTables::UpdateBT() {
  return PostRow(dm_.tblBT, "UpdateBT", [this] { WriteBTColumns(dm_.tblBT, bufferBT_); });
}

// ---- Breeders ------------------------------------------------------------------------------

int TJVTables::ReflectBR() {
  platform::DbTable& table = dm_.tblBR;
  try {
    CopyRecord(bufferBR_, kRecordLengthBR, "BR");
    const auto code = FieldAsIs(bufferBR_, 12, 19);
    // The breeder key is eight characters of text, not a number. Throwing inside the try sends an
    // unreadable code to the catch below, which answers kTablesFailure before any row is sought.
    if (!code) throw std::runtime_error("生産者コード (characters 12-19) is no Shift-JIS text");
    const bool found = table.Seek({code.value});
    int status = kTablesOk;
    // The false drops the digit check that the horse kinds ask for with true: data kind "A"
    // updates a found breeder row, but on a found UM row it is a failure.
    if (MasterRule(table, found, false, status) == RuleStep::Done) return status;
    return UpdateBR();
  } catch (const std::exception& e) {
    CancelEdit(table);
    LogFailure("ReflectBR", e.what(), RecordHeadDetail(), true);
  }
  return kTablesFailure;
}

int TJVTables::UpdateBR() {
  return PostRow(dm_.tblBR, "UpdateBR", [this] { WriteBRColumns(dm_.tblBR, bufferBR_); });
}

// ---- Mining day files ----------------------------------------------------------------------

int TJVTables::ReflectDMText() { return dayText_.ReflectDMText(RecordText); }
// Day-file kinds pass the text held since TakeRecord straight on, with no table row, buffer or
// MasterRule involved.
int TJVTables::ReflectTMText() { return dayText_.ReflectTMText(RecordText); }
