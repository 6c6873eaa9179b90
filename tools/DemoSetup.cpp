#include "tools/DemoSetup.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassConfigShukei.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "import/ClassTablesJV.h"
#include "import/ClassTablesNV.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/DataLink.h"
#include "platform/DatabaseStatement.h"
#include "platform/DatabaseValue.h"
#include "platform/PlatformIni.h"
#include "platform/ProgramFolder.h"
#include "statistics/ClassShukeiAll.h"
#include "statistics/ClassShukeiBanei.h"
#include "statistics/ClassShukeiFile.h"
#include "statistics/UnitShukeiDisplay.h"

namespace demo_setup {

namespace {

namespace fs = std::filesystem;

// The data kinds the import windows fetch in their difference mode, breeding data first: the
// central store gives the horses their sire lines from them while the horses come in.
const char* const kCentralDataKinds[] = {"BLDN", "DIFN", "RACE", "MING"};
const char* const kLocalDataKinds[] = {"DIFN", "RACE"};
// Before any file of a generated set.
constexpr const char* kFromStart = "19900101000000";
constexpr const char* kSid = "SA103962/SD570418/FENLOW/DEMO";

// The outside indices the race card's six columns show: every kind the generator writes a day
// file of, so that each column has values and ranks.
const char* const kGaibuSlots[] = {"BAOTOK", "BAOYTS", "MVN", "ZRN", "PLX", "QXI"};
// Catalogue lines the shipped list lacks for the local and Ban'ei files of those kinds.
const std::pair<const char*, const char*> kExtraItems[] = {
    {"MORVENA2指数「BAN」", "MVNBAN"}, {"ゾラン指数「NAR」", "ZRNNAR"}, {"ゾラン指数「BAN」", "ZRNBAN"},
    {"ＰＬＸ指数「NAR」", "PLXNAR"},    {"ＰＬＸ指数「BAN」", "PLXBAN"}, {"ＱＸＩ指数「BAN」", "QXIBAN"}};

// Reads every stored file of one data kind newer than `fromTime` through the link, as the
// import window's read loop does (a file at a time in its own transaction), and answers the
// newest file's time stamp; `fromTime` again when there was nothing new.
std::string ImportKind(platform::DataLink& link, TTablesCommon& store, const std::string& dataKind,
                       const std::string& fromTime) {
  if (const int r = link.Init(kSid); r != 0) throw std::runtime_error("link init " + std::to_string(r));
  int readCount = 0, downloadCount = 0;
  std::string last;
  const int opened = link.Open(dataKind, fromTime, 1, readCount, downloadCount, last);
  if (opened == platform::kLinkNoData) {
    link.Close();
    return fromTime;
  }
  if (opened != 0) throw std::runtime_error(dataKind + ": open " + std::to_string(opened));
  while (downloadCount > 0) {
    const int done = link.Status();
    if (done < 0) throw std::runtime_error(dataKind + ": download " + std::to_string(done));
    if (done >= downloadCount) break;
  }
  // The difference data carry the races again; the race data are where they count.
  const bool skipRaces = dataKind == "DIFN";
  std::string record, fileName, openKind;
  const auto endKind = [&](bool commit) {
    if (openKind.empty()) return;
    const std::string kind = std::move(openKind);
    openKind.clear();
    if (store.CloseTables(kind, commit) != 0 && commit) throw std::runtime_error(dataKind + ": commit of " + kind);
  };
  try {
    for (;;) {
      const int r = link.Read(record, fileName);
      if (r > 0) {
        const std::string kind = record.substr(0, 2);
        if (openKind.empty()) {
          if ((skipRaces && (kind == "RA" || kind == "SE")) || store.OpenTables(kind) == kTablesNotHandled) {
            link.Skip();
            continue;
          }
          openKind = kind;
        }
        const int reflected = store.ReflectRecordOf(record);
        if (reflected == kTablesNotHandled) {
          endKind(true);
          link.Skip();
        } else if (reflected != 0 && reflected != kTablesStoredNewer) {
          throw std::runtime_error(dataKind + ": " + fileName + " " + std::to_string(reflected));
        }
      } else if (r == platform::kLinkNoData) {
        endKind(true);
      } else if (r == 0) {
        break;
      } else if (r != platform::kLinkDownloading) {
        throw std::runtime_error(dataKind + ": read " + std::to_string(r) + " " + fileName);
      }
    }
  } catch (...) {
    endKind(false);
    link.Close();
    throw;
  }
  link.Close();
  if (store.SyncToDisk() != 0) throw std::runtime_error(dataKind + ": the imported data could not be flushed");
  return last.empty() ? fromTime : last;
}

void ImportLinks(const fs::path& home) {
  platform::PlatformIni ini(home);
  std::string why;
  if (!ini.Load(&why)) throw std::runtime_error("platform.ini: " + why);
  if (platform::DataLink::IsInstalled(ini.JVLinkRoot())) {
    platform::DataLink link(platform::DataLinkFlavour::Central, ini.JVLinkRoot());
    TJVTables store;
    for (const char* dataKind : kCentralDataKinds) {
      if (std::string(dataKind) == "DIFN") store.SetKeitoInfo();
      Config->SetJVFromTime(dataKind, ImportKind(link, store, dataKind, kFromStart));
    }
  }
  if (platform::DataLink::IsInstalled(ini.NVLinkRoot())) {
    platform::DataLink link(platform::DataLinkFlavour::Local, ini.NVLinkRoot());
    TNVTables store;
    for (const char* dataKind : kLocalDataKinds) Config->SetNVFromTime(dataKind, ImportKind(link, store, dataKind, kFromStart));
  }
}

// The first and last day of the finished races; false when there is none.
bool FinishedPeriod(platform::Date& from, platform::Date& to) {
  const auto day = [](const char* order, platform::Date& date) {
    platform::DbStatement s = dmdKV->conRace.Prepare(
        std::string("SELECT 開催年月日 FROM レース詳細 WHERE データ区分 = '7' ORDER BY 開催年月日 ") + order + " LIMIT 1");
    if (!s.Step()) return false;
    date = s.GetDate(0).value_or(platform::Date{});
    return date.ok();
  };
  return day("ASC", from) && day("DESC", to);
}

ShukeiDateTexts PeriodTexts(platform::Date from, platform::Date to) {
  const auto two = [](unsigned v) {
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "%02u", v);
    return std::string(buffer);
  };
  return {std::to_string(static_cast<int>(from.year())), two(static_cast<unsigned>(from.month())),
          two(static_cast<unsigned>(from.day())),        std::to_string(static_cast<int>(to.year())),
          two(static_cast<unsigned>(to.month())),         two(static_cast<unsigned>(to.day()))};
}

void StorePeriod(const ShukeiSetKeys& keys, const ShukeiDateTexts& texts) {
  for (std::size_t i = 0; i < 6; ++i) *keys.dates[i] = texts[i];
  if (keys.babaBetsu != nullptr) *keys.babaBetsu = false;
}

// Every aggregation set over the whole period, saved as the aggregation window saves it, and the
// period of each set kept where the window shows it.
int Aggregate(platform::Date from, platform::Date to) {
  TShukeiSilentProgress progress;
  TConfigShukei periods(Config->ProgramDir);
  periods.LoadSettings(*Config);
  const ShukeiDateTexts texts = PeriodTexts(from, to);
  int files = 0;
  fs::create_directories(ShukeiKettoFile(*Config, "JRA", "F", 0).parent_path());
  for (const bool central : {true, false}) {
    const char* area = central ? "JRA" : "NAR";
    for (int method = 0; method <= 2; ++method) {
      TShukeiCondition c;
      c.Central = central;
      c.Method = method;
      c.Keito = true;
      c.From = from;
      c.To = to;
      TShukeiAll shukei;
      if (shukei.Run(c, progress) != TShukeiAll::kDone) throw std::runtime_error(std::string("aggregation ") + area);
      SaveShukeiKetto(ShukeiKettoFile(*Config, area, "F", method), shukei.KettoF());
      SaveShukeiKetto(ShukeiKettoFile(*Config, area, "MF", method), shukei.KettoMF());
      files += 2;
      if (SaveShukeiKeito(ShukeiKeitoFile(*Config, central, method), shukei.KeitoF())) ++files;
      StorePeriod(ShukeiSetSettings(periods, central, method), texts);
    }
  }
  TShukeiBanei banei;
  if (banei.Run(false, from, to, progress) != 0) throw std::runtime_error("aggregation BAN");
  SaveShukeiKetto(ShukeiKettoFile(*Config, "BAN", "F", 0), banei.KettoF(), ShukeiSumForm::Integer);
  SaveShukeiKetto(ShukeiKettoFile(*Config, "BAN", "MF", 0), banei.KettoMF(), ShukeiSumForm::Integer);
  files += 2;
  StorePeriod(ShukeiBaneiSettings(periods), texts);
  periods.ShukeiKeito = true;
  if (!periods.SaveSettings()) throw std::runtime_error("fenloWShukei.ini cannot be written");
  return files;
}

// The catalogue's missing lines of the indices the columns show, added at its end.
void CompleteCatalogue(const fs::path& home) {
  const fs::path file = home / "Data" / "item.dat";
  std::string bytes;
  if (!platform::ReadWholeFile(file, bytes)) return;
  std::string added;
  for (const auto& [name, code] : kExtraItems) {
    if (bytes.find("," + std::string(code) + ",") != std::string::npos) continue;
    if (!fs::is_directory(home / "Data" / code)) continue;
    added += platform::Utf8ToSjis(name) + "," + code + ",0,0,0\r\n";
  }
  if (added.empty()) return;
  if (!bytes.empty() && bytes.back() != '\n') bytes += "\r\n";
  std::string error;
  if (!platform::WriteFileAtomically(file, bytes + added, &error)) throw std::runtime_error("item.dat: " + error);
}

void CountRuns(Summary& summary, platform::Date to) {
  platform::DbStatement races = dmdKV->conRace.Prepare(
      "SELECT COUNT(*), COALESCE(SUM(出走頭数), 0) FROM レース詳細 WHERE データ区分 = '7'");
  if (races.Step()) {
    summary.races = races.GetInt32(0);
    summary.runners = races.GetInt32(1);
  }
  // The runners of the last seven days of racing, and how many of them had run before.
  const platform::Date weekStart{std::chrono::sys_days(to) - std::chrono::days{6}};
  platform::DbStatement week = dmdKV->conRace.Prepare(
      "SELECT COUNT(*), COALESCE(SUM(EXISTS (SELECT 1 FROM 馬毎レース情報 AS P WHERE P.血統登録番号 = S.血統登録番号 "
      "AND P.開催年月日 < S.開催年月日)), 0) FROM 馬毎レース情報 AS S WHERE S.開催年月日 >= :from AND S.開催年月日 <= :to");
  week.Bind(":from", platform::DbValue(weekStart)).Bind(":to", platform::DbValue(to));
  if (week.Step()) {
    summary.runnersLastWeek = week.GetInt32(0);
    summary.runnersRanBefore = week.GetInt32(1);
  }
}

}  // namespace

