#pragma once
// One set of export conditions of the custom-index export (`TExportJoken`) and its condition
// files (*.expj): an ini file with the one section "ExportJoken", one key per field, written
// whole through a temporary file. Texts typed by the user stay texts; list positions are item
// indices; the class is kept as its text so a file stays valid for the other area's class list.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct _ExpJokenRec {
  std::string ExpJokenYYYY1, ExpJokenMM1, ExpJokenDD1, ExpJokenYYYY2, ExpJokenMM2, ExpJokenDD2;
  bool ExpJokenFromToday = false;
  std::int32_t ExpJokenJRAFlagIndex = 0;
  std::int32_t ExpJokenJomeiIndex = 0;
  std::int32_t ExpJokenTrackIndex = 0;
  std::string ExpJokenKyori1, ExpJokenKyori2;
  std::int32_t ExpJokenShubetsuIndex = 0;
  std::string ExpJokenJokenName;
  std::int32_t ExpJokenJuryoIndex = 0;
  std::string ExpJokenRaceNo1, ExpJokenRaceNo2;
  std::int32_t ExpJokenBabajotaiIndex = 0;
  bool ExpJokenDestPVR = false, ExpJokenDestPX2 = false, ExpJokenDestPX3 = false, ExpJokenDestMTC = false;
  bool ExpJokenDestZEB = false, ExpJokenDestGRN = false, ExpJokenDestMINTIM = false, ExpJokenDestMINOPP = false;
  bool ExpJokenDestH[10] = {};  // ExpJokenDestH01 .. ExpJokenDestH10
  bool ExpJokenDestTGT = false;
  std::string ExpJokenSisuReadPathPRAVEN;
  std::string ExpJokenSubDirTarget;
  std::string ExpJokenKeisuF, ExpJokenKeisuMF;
  std::int32_t ExpJokenShukeiHohoIndex = 0;
  bool ExpJokenUseRitsu1F = true, ExpJokenUseRitsu2F = true, ExpJokenUseRitsu3F = true;
  std::string ExpJokenRCountF, ExpJokenRCountKeisuF, ExpJokenTanKaiRitsuF, ExpJokenFukuKaiRitsuF;
  bool ExpJokenUseRitsu1MF = true, ExpJokenUseRitsu2MF = true, ExpJokenUseRitsu3MF = true;
  std::string ExpJokenRCountMF, ExpJokenRCountKeisuMF, ExpJokenTanKaiRitsuMF, ExpJokenFukuKaiRitsuMF;
  std::string ExpJokenRatioKettoSisu, ExpJokenRatioGaibuSisu;
  std::int32_t ExpJokenSelectGaibuSisuIndex = 0;
  bool ExpJokenImportGaibuSisu = false;
};

// The section of a condition file.
inline constexpr const char* kExportJokenSection = "ExportJoken";

// Where the sibling product is looked for when a file names no folder: the Windows program used
// its drive-root folder; here it is the folder KVPRAVEN in the user's home.
std::string DefaultPravenFolder();

class TExportJoken {
 public:
  TExportJoken() { Clear(); }
  ~TExportJoken();

  _ExpJokenRec Rec;

  void Clear();
  // 0 after reading every key (a missing key or a value not of the key's type gives the
  // missing-key value), -902 when the file does not exist (nothing changed), -999 when it cannot
  // be read.
  int LoadFromFile(const std::filesystem::path& file);
  // Every key in its order into the section, other sections and keys of the file kept; the file
  // is replaced whole. 0, or -999.
  int SaveToFile(const std::filesystem::path& file) const;

  // The keys in their order (tested against the table of the fields).
  static std::vector<std::string> KeyNames();
};

// The conditions of the open export window; nullptr while it is closed.
extern TExportJoken* ExportJoken;
