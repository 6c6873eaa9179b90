#pragma once
// Folder texts of the folder pickers: one trailing separator taken off, a sub-folder joined.

#include <QString>

namespace platform {

// Whether the path ends with a separator ("/" or "\").
bool EndsWithSeparator(const QString& path);
// The path without one trailing separator ("/" or "\"); the root folder alone stays as it is.
QString WithoutTrailingSeparator(const QString& path);
// Folder + "/" + sub-folder (both trimmed, one trailing separator of the folder removed); the
// folder alone when the sub-folder is empty (the root folder stays the root folder).
QString JoinFolderPath(const QString& folder, const QString& subFolder);

}  // namespace platform
