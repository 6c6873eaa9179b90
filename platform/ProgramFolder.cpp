#include "platform/ProgramFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/UserFolders.h"

namespace platform {
namespace {

constexpr std::string_view kOption = "--home";

std::filesystem::path& CurrentFolder() {
  static std::filesystem::path folder;
  return folder;
}

// The folder of the last --home option; nothing without one.
std::optional<std::string> HomeOption(int argc, char** argv) {
  std::optional<std::string> folder;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == kOption) {
      if (i + 1 >= argc) throw ProgramFolderError("オプション --home にはフォルダを指定してください。");
      folder = argv[++i];
    } else if (arg.substr(0, kOption.size() + 1) == "--home=") {
      folder = std::string(arg.substr(kOption.size() + 1));
    } else {
      continue;
    }
    if (folder->empty()) throw ProgramFolderError("オプション --home にはフォルダを指定してください。");
  }
  return folder;
}

std::string Unusable(const std::filesystem::path& folder, const std::string& why) {
  return "プログラムフォルダ " + folder.string() + " を使用できません（" + why +
         "）。\r\n読み書きできるフォルダを --home または FENLOW_HOME で指定してください。";
}

}  // namespace

void CheckUsable(const std::filesystem::path& folder) {
  // Every file of the program lives here: a folder that cannot be listed, or where a file can
  // neither be made nor removed, is no use at all.
  std::error_code ec;
  std::filesystem::directory_iterator list(folder, ec);
  if (ec) throw ProgramFolderError(Unusable(folder, ec.message()));
  std::string probe = (folder / ".fenlow-probe-XXXXXX").string();
  const int fd = mkstemp(probe.data());
  if (fd < 0) throw ProgramFolderError(Unusable(folder, std::strerror(errno)));
  close(fd);
  if (unlink(probe.c_str()) != 0) throw ProgramFolderError(Unusable(folder, std::strerror(errno)));
}

std::filesystem::path ResolveProgramFolder(int argc, char** argv) {
  std::filesystem::path folder;
  if (auto option = HomeOption(argc, argv)) {
    folder = *option;
  } else if (const char* env = std::getenv("FENLOW_HOME"); env && env[0] != '\0') {
    folder = env;
  } else {
    folder = UserDataFolder();
  }
  std::error_code ec;
  folder = std::filesystem::absolute(folder, ec).lexically_normal();
  if (ec) throw ProgramFolderError("the program folder " + folder.string() + " cannot be used: " + ec.message());
  // A trailing separator would double up when file names are appended.
  if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path()) folder = folder.parent_path();
  std::filesystem::create_directories(folder, ec);
  std::error_code statEc;
  if (ec || !std::filesystem::is_directory(folder, statEc)) {
    throw ProgramFolderError(Unusable(folder, ec ? ec.message() : "フォルダではありません"));
  }
  CheckUsable(folder);
  return folder;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == kOption) {
      ++i;
      continue;
    }
    if (arg.substr(0, kOption.size() + 1) == "--home=") continue;
    args.emplace_back(arg);
  }
  return args;
}

std::string NormalizeSettingsPath(std::string path) {
  // The text is UTF-8 here, so every 0x5C byte is a real backslash (in Shift-JIS it could be the
  // second byte of a character).
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

void SetProgramFolder(std::filesystem::path folder) { CurrentFolder() = std::move(folder); }

const std::filesystem::path& ProgramFolder() { return CurrentFolder(); }

}  // namespace platform
