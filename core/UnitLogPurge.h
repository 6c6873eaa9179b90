#pragma once
// The purge of old log and live-data files that the main window runs at shutdown.

#include <filesystem>

#include "platform/Clock.h"

// Deletes, by the date in their names, what is older than its retention in days (a file exactly
// as old as the retention stays):
// - Log/Log<yyyymmdd>*.txt (retention logDays);
// - IpatLog/Ipat<yyyymmdd>*.txt, the betting library's own logs (logDays);
// - Sokuho/<yyyymmdd>/, the live-data day folders (sokuhoDays): their files are deleted and the
//   folder removed; a folder that still holds sub-folders stays.
// A name whose date characters are not a valid date is left alone; nothing outside these three
// folders is touched, no link is followed, and deletion errors are ignored.
void PurgeOldLogs(const std::filesystem::path& programDir, platform::Date today, int logDays, int sokuhoDays);
