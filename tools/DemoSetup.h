#pragma once
// The demo installation made ready once after its data links are generated, so that its first
// start shows a filled race card at once: the links' stored data imported into the program
// folder's databases by the program's own record stores (as the import windows read them), the
// from-times moved past what was imported, the aggregation files of every set made by the
// program's own aggregation over those races (as 自動集計保存 and the Ban'ei window save them),
// and the settings that show the index day files the generator wrote into Data.

#include <filesystem>
#include <string>

namespace demo_setup {

struct Summary {
  int races = 0;             // finished races in the databases
  int runners = 0;           // their runners
  int runnersLastWeek = 0;   // runners of the last seven days of finished racing
  int runnersRanBefore = 0;  // of them, those with an earlier run in the set
  int aggregationFiles = 0;
};

// Sets up the program folder `home`, whose platform.ini names the link roots. Uses and then
// clears the globals Config, ErrorLog and dmdKV. False with `error` set on a failure.
bool SetUpDemoHome(const std::filesystem::path& home, Summary& summary, std::string& error);

}  // namespace demo_setup
