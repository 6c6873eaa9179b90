#pragma once
// Files of the race model that come from outside the program: the index catalogue, the index
// and correction day files, day files written by other programs. Their names are made from
// codes of the catalogue, the settings and condition files, so a code becomes part of a path
// only when it is a plain name; and since such files are often copied from Windows, where
// letter case does not count, they are found whatever the case of their names.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

// True when the text is not empty and holds only ASCII letters, digits and "_": such a text
// names one file or folder and can never climb out of the folder it is put in.
bool IsSafePathPart(std::string_view part);

// The existing file or folder that `path` names, when necessary with other letter case in the
// parts of the path below `base` (ASCII letters only; the exact name is tried first, then the
// others in name order, and a folder that leads nowhere is passed over). `path` must lie below
// `base`; the parts of `base` itself are taken as they are.
// Answers nullopt when nothing matches.
std::optional<std::filesystem::path> FindPathIgnoringCase(const std::filesystem::path& base,
                                                          const std::filesystem::path& path);

// What tells one state of a file from another: its device, inode, size and modification time.
// A file replaced by a rename or rewritten changes one of them; a change within one tick of the
// file system's coarse clock might not, so a file changed within the last second is not
// `Settled` and a reader that keeps what it read reads it again until it is.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = -1;
  std::int64_t modified = 0;  // nanoseconds
  bool folder = false;
  bool regular = false;
  bool operator==(const FileStamp&) const = default;
  bool Settled() const;
};
// nullopt when the path names nothing that can be looked at.
std::optional<FileStamp> StampOf(const std::filesystem::path& path);

// The year folder and the file name (without ".DAT") of a meeting date's day files.
void DayFileParts(platform::Date date, std::string& yyyy, std::string& mmdd);

// The lines of a file as they are, bytes unconverted (records cut by byte positions): CR LF, LF
// or CR end a line; a last line without an end counts, an end at the very end adds no empty
// line. False when the file cannot be read.
bool ReadRawLines(const std::filesystem::path& file, std::vector<std::string>& lines);

// The lines of bytes read already, split as ReadRawLines splits them. The strings already in
// `lines` are reused for the first lines.
void SplitRawLines(std::string_view bytes, std::vector<std::string>& lines);

// Converts lines of Shift-JIS bytes of `file` to UTF-8 in place; on a line that does not convert,
// `lines` is emptied and platform::ConversionError thrown as ReadSjisLines throws it.
void SjisLinesToUtf8(const std::filesystem::path& file, std::vector<std::string>& lines);

// The lines of a Shift-JIS text file in UTF-8: CR LF, LF or CR end a line; a last line without
// an end counts, an end at the very end adds no empty line. False when the file cannot be read.
// Throws platform::ConversionError (its message names the file and the line) when a line does
// not convert.
bool ReadSjisLines(const std::filesystem::path& file, std::vector<std::string>& lines);
