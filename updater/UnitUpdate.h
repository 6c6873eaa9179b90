#pragma once
// What the updater does to files, without its window: which items an update package holds,
// where the installation is, and the copy of one item's files into it.
//
// An installation is one folder holding the program `fenlow` and its program folder (db/,
// Data/ ...). The items of a package and their files:
//   program            fenlow
//   betting library    (none: the practice betting service is part of the program)
//   sire lists         Data/JRAFList.csv, Data/JRAMFList.csv
//   master database    db/master.mdb
//   aggregation files  Data/ShukeiKettoJRAF0..2.csv, Data/ShukeiKettoJRAMF0..2.csv

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

enum class UpdateItem { Pg, Dll, FMFList, MasterDB, ShukeiFile };

// The files of an item, relative to the package and installation folders.
const std::vector<std::string>& ItemFiles(UpdateItem item);
// The file of the main program in an installation.
inline constexpr const char* kProgramFile = "fenlow";

// The item's files that the package folder holds.
std::vector<std::string> PresentFiles(const std::filesystem::path& package, UpdateItem item);

// The installation record the install step writes, the stand-in for an uninstall entry: in the
// user's config folder, one section per product code with DisplayName and InstallLocation.
std::filesystem::path InstallRecordFile();
// The product code the build gives the installation record's section.
std::string ProductCode();
// InstallLocation of the product code's section when its DisplayName is the product name, with
// one trailing separator removed; empty when there is none or the record cannot be read.
std::string GetInstallDir(const std::filesystem::path& recordFile, std::string_view productCode,
                          std::string_view productName);

// Replaces `target` by a copy of `source`: the copy goes to a temporary file beside the target
// and is renamed over it, so a kill leaves the old file or the new one, never half of one; the
// file replaced stays as "<target>.bak". Missing folders of the target are made. False with
// the reason in *error when the copy failed (the target is then the old file).
bool ReplaceWithBackup(const std::filesystem::path& source, const std::filesystem::path& target,
                       std::string* error);

}  // namespace updater
