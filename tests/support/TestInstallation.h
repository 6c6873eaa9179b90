#pragma once
// A program folder ready for the data module and the record stores: the Log folder, the
// settings, a log that shows no boxes, the data module, and the four databases created (a
// database the folder has already is kept) and connected. Sets the globals Config, ErrorLog and
// dmdKV; the caller clears them again.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/DatabaseSchema.h"
#include "core/UnitDBUtility.h"

inline void MakeTestInstallation(const std::filesystem::path& dir, std::unique_ptr<TConfig>& config,
                                 std::unique_ptr<TErrorLog>& log, std::unique_ptr<TdmdKV>& dm) {
  std::filesystem::create_directories(dir / "Log");
  config = std::make_unique<TConfig>(dir, dir / "user");
  Config = config.get();
  log = std::make_unique<TErrorLog>(dir);
  log->SetShowDialog(0);
  ErrorLog = log.get();
  dm = std::make_unique<TdmdKV>();
  dmdKV = dm.get();
  const auto db = [&](const std::string& name) { return std::filesystem::path(config->DatabaseDir + name); };
  const std::pair<DatabaseKind, std::string> files[] = {{DatabaseKind::Horse, config->HorseDbFile},
                                                        {DatabaseKind::Race, config->RaceDbFile},
                                                        {DatabaseKind::Master, config->MasterDbFile},
                                                        {DatabaseKind::Code, config->CodeDbFile}};
  for (const auto& [kind, name] : files)
    if (!std::filesystem::exists(db(name))) CreateDatabaseFile(db(name), kind);
  dm->conHorse.Open(db(config->HorseDbFile));
  dm->conRace.Open(db(config->RaceDbFile));
  dm->conSokuhoRace.Open(db(config->RaceDbFile));
  dm->conMaster.Open(db(config->MasterDbFile));
  dm->conCode.Open(db(config->CodeDbFile));
}
