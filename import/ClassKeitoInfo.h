#pragma once
// The sire line (系統) of a horse's sire and dam-sire, and the colours the race card shows for
// them, worked out when the import adds a horse. The central store (TJVTables, table UM) and the
// local store (TNVTables, table NU) each own one TKeitoInfo and copy its results into the row
// they are writing; the class itself writes no table.
//
// How a store uses it:
//
//   // once, right after the import window has made the store, when Config->KeitoUpdateWhenInsert
//   keito.SetKeitoInfo();                        // loads BTCache from BT (one query)
//
//   // around each transaction of the horse kind (OpenTables / CloseTables of UM or NU):
//   keito.BeginFatherLinks(); ... keito.EndFatherLinks();   // the walk keeps what it reads of HN
//
//   // a new horse row (UM or NU), after the record's own columns, before Post:
//   TKeitoInfo::OneHorseColors colors(keito);   // one look at a missing colour folder per horse
//   keito.KeitoID.clear(); keito.KeitoName.clear();
//   if (Config->KeitoUpdateWhenInsert) keito.SetUMKeitoInfo(HanshokuNoF, HanshokuNoFF, HanshokuNoFFF);
//   if (!keito.KeitoID.empty()) { row 系統ID = KeitoID, 系統名 = KeitoName, 系統更新日 = today }
//   keito.SetKeitoColor(HanshokuNoF);           // may throw: the record then fails with -900
//   row 父背景色 = keito.KeitoBackColor, 父文字色 = keito.KeitoFontColor
//                                               // (local store: also 系統更新日 = today)
//   keito.MFKeitoID.clear(); keito.MFKeitoName.clear();
//   if (Config->KeitoUpdateWhenInsert) keito.SetUMMFKeitoInfo(HanshokuNoMF, HanshokuNoMFF);
//   if (!keito.MFKeitoID.empty()) { row 母父系統ID, 母父系統名 = the line, 母父系統更新日 = today }
//   keito.SetMFKeitoColor(HanshokuNoMF);        // may throw, as above
//   row 母父背景色 = keito.KeitoBackColor, 母父文字色 = keito.KeitoFontColor
//
//   // the local store's monthly colour refresh of an existing row:
//   keito.KeitoID = row 系統ID; keito.MFKeitoID = row 母父系統ID;
//   keito.SetKeitoColor(HanshokuNoF);   -> 父背景色, 父文字色, 系統更新日 = today
//   keito.SetMFKeitoColor(HanshokuNoMF); -> 母父背景色, 母父文字色
//
// The breeding registration numbers are those of the horse record (0 when the record names
// none). The results keep the last horse's values until the next call clears them.
//
// Reads the horse database through the data module's horse query (dmdKV->qryHorse, on
// conHorse), the colours of the lines through Config->GetKeitoColor and the colour files under
// Config->ProgramDir; errors go to ErrorLog when there is one. All of them are the globals at
// the time of the call. Runs on the user-interface thread, like the stores.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The name of an exception's class as the error entries show it ("platform::DbError"); the
// aggregation's entries show it the same way.
std::string ExceptionClassName(const std::exception& e);

// One sire line: the stallion that founds it, its ID and its name.
struct _BTInfo {
  std::int64_t HanshokuNo = 0;  // 繁殖登録番号
  std::string KeitoID;          // 系統ID
  std::string KeitoName;        // 系統名
};

class TKeitoInfo {
 public:
  static constexpr std::int32_t kDefaultBackColor = 16777215;  // white
  static constexpr std::int32_t kDefaultFontColor = 0;         // black

  // Fills BTCache with every row of BT in the order the query returns them. When BT has no row
  // the cache is left as it was. A failure writes the error entry -999 (process
  // "SetKeitoInfo") and keeps the entries read before it; it never throws.
  void SetKeitoInfo();

  // KeitoID/KeitoName := the line of the sire: the first of F, FF, FFF that founds a line,
  // else the line found by walking HN upwards from FFF's father; empty when there is none.
  void SetUMKeitoInfo(std::int64_t HanshokuNoF, std::int64_t HanshokuNoFF, std::int64_t HanshokuNoFFF);
  // MFKeitoID/MFKeitoName := the line of the dam-sire: MF, MFF, then the walk from MFF.
  void SetUMMFKeitoInfo(std::int64_t HanshokuNoMF, std::int64_t HanshokuNoMFF);
  // Walks HN upwards from the father of `start` to the first ancestor that founds a line and
  // sets the side's ID and name ("F": KeitoID/KeitoName, "MF": MFKeitoID/MFKeitoName), or
  // clears them when the walk meets a horse without a known father, a horse not in HN, or a
  // horse it has already passed (a loop in the father links). A database failure writes the
  // error entry -999 (process "SetUMKeitoInfoSubFromHN") and ends the walk; it never throws.
  void SetUMKeitoInfoSubFromHN(std::string_view side, std::int64_t start);

