/*
 * Keeps one map entry per target, holding its temporary's path and size, with bytes_ as the sum of
 * those sizes; Write, Drop and Commit change the two together. Write fills an entry, a reader
 * finds it through Waiting, and Commit empties the map by renames between two syncs. Entries are
 * keyed by the path's text, so two spellings of one file are two targets.
 */
#include "platform/DeferredReplace.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/AtomicFile.h"

namespace platform {

namespace {

// Reads errno, so it belongs straight after the call that failed.
bool Fail(std::string* error, const std::string& what) {
  if (error != nullptr) *error = what + ": " + std::strerror(errno);
  return false;
}

}  // namespace

DeferredReplacements::~DeferredReplacements() {
  for (const auto& [target, temporary] : waiting_) std::remove(temporary.path.c_str());
}

bool DeferredReplacements::Write(const std::filesystem::path& target, const std::vector<std::string>& lines,
                                 std::string_view lineEnd, std::string* error) {
  std::string temp;
  std::uintmax_t written = 0;
  if (!WriteLinesBeside(target, lines, lineEnd, temp, written, error)) return false;
  // The new temporary is complete before the old one goes, so a failed write leaves the entry
  // untouched.
  Temporary& waiting = waiting_[target.string()];
  if (!waiting.path.empty()) {
    unlink(waiting.path.c_str());
    bytes_ -= waiting.bytes;
  }
  waiting.path = std::move(temp);
  waiting.bytes = written;
  bytes_ += waiting.bytes;
  return true;
}

// The pointer leads into the map: it outlives writes for other targets, but not the erasure of its
// entry by Drop or Commit.
const std::filesystem::path* DeferredReplacements::Waiting(const std::filesystem::path& target) const {
  const auto it = waiting_.find(target.string());
  return it == waiting_.end() ? nullptr : &it->second.path;
}

void DeferredReplacements::Drop(const std::filesystem::path& target) {
  const auto it = waiting_.find(target.string());
  if (it == waiting_.end()) return;
  unlink(it->second.path.c_str());
  bytes_ -= it->second.bytes;
  waiting_.erase(it);
}

bool DeferredReplacements::Commit(const std::filesystem::path& syncPath, std::string* error) {
  // The temporaries are on disk before any of them takes the place of a file: a power loss
  // after a rename then finds the new contents whole.
  if (!SyncFileSystemOf(syncPath, error)) return false;
  // With nothing to rename one sync is enough, and it has already run.
  if (waiting_.empty()) return true;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (rename(it->second.path.c_str(), it->first.c_str()) != 0) {
      return Fail(error, "cannot replace " + it->first);
    }
    bytes_ -= it->second.bytes;
    it = waiting_.erase(it);
  }
  // And the renames before whatever the caller records next.
  return SyncFileSystemOf(syncPath, error);
}

}  // namespace platform
