// File and folder helpers. The delete helpers are deliberately fenced: they never leave the
// folder they were given, never follow a symbolic link and never touch the root or the home
// folder, because one wrong settings value must not be able to wipe a user's files.

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "core/UnitGeneral.h"
#include "core/UnitGeneralDeleteGuard.h"

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The path text without its trailing separators (a lone root stays).
fs::path WithoutTrailingSeparators(const fs::path& path) {
  std::string text = path.native();
  while (text.size() > 1 && IsSeparator(text.back())) text.pop_back();
  return fs::path(text);
}

// Absolute path whose folders are resolved but whose last component is kept as written, so
// that a symbolic link at the end is seen as the link, not as its target.
std::optional<fs::path> Resolve(const fs::path& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(WithoutTrailingSeparators(path), ec);
  if (ec) return {};
  fs::path resolved = fs::weakly_canonical(absolute, ec);
  if (ec) return {};
  return WithoutTrailingSeparators(resolved);
}

// Absolute path whose folders are resolved but whose last component is kept as written, so
// that a symbolic link at the end is seen as the link, not as its target.
std::optional<fs::path> ResolveKeepingLink(const fs::path& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(WithoutTrailingSeparators(path), ec);
  if (ec) return {};
  const fs::path name = absolute.filename();
  if (name.empty() || name == "." || name == "..") return Resolve(absolute);
  const auto parent = Resolve(absolute.parent_path());
  if (!parent) return {};
  return *parent / name;
}

// True when `inner` is `outer` or lies below it (both resolved, compared by components).
bool IsSameOrInside(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty() && std::next(o) == outer.end()) break;  // trailing separator of outer
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

std::optional<fs::path> HomeFolder() {
  const char* home = std::getenv("HOME");
  std::string text = home ? home : "";
  if (text.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) text = pw->pw_dir;
  }
  if (text.empty()) return {};
  return Resolve(text);
}

// The root, the home folder and every folder holding the home folder are never emptied or
// removed.
bool IsProtectedFolder(const fs::path& resolved) {
  if (resolved == resolved.root_path()) return true;
  const auto home = HomeFolder();
  return home && IsSameOrInside(*home, resolved);
}

}  // namespace

bool MayDeleteFolder(const fs::path& folder, const fs::path& within) {
  if (folder.empty() || within.empty()) return false;
  const auto target = ResolveKeepingLink(folder);
  const auto base = Resolve(within);
  if (!target || !base) return false;
  if (*target == *base || !IsSameOrInside(*target, *base)) return false;
  return !IsProtectedFolder(*target);
}

bool MayEmptyFolder(const fs::path& folder) {
  if (folder.empty()) return false;
  const auto resolved = Resolve(folder);
  return resolved && !IsProtectedFolder(*resolved);
}

bool EnsureFileExists(const fs::path& file) {
  const fs::path parent = file.parent_path();
  if (!parent.empty()) fs::create_directories(parent);
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  if (fs::exists(st) && !fs::is_directory(st)) return true;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    throw fs::filesystem_error("EnsureFileExists", file,
                               std::error_code(errno, std::generic_category()));
  }
  ::close(fd);
  return true;
}

void DeleteFilesInFolder(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(WithoutTrailingSeparators(folder), ec);
  if (ec) return;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.front() == '.') continue;  // hidden
    std::error_code statError;
    if (fs::is_directory(entry.status(statError))) continue;
    const fs::file_status own = entry.symlink_status(statError);
    if (statError) continue;
    if ((own.permissions() & fs::perms::owner_write) == fs::perms::none) continue;  // read-only
    std::error_code ignored;
    fs::remove(entry.path(), ignored);
  }
}

void DeleteFolderContents(const fs::path& folder) {
  try {
    if (!MayEmptyFolder(folder)) return;
    const auto resolved = Resolve(folder);
    if (!resolved) return;
    std::error_code ec;
    fs::directory_iterator it(*resolved, ec);
    if (ec) return;
    for (const fs::directory_entry& entry : it) {
      std::error_code statError;
      const fs::file_status own = entry.symlink_status(statError);
      if (statError) continue;
      std::error_code ignored;
      if (fs::is_symlink(own) || fs::is_regular_file(own)) {
        fs::remove(entry.path(), ignored);  // a link goes, its target stays
      } else if (fs::is_directory(own)) {
        DeleteFolder(entry.path(), *resolved);
      }
    }
  } catch (const std::exception&) {
    // Deleting is best effort; whatever stays, stays.
  }
}

void DeleteFolder(const fs::path& folder, const fs::path& within) {
  try {
    if (!MayDeleteFolder(folder, within)) return;
    const auto target = ResolveKeepingLink(folder);
    if (!target) return;

    std::error_code ec;
    const fs::file_status own = fs::symlink_status(*target, ec);
    if (ec) return;
    if (fs::is_symlink(own)) {
      if (fs::is_directory(fs::status(*target, ec))) fs::remove(*target, ec);
    } else if (fs::is_directory(own)) {
      fs::remove_all(*target, ec);
    }
  } catch (const std::exception&) {
    // Silent by design: a folder that cannot be removed stays.
  }
}

std::string StripTrailingBackslash(std::string_view path) {
  // A lone "/" is the root itself, not a trailing separator.
  if (path.size() > 1 || path == "\\") {
    if (IsSeparator(path.back())) path.remove_suffix(1);
  }
  return std::string(path);
}
