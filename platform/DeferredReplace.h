#pragma once
// Replacements of whole files that wait for a commit point. A bulk run that rewrites many files
// whose old contents something already counts as done (a from-time, say) cannot let a power loss
// empty one of them, and a flush of each file before its rename costs a sync per file. Instead,
// each new content is written to a temporary beside its file (named as CreateFileBeside names
// it, so that the start-up removes one a kill left behind) without a flush, and the file itself
// stays as it is. Commit then makes them all durable at once: one sync of the file system (the
// temporaries, and whatever else was written there before), the renames, and one more sync (the
// renames). At any moment a crash or a power loss leaves each file whole, old or new; a caller
// that records its progress only after Commit never records a file that is not on disk.
//
// Not thread-safe; one run owns one set.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class DeferredReplacements {
 public:
  DeferredReplacements() = default;
  // Removes the temporaries still waiting: their files keep their old contents.
  ~DeferredReplacements();
  DeferredReplacements(const DeferredReplacements&) = delete;
  DeferredReplacements& operator=(const DeferredReplacements&) = delete;

  // Writes `lines`, each followed by `lineEnd`, as the next contents of `target` to a new
  // temporary beside it, without a flush; one written for the target before is removed. The
  // target itself is not touched. The new file will have the mode of the file it replaces, or
  // what a new file gets under the umask. On failure answers false with the reason in *error
  // (when given), and what waited for the target before still waits.
  bool Write(const std::filesystem::path& target, const std::vector<std::string>& lines, std::string_view lineEnd,
             std::string* error = nullptr);
  // The temporary holding the contents waiting for `target`, or nullptr when none waits: a reader
  // within the run reads that instead of the target.
  const std::filesystem::path* Waiting(const std::filesystem::path& target) const;
  // Forgets the contents waiting for `target` and removes their temporary, for a target that was
  // replaced otherwise (made from those contents).
  void Drop(const std::filesystem::path& target);

  // The commit point: syncs the file system that holds `syncPath`, renames every waiting
  // temporary over its target, and syncs again when anything was renamed. On failure answers
  // false with the reason in *error (when given): what was not renamed still waits, and a next
  // Commit goes on from there.
  bool Commit(const std::filesystem::path& syncPath, std::string* error = nullptr);

  // Files waiting, and the bytes their temporaries hold.
  std::size_t Count() const { return waiting_.size(); }
  std::uintmax_t Bytes() const { return bytes_; }

 private:
  struct Temporary {
    std::filesystem::path path;
    std::uintmax_t bytes = 0;
  };
  std::unordered_map<std::string, Temporary> waiting_;  // by the target's path
  std::uintmax_t bytes_ = 0;
};

}  // namespace platform
