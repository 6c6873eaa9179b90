/*
 * Keeps the export conditions record in step with an INI section through one table that ties a key
 * name to a field of the record, its value when the key is missing and its value after clearing.
 * Clearing, loading, saving and listing the names all walk this table in its order, so a new
 * setting needs an entry there and no change to those loops. Loading and saving touch one section
 * of the given file and answer with a result code, 0 for success.
 */
#include "indices/ClassExportJoken.h"

#include <cstdio>
#include <variant>

#include "platform/IniFile.h"
#include "platform/UserFolders.h"

// Reset to nullptr by the destructor of the object it points to, so test it before use.
TExportJoken* ExportJoken = nullptr;

// Stands in for ExpJokenSisuReadPathPRAVEN when a loaded file lacks that key; Clear empties the
// field instead.
std::string DefaultPravenFolder() { return (platform::HomeFolder() / "KVPRAVEN").string(); }

namespace {

using TextField = std::string _ExpJokenRec::*;
using IntField = std::int32_t _ExpJokenRec::*;
using BoolField = bool _ExpJokenRec::*;

// One key: the field, the value of a missing key and the value after Clear. A destination
// H01..H10 is an index into the array.
struct JokenKey {
  // Serves both as the INI key and as the name KeyNames returns; renaming one makes existing files
  // read as if the key were missing.
  std::string name;
  // Which alternative is held selects the branch in Clear, LoadFromFile and SaveToFile. The plain
  // int is the last one tested, so a further alternative needs its own branch before the final
  // else, where std::get<int> would throw.
  std::variant<TextField, IntField, BoolField, int> field;
  // The two values may differ: without ExpJokenKeisuF in the file, loading gives "40", while Clear
  // gives an empty text.
  std::string missingText, clearText;
  std::int32_t missingInt = 0, clearInt = 0;
  bool missingBool = false, clearBool = false;
};

// The three helpers fill JokenKey by position, so the order of its members must not change without
// them.
JokenKey Text(const char* name, TextField f, std::string missing, std::string clear) {
  return {name, f, std::move(missing), std::move(clear)};
}
JokenKey Int(const char* name, IntField f, std::int32_t missing, std::int32_t clear) {
  return {name, f, {}, {}, missing, clear};
}
JokenKey Bool(const char* name, BoolField f, bool missing, bool clear) {
  return {name, f, {}, {}, 0, 0, missing, clear};
}

// Built on the first call and kept for the run, so the returned reference stays valid and the
// default folder is worked out once.
const std::vector<JokenKey>& Keys() {
  static const std::vector<JokenKey> keys = [] {
    using R = _ExpJokenRec;
    std::vector<JokenKey> k = {
        Text("ExpJokenYYYY1", &R::ExpJokenYYYY1, "", ""),
        Text("ExpJokenMM1", &R::ExpJokenMM1, "", ""),
        Text("ExpJokenDD1", &R::ExpJokenDD1, "", ""),
        Text("ExpJokenYYYY2", &R::ExpJokenYYYY2, "", ""),
        Text("ExpJokenMM2", &R::ExpJokenMM2, "", ""),
        Text("ExpJokenDD2", &R::ExpJokenDD2, "", ""),
        Bool("ExpJokenFromToday", &R::ExpJokenFromToday, false, false),
        Int("ExpJokenJRAFlagIndex", &R::ExpJokenJRAFlagIndex, 0, 0),
        Int("ExpJokenJomeiIndex", &R::ExpJokenJomeiIndex, -1, 0),
        Int("ExpJokenTrackIndex", &R::ExpJokenTrackIndex, -1, 0),
        Text("ExpJokenKyori1", &R::ExpJokenKyori1, "", ""),
        Text("ExpJokenKyori2", &R::ExpJokenKyori2, "", ""),
        Int("ExpJokenShubetsuIndex", &R::ExpJokenShubetsuIndex, -1, 0),
        Text("ExpJokenJokenName", &R::ExpJokenJokenName, "", ""),
        Int("ExpJokenJuryoIndex", &R::ExpJokenJuryoIndex, -1, 0),
        Text("ExpJokenRaceNo1", &R::ExpJokenRaceNo1, "", ""),
        Text("ExpJokenRaceNo2", &R::ExpJokenRaceNo2, "", ""),
        Int("ExpJokenBabajotaiIndex", &R::ExpJokenBabajotaiIndex, 0, 0),
        Bool("ExpJokenDestPVR", &R::ExpJokenDestPVR, false, false),
        Bool("ExpJokenDestPX2", &R::ExpJokenDestPX2, false, false),
        Bool("ExpJokenDestPX3", &R::ExpJokenDestPX3, false, false),
        Bool("ExpJokenDestMTC", &R::ExpJokenDestMTC, false, false),
        Bool("ExpJokenDestZEB", &R::ExpJokenDestZEB, false, false),
        Bool("ExpJokenDestGRN", &R::ExpJokenDestGRN, false, false),
        Bool("ExpJokenDestMINTIM", &R::ExpJokenDestMINTIM, false, false),
        Bool("ExpJokenDestMINOPP", &R::ExpJokenDestMINOPP, false, false),
    };
    // The name counts from 1 and the index from 0: i = 0 gives ExpJokenDestH01 for element 0, i =
    // 9 gives ExpJokenDestH10 for element 9.
    for (int i = 0; i < 10; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "ExpJokenDestH%02d", i + 1);
      JokenKey key;
      key.name = name;
      key.field = i;
      k.push_back(key);
    }
    // A second list, so that the ten destinations keep their place between the other destination
    // flags and ExpJokenDestTGT in the key order.
    std::vector<JokenKey> rest = {
        Bool("ExpJokenDestTGT", &R::ExpJokenDestTGT, false, false),
        Text("ExpJokenSisuReadPathPRAVEN", &R::ExpJokenSisuReadPathPRAVEN, DefaultPravenFolder(), ""),
        Text("ExpJokenSubDirTarget", &R::ExpJokenSubDirTarget, "FWSISU", "FWSISU"),
        Text("ExpJokenKeisuF", &R::ExpJokenKeisuF, "40", ""),
        Text("ExpJokenKeisuMF", &R::ExpJokenKeisuMF, "20", ""),
        Int("ExpJokenShukeiHohoIndex", &R::ExpJokenShukeiHohoIndex, 0, 0),
        Bool("ExpJokenUseRitsu1F", &R::ExpJokenUseRitsu1F, true, true),
        Bool("ExpJokenUseRitsu2F", &R::ExpJokenUseRitsu2F, true, true),
        Bool("ExpJokenUseRitsu3F", &R::ExpJokenUseRitsu3F, true, true),
        Text("ExpJokenRCountF", &R::ExpJokenRCountF, "20", ""),
        Text("ExpJokenRCountKeisuF", &R::ExpJokenRCountKeisuF, "20", ""),
        Text("ExpJokenTanKaiRitsuF", &R::ExpJokenTanKaiRitsuF, "", ""),
        Text("ExpJokenFukuKaiRitsuF", &R::ExpJokenFukuKaiRitsuF, "", ""),
        Bool("ExpJokenUseRitsu1MF", &R::ExpJokenUseRitsu1MF, true, true),
        Bool("ExpJokenUseRitsu2MF", &R::ExpJokenUseRitsu2MF, true, true),
        Bool("ExpJokenUseRitsu3MF", &R::ExpJokenUseRitsu3MF, true, true),
        Text("ExpJokenRCountMF", &R::ExpJokenRCountMF, "20", ""),
        Text("ExpJokenRCountKeisuMF", &R::ExpJokenRCountKeisuMF, "20", ""),
        Text("ExpJokenTanKaiRitsuMF", &R::ExpJokenTanKaiRitsuMF, "", ""),
        Text("ExpJokenFukuKaiRitsuMF", &R::ExpJokenFukuKaiRitsuMF, "", ""),
        Text("ExpJokenRatioKettoSisu", &R::ExpJokenRatioKettoSisu, "100", ""),
        Text("ExpJokenRatioGaibuSisu", &R::ExpJokenRatioGaibuSisu, "0", ""),
        Int("ExpJokenSelectGaibuSisuIndex", &R::ExpJokenSelectGaibuSisuIndex, 0, 0),
        Bool("ExpJokenImportGaibuSisu", &R::ExpJokenImportGaibuSisu, false, false),
    };
    k.insert(k.end(), rest.begin(), rest.end());
    return k;
  }();
  return keys;
}

}  // namespace

