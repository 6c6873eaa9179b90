#pragma once
// Whole-file rewrites go to a temporary file in the same folder, are flushed to disk and then
// renamed over the old file, so that a crash leaves either the old or the new file.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Writes the bytes; on failure returns false and puts the reason in *error (when given), and
// the old file is untouched. The new file gets `mode` when one is given (secrets pass 0600),
// else the mode of the file it replaces, else what any new file gets under the process's umask.
// The process's umask is neither read nor changed.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error = nullptr, unsigned mode = 0);

// Creates a new, uniquely named empty file ".<name>.XXXXXX" beside `target`, open for reading
// and writing, with the mode the finished file is to have (chosen as for WriteFileAtomically).
// The file never has more permissions than that mode, not even for a moment. Returns the
// descriptor and puts the file's path in `tempPath`; -1 with errno set on failure.
int CreateFileBeside(const std::filesystem::path& target, std::string& tempPath, unsigned mode = 0);

// Whether a file name is one CreateFileBeside gives: "." + the target's name + "." + six
// letters or digits.
bool IsTemporaryFileName(std::string_view name);

// Removes the temporary files that an interrupted write left in `folder` (and, with `recursive`,
// in the folders below it, never following a symbolic link): regular files named as
// IsTemporaryFileName says and not changed within the last `quiet` (a write of another running
// copy of the program is left alone). Answers how many were removed; errors are skipped. The
// temporaries of an interrupted set are among them: FinishInterruptedFileSets runs first.
int RemoveInterruptedTemporaries(const std::filesystem::path& folder, bool recursive,
                                 std::chrono::seconds quiet = std::chrono::minutes(2));

// As WriteFileAtomically, without flushing anything to disk: a crash of the program still
// leaves the old or the new file, a power loss may leave an empty one. For bulk runs that
// call SyncFileSystemOf before anything counts the file as done, and only for files whose old
// contents nothing has counted as done yet.
bool ReplaceFileUnsynced(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);

// As WriteFileAtomically (`sync` set) or ReplaceFileUnsynced (not set), the file's bytes being
// `lines`, each followed by `lineEnd`, written straight from the lines (gathered writes, no
// joined copy of the file in memory).
bool WriteLinesAtomically(const std::filesystem::path& path, const std::vector<std::string>& lines,
                          std::string_view lineEnd, bool sync, std::string* error = nullptr);

// Writes `lines`, each followed by `lineEnd`, to a new temporary beside `path` (named as
// CreateFileBeside names it), without a flush and without touching `path`; its path in `temp`
// and the bytes written in `bytes`. On failure nothing is left behind.
bool WriteLinesBeside(const std::filesystem::path& path, const std::vector<std::string>& lines,
                      std::string_view lineEnd, std::string& temp, std::uintmax_t& bytes,
                      std::string* error = nullptr);

// Replaces several files that belong together (path, bytes) as one: every temporary is written
// and flushed to disk first; then a record of the set (temporaries and targets) is written beside
// the first target, itself atomically and to disk, as "<first temporary's name>.fileset"; then
// the temporaries are renamed over their targets, the folders flushed and the record removed. A
// kill before the record is whole leaves every old file, one after it is finished by
// FinishInterruptedFileSets at the next start: a reader after that start never finds old and new
// files of one set side by side. A file that cannot be written, or a record that cannot be,
// leaves every old file in place and no temporary behind. A rename that fails (rare: the target
// is a folder) leaves the files before it replaced and those after it untouched, and answers
// false. A single file needs no record. While the writer runs it holds a lock on its record, so
// that a start-up of another process never finishes a set that is still being written.
bool WriteFilesAtomically(const std::vector<std::pair<std::filesystem::path, std::string>>& files,
                          std::string* error = nullptr);

// Whether a file name is one of the records WriteFilesAtomically leaves while it renames.
bool IsFileSetRecordName(std::string_view name);

// What FinishInterruptedFileSets did: the sets finished, and one message (for the user, in
// Japanese) for each record it could not use.
struct FileSetRecovery {
  int finished = 0;
  std::vector<std::string> problems;
};

// Finishes the sets of WriteFilesAtomically that a kill interrupted, from the records in `folder`
// (and, with `recursive`, in the folders below it, never following a symbolic link): renames the
// temporaries still there over their targets (one already gone was renamed before the kill),
// flushes the folders to disk and removes the record. A record still held by its writer is left
// alone. A record that cannot be read whole, or that names anything but a temporary file
// ".<name>.XXXXXX" and the file <name> beside it, both in `folder` or below it (the program
// folder, for RecoverInterruptedWrites), renames nothing: it is reported and set aside
// as "<record>-broken", so that no later start tries it again. Runs before
// RemoveInterruptedTemporaries, which would take the temporaries a record still needs.
FileSetRecovery FinishInterruptedFileSets(const std::filesystem::path& folder, bool recursive);

// The start-up step of a program folder `home` after a kill, for every program that writes in
// it (the program, its unattended export starts and the updater), run while holding the
// folder's lock: finishes the interrupted file sets and then removes the interrupted
// temporaries, in the folder itself and in the folders the program writes below it. Answers the
// messages to report, one for each record that could not be used.
std::vector<std::string> RecoverInterruptedWrites(const std::filesystem::path& home);

// Copies `source` over `target` as WriteFileAtomically writes, in small pieces whatever the
// size of the file; the target gets the mode of the file it replaces or the umask's.
bool CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                        std::string* error = nullptr);

// Flushes everything written to the file system that holds `path` (a file or a folder): one
// call makes any number of files written before it durable, and their renames with them.
bool SyncFileSystemOf(const std::filesystem::path& path, std::string* error = nullptr);

// Appends the bytes to the file (made readable by the user only when missing) with one write, so
// that a kill of the program never leaves a part of them, and has them, and a new file's name,
// on disk before it answers true. Without `durable` an existing file's bytes reach the disk with
// the caller's next durable append or flush (FlushFileData); a new file is always made durable,
// so that the bytes after it go into a file whose name is on disk. Only the file and, for a new
// one, its folder are flushed: never the whole file system, which on a busy disk would wait for
// every other writer.
bool AppendFileDurably(const std::filesystem::path& path, std::string_view bytes, bool durable = true);

// Flushes the bytes written to an existing file (its data and size) to disk.
bool FlushFileData(const std::filesystem::path& path);

// Opens a data file for reading: only a regular file (also through a symbolic link) is data; a
// folder (errno EISDIR), a FIFO, a socket or a device (errno EINVAL) is refused without being
// waited on. Returns the descriptor, or -1 with errno set.
int OpenDataFile(const std::filesystem::path& path);

// Cuts the file back to `size` bytes and has that on disk before it answers true: what a
// failed append left behind (a part of its bytes) is gone again.
bool TruncateFileDurably(const std::filesystem::path& path, std::uintmax_t size);

// Reads a whole data file, opened as OpenDataFile opens it; false (errno set) when it cannot be
// opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

}  // namespace platform
