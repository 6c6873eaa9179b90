#include "core/ClassConfig.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <utility>

#include "core/SettingsFile.h"
#include "platform/DataProtection.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"
#include "platform/UserKeyStore.h"

TConfig* Config = nullptr;

namespace {

using namespace std::chrono;

constexpr const char* kIniFileName = "fenloW.ini";
// Value names of the partner-service account in the user's key store.
constexpr const char* kMiradelIDValue = "MiradelID";
constexpr const char* kMiradelPassValue = "MiradelPass";

struct Parts {
  int year;
  unsigned month, day;
  long hour, minute, second;
};

Parts Split(platform::DateTime t) {
  const platform::Date d = platform::DateOf(t);
  const auto s = duration_cast<seconds>(platform::TimeOfDay(t)).count();
  return {static_cast<int>(d.year()), static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()),
          static_cast<long>(s / 3600), static_cast<long>(s / 60 % 60), static_cast<long>(s % 60)};
}

// "yyyymmddhhnnss", the time stamps of the data links.
std::string Stamp(platform::DateTime t) {
  const Parts p = Split(t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u%02ld%02ld%02ld", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  return buf;
}

std::string YearMonth(platform::DateTime t) {
  const Parts p = Split(t);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02u", p.year, p.month);
  return buf;
}

// A calendar month earlier at the same time of day; a day the earlier month lacks becomes its
// last day (31 March -> 28 or 29 February).
platform::DateTime OneMonthBefore(platform::DateTime t) {
  const platform::Date d = platform::DateOf(t);
  const year_month ym = year_month{d.year(), d.month()} - months{1};
  const day last = year_month_day_last{ym.year(), month_day_last{ym.month()}}.day();
  const platform::Date earlier{ym.year(), ym.month(), std::min(d.day(), last)};
  return platform::StartOf(earlier) + platform::TimeOfDay(t);
}

}  // namespace

TConfig::TConfig(std::filesystem::path programDir, std::filesystem::path userFolder)
    : userFolder_(std::move(userFolder)) {
  ProgramDir = settings_file::ProgramDirText(programDir);
  DatabaseDir = ProgramDir + "/db/";
  IpatDllSettingFile = ProgramDir + "/ovbetsetting.ini";
  BackUpDir = ProgramDir + "/backup";
  const platform::DateTime now = platform::Clock::Now();
  LatestDate = Stamp(OneMonthBefore(now));
  UmaConnCheckMonth = YearMonth(OneMonthBefore(now));
  SetTimeDefaults();
  ClearCurrentCodes();
}

// The defaults that follow the clock at every load: the data links' from-times a week back,
// and yesterday for the balance days.
void TConfig::SetTimeDefaults() {
  const platform::DateTime now = platform::Clock::Now();
  const std::string weekAgo = Stamp(now - days{7});
  for (std::string* field : {&TOKU, &RACE, &DIFN, &BLDN, &MING, &RACENV, &DIFNNV, &YSCHNV}) *field = weekAgo;
  const platform::Date yesterday{sys_days{platform::DateOf(now)} - days{1}};
  IpatLatestKanriDate = yesterday;
  NARLatestKanriDate = yesterday;
}

std::filesystem::path TConfig::IniFilePath() const { return std::filesystem::path(ProgramDir) / kIniFileName; }

bool TConfig::LoadSettings() {
  ClearSelectedIpatCode();
  SetTimeDefaults();
  if (!settings_file::Load(IniFilePath(), *this, SettingKeys(), loadState_)) return false;
  try {
    // Damaged values read as empty and a damaged user key opens nothing; both are told once
    // the log exists, never as the read error box.
    ReadMemberAccount();
    ReadIpatCodeSets();
  } catch (const std::exception&) {
    // The store's messages name values, never their contents; still, nothing of it is shown.
    platform::ShowError(settings_file::kReadErrorText);
    return false;
  }
  return true;
}

bool TConfig::SaveSettings() {
  platform::WaitCursor hourglass;
  return settings_file::Save(IniFilePath(), *this, SettingKeys(), loadState_);
}

// ---- From-times of the data links ---------------------------------------------------------------

namespace {

// The field of a data kind, or nullptr; C is TConfig or const TConfig.
template <class C>
auto JVField(C& c, std::string_view dataSpec) -> decltype(&c.TOKU) {
  if (dataSpec == "TOKU") return &c.TOKU;
  if (dataSpec == "RACE") return &c.RACE;
  if (dataSpec == "DIFN") return &c.DIFN;
  if (dataSpec == "BLDN") return &c.BLDN;
  if (dataSpec == "MING") return &c.MING;
  return nullptr;
}

template <class C>
auto NVField(C& c, std::string_view dataSpec) -> decltype(&c.RACENV) {
  if (dataSpec == "RACE") return &c.RACENV;
  if (dataSpec == "DIFN") return &c.DIFNNV;
  if (dataSpec == "YSCH") return &c.YSCHNV;
  return nullptr;
}

}  // namespace

void TConfig::GetJVFromTime(std::string_view dataSpec, std::string& fromTime) const {
  if (const std::string* f = JVField(*this, dataSpec)) fromTime = *f;
}

void TConfig::SetJVFromTime(std::string_view dataSpec, const std::string& fromTime) {
  if (std::string* f = JVField(*this, dataSpec)) *f = fromTime;
}

void TConfig::GetNVFromTime(std::string_view dataSpec, std::string& fromTime) const {
  if (const std::string* f = NVField(*this, dataSpec)) fromTime = *f;
}

void TConfig::SetNVFromTime(std::string_view dataSpec, const std::string& fromTime) {
  if (std::string* f = NVField(*this, dataSpec)) *f = fromTime;
}

// ---- Partner-service account ----------------------------------------------------------------------

void TConfig::ReadMemberAccount() {
  platform::UserKeyStore store(userFolder_);
  if (!store.OpenKey(false)) return;
  MiradelID = store.ReadString(kMiradelIDValue);
  const std::string stored = store.ReadString(kMiradelPassValue);
  platform::DataProtection protection(userFolder_);
  // A protected value that does not open for this user is as good as none.
  MiradelPass = protection.ReadProtectedOrPlain(stored).value_or(std::string());
  NoteKeyStoreFaults(store.DamagedValues(), protection.KeyDamaged());
}

void TConfig::WriteMemberAccount() const {
  platform::DataProtection protection(userFolder_);
  const std::string storedPassword = protection.Protect(MiradelPass);
  platform::UserKeyStore store(userFolder_);
  store.OpenKey(true);
  store.WriteString(kMiradelIDValue, MiradelID);
  store.WriteString(kMiradelPassValue, storedPassword);
  store.CloseKey();
}