  // Program folder + "/Data/Color/<n>.csv"; empty for a number that is not positive, which
  // has no colour file.
  std::filesystem::path ColorFilePath(std::int64_t HanshokuNo) const;
  // Whether the stallion's colour file exists.
  bool ColorFileExists(std::int64_t HanshokuNo) const;
  // KeitoBackColor/KeitoFontColor := fields 3 and 4 of the first line of the stallion's colour
  // file (white / black for a field that is not a decimal integer). Throws std::runtime_error
  // when the file cannot be read, is empty, or its first line has fewer than four fields.
  void LoadColorFile(std::int64_t HanshokuNo);

  // The colours of the sire into KeitoBackColor/KeitoFontColor: the sire's colour file when it
  // exists, else the configured colours of KeitoID when a line is set, else white background
  // and black text. Throws as LoadColorFile.
  void SetKeitoColor(std::int64_t HanshokuNoF);
  // The same for the dam-sire, with its colour file and MFKeitoID. The results are again in
  // KeitoBackColor/KeitoFontColor.
  void SetMFKeitoColor(std::int64_t HanshokuNoMF);

  // The first cache entry of the stallion, or nullptr.
  const _BTInfo* FindBT(std::int64_t HanshokuNo) const;

  // The colour steps of one horse (its sire's and dam-sire's files, asked one right after the
  // other, with nothing of the program running in between). Most installations have no colour
  // folder at all: while one of these lives, a folder found missing answers both questions
  // with one look. Once the folder has been seen, every question looks at its file, as without
  // the scope.
  class OneHorseColors {
   public:
    explicit OneHorseColors(TKeitoInfo& keito);
    ~OneHorseColors();
    OneHorseColors(const OneHorseColors&) = delete;
    OneHorseColors& operator=(const OneHorseColors&) = delete;

   private:
    TKeitoInfo& keito_;
  };

  // ---- State ------------------------------------------------------------------------------
  std::vector<_BTInfo> BTCache;
  std::string KeitoID;      // line of the sire
  std::string KeitoName;
  std::string MFKeitoID;    // line of the dam-sire
  std::string MFKeitoName;
  std::int32_t KeitoBackColor = kDefaultBackColor;  // working colours of the last colour step
  std::int32_t KeitoFontColor = kDefaultFontColor;

  // Most generations the walk up HN goes before it gives up (no line found). Far more than
  // any recorded male line has; it only bounds the work on a damaged table.
  static constexpr int kMaxGenerations = 64;

  // ---- Father links kept between walks ------------------------------------------------------
  // Every generation of the walk is one HN query, and the horses of one import share their
  // sires: a store that adds horses lets the walk keep the father links it has read. Between
  // BeginFatherLinks and EndFatherLinks, which the store calls while its transaction on the
  // horse database is open (no other connection can then write HN), a link read once comes
  // from memory; the walk takes the same steps and gives the same line as with the queries,
  // whatever BTCache holds. Links read in an earlier transaction are used again only when HN
  // cannot have changed since: no HN or BT record has been reflected in this program since
  // (HorseLinesChanged), the horse database has not been opened again, and no other connection
  // has committed to it. Outside the two calls every step queries HN.
  void BeginFatherLinks();
  void EndFatherLinks();
  // Forgets the kept links of every TKeitoInfo: to be called by whatever writes HN or BT rows
  // (the central store does, for each HN or BT record and when it ends their transactions).
  static void HorseLinesChanged();

 private:
  void SetColors(std::int64_t HanshokuNo, const std::string& keitoId);
  // The father of `number` in HN (0 for a NULL or unreadable one); false when HN has no row of
  // it. Throws for a database failure.
  bool FatherInHN(std::int64_t number, std::int64_t& father);

  // Of OneHorseColors: the folder was missing when the horse's colours began; and whether it
  // has ever been seen, after which it is not looked at on its own any more.
  bool colorFolderMissing_ = false;
  bool colorFolderSeen_ = false;

  struct FatherLink {
    bool found = false;
    std::int64_t father = 0;
  };
  std::unordered_map<std::int64_t, FatherLink> fathers_;
  bool fathersInUse_ = false;
  // What the kept links were read under: HorseLinesChanged's count, the connection's opening
  // and its data version.
  std::uint64_t fathersChangeCount_ = 0;
  std::uint64_t fathersOpenSerial_ = 0;
  std::int64_t fathersDataVersion_ = 0;
};
