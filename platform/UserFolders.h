#pragma once
// The per-user folders of the XDG base-directory rules, with the program's own sub-folder.

#include <filesystem>

namespace platform {

// $HOME, or the home folder of the user's password entry when HOME is unset.
std::filesystem::path HomeFolder();

// $XDG_CONFIG_HOME/fenlow, else ~/.config/fenlow: the user's key store and key file.
std::filesystem::path UserConfigFolder();

// $XDG_DATA_HOME/fenlow, else ~/.local/share/fenlow: the default program folder.
std::filesystem::path UserDataFolder();

// Creates `folder` (parents included) when missing; the folder itself, when created here, gets
// mode 0700. Returns false and the reason in *error on failure.
bool CreatePrivateFolder(const std::filesystem::path& folder, std::string* error);

}  // namespace platform