TExportJoken::~TExportJoken() {
  // Destroying another instance leaves the global pointer alone.
  if (ExportJoken == this) ExportJoken = nullptr;
}

std::vector<std::string> TExportJoken::KeyNames() {
  std::vector<std::string> names;
  for (const auto& k : Keys()) names.push_back(k.name);
  return names;
}

// Not the same state as loading an empty file: ExpJokenJomeiIndex becomes 0 here but -1 there.
void TExportJoken::Clear() {
  for (const auto& k : Keys()) {
    if (auto* t = std::get_if<TextField>(&k.field)) Rec.*(*t) = k.clearText;
    else if (auto* i = std::get_if<IntField>(&k.field)) Rec.*(*i) = k.clearInt;
    else if (auto* b = std::get_if<BoolField>(&k.field)) Rec.*(*b) = k.clearBool;
    else Rec.ExpJokenDestH[std::get<int>(k.field)] = false;
  }
}

// Answers -902 when there is no regular file and -999 when it cannot be loaded; in both cases Rec
// keeps its former values. On success each field in the table is assigned, so nothing of the
// earlier record remains in them and no Clear is needed first.
int TExportJoken::LoadFromFile(const std::filesystem::path& file) {
  std::error_code ec;
  // With the error code argument a failed check does not throw; it counts as no file.
  if (!std::filesystem::is_regular_file(file, ec)) return -902;
  platform::IniFile ini(file);
  if (!ini.Load()) return -999;
  const char* s = kExportJokenSection;
  for (const auto& k : Keys()) {
    if (auto* t = std::get_if<TextField>(&k.field)) Rec.*(*t) = ini.ReadString(s, k.name, k.missingText);
    else if (auto* i = std::get_if<IntField>(&k.field)) Rec.*(*i) = ini.ReadInteger(s, k.name, k.missingInt);
    else if (auto* b = std::get_if<BoolField>(&k.field)) Rec.*(*b) = ini.ReadBool(s, k.name, k.missingBool);
    else Rec.ExpJokenDestH[std::get<int>(k.field)] = ini.ReadBool(s, k.name, false);
  }
  return 0;
}

int TExportJoken::SaveToFile(const std::filesystem::path& file) const {
  platform::IniFile ini(file);
  std::error_code ec;
  // An existing file is read before the keys are set, so that saving starts from its present
  // content. If it cannot be read, the answer is -999 before anything is written.
  if (std::filesystem::exists(file, ec) && !ini.Load()) return -999;
  const char* s = kExportJokenSection;
  for (const auto& k : Keys()) {
    if (auto* t = std::get_if<TextField>(&k.field)) ini.WriteString(s, k.name, Rec.*(*t));
    else if (auto* i = std::get_if<IntField>(&k.field)) ini.WriteInteger(s, k.name, Rec.*(*i));
    else if (auto* b = std::get_if<BoolField>(&k.field)) ini.WriteBool(s, k.name, Rec.*(*b));
    else ini.WriteBool(s, k.name, Rec.ExpJokenDestH[std::get<int>(k.field)]);
  }
  // The writes above only change the INI object; the result depends on this step.
  return ini.Save() ? 0 : -999;
}
