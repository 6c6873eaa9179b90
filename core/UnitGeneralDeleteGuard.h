#pragma once
// The fences of the folder-deleting helpers, apart so that they can be checked without
// deleting anything.

#include <filesystem>

// True when DeleteFolder(folder, within) may remove `folder`: it lies strictly inside `within`
// (symbolic links in the folders above it resolved), and it is neither the root, the home
// folder nor a folder holding the home folder.
bool MayDeleteFolder(const std::filesystem::path& folder, const std::filesystem::path& within);

// True when DeleteFolderContents(folder) may empty `folder`: it is neither the root, the home
// folder nor a folder holding the home folder.
bool MayEmptyFolder(const std::filesystem::path& folder);