bool SetUpDemoHome(const fs::path& home, Summary& summary, std::string& error) {
  const fs::path dir = fs::absolute(home).lexically_normal();
  platform::SetProgramFolder(dir);
  fs::create_directories(dir / "Log");
  fs::create_directories(dir / "Data");
  // The accounts of the settings are the user's, kept outside the folder: the set-up reads
  // none of them.
  const fs::path noAccounts = dir / "Temp" / "demo-setup";
  fs::create_directories(noAccounts);
  auto config = std::make_unique<TConfig>(dir, noAccounts);
  auto log = std::make_unique<TErrorLog>(dir);
  auto dm = std::make_unique<TdmdKV>();
  Config = config.get();
  ErrorLog = log.get();
  ErrorLog->SetShowDialog(0);
  dmdKV = dm.get();
  bool ok = true;
  try {
    if (!Config->LoadSettings()) throw std::runtime_error("fenloW.ini cannot be read");
    if (!ConnectDatabases()) throw std::runtime_error("the databases cannot be opened (see Log)");
    ImportLinks(dir);
    platform::Date from{}, to{};
    if (!FinishedPeriod(from, to)) throw std::runtime_error("the links hold no finished race");
    summary.aggregationFiles = Aggregate(from, to);
    CountRuns(summary, to);
    CompleteCatalogue(dir);
    for (int slot = 1; slot <= 6; ++slot) {
      std::string* kinds[] = {&Config->GaibuSisu1SisuKubun, &Config->GaibuSisu2SisuKubun, &Config->GaibuSisu3SisuKubun,
                              &Config->GaibuSisu4SisuKubun, &Config->GaibuSisu5SisuKubun, &Config->GaibuSisu6SisuKubun};
      *kinds[slot - 1] = kGaibuSlots[slot - 1];
    }
    // The first start's questions are answered as the demo needs them (the data are in, and
    // local racing is fetched at every start too).
    Config->FirstTimeFlag = false;
    Config->AutoGetDataNARRACE = true;
    Config->AutoGetDataNARDIFF = true;
    if (!Config->SaveSettings()) throw std::runtime_error("fenloW.ini cannot be written");
  } catch (const std::exception& e) {
    error = e.what();
    ok = false;
  }
  dm.reset();
  dmdKV = nullptr;
  ErrorLog = nullptr;
  Config = nullptr;
  std::error_code ec;
  fs::remove_all(noAccounts, ec);
  return ok;
}

}  // namespace demo_setup
