#pragma once
// The program folder: where the program keeps db/, Data/, Log/, the ini files and the rest of
// what lived beside the program file. Chosen once at start from the command line and the
// environment.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A --home option without a folder, or a program folder that cannot be created or used. The
// message is for the user.
class ProgramFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The option --home DIR (or --home=DIR; the last one counts), else $FENLOW_HOME, else
// $XDG_DATA_HOME/fenlow, else ~/.local/share/fenlow. The folder is made absolute, created when
// missing and checked with CheckUsable. Throws ProgramFolderError with a message for the user.
std::filesystem::path ResolveProgramFolder(int argc, char** argv);

// Throws ProgramFolderError (a message naming the folder) when the folder cannot be listed or a
// file cannot be made and removed in it.
void CheckUsable(const std::filesystem::path& folder);

// The parameters after the program name, without the --home option and its folder.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Older settings files hold Windows paths: "\" becomes "/".
std::string NormalizeSettingsPath(std::string path);

// The choice made at start, for the objects that build their paths on it (the settings).
void SetProgramFolder(std::filesystem::path folder);
// Empty until SetProgramFolder was called.
const std::filesystem::path& ProgramFolder();

}  // namespace platform
