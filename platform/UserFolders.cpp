/*
 * Finds the user's folders from the environment and creates a folder closed to other users.
 */
#include "platform/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace platform {
namespace {

// The XDG rules ignore a variable that is empty or holds a relative path.
std::filesystem::path XdgFolder(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return std::filesystem::path(value);
  return HomeFolder() / fallbackUnderHome;
}

}  // namespace

std::filesystem::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::filesystem::path(home);
  // Reached when HOME is unset or empty; "/" is the last resort.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return std::filesystem::path(pw->pw_dir);
  return std::filesystem::path("/");
}

std::filesystem::path UserConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config") / "fenlow"; }

std::filesystem::path UserDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share") / "fenlow"; }

bool CreatePrivateFolder(const std::filesystem::path& folder, std::string* error) {
  std::error_code ec;
  // An existing folder is accepted with the mode it has.
  if (std::filesystem::is_directory(folder, ec)) return true;
  if (folder.has_parent_path()) {
    std::filesystem::create_directories(folder.parent_path(), ec);
    if (ec) {
      if (error) *error = "cannot create the folder " + folder.parent_path().string() + ": " + ec.message();
      return false;
    }
  }
  // The parents get default permissions, but this call sets 0700 as the folder comes into being,
  // with no moment of wider access. EEXIST passes because another process may have created the
  // folder since the first check; the test below then refuses anything that is not a folder.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = "cannot create the folder " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  if (!std::filesystem::is_directory(folder, ec)) {
    if (error) *error = folder.string() + " is not a folder";
    return false;
  }
  return true;
}

}  // namespace platform
