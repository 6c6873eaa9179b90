#pragma once
// What fenlow-access-reader (platform/AccessReaderMain.cpp) answers platform::AccessDatabase on
// its standard output. The helper runs libmdb in a process of its own, so the answer is a plain
// byte stream that survives any text a name or value may hold:
//
//   record  = kind (1 byte), payload length (4 bytes, little endian), payload
//   'T'     one table name of the catalog
//   'R'     one row: per requested column a value, 4 bytes length then the bytes, or the length
//           kNullValue and no bytes for a null
//   'D'     rows libmdb refused as damaged: their count (4 bytes) then the first warning text
//   'E'     the command failed: one reason byte (Failure) then the name it concerns
//   'Z'     end of the answer; an answer without it is unfinished, whatever came before
//
// The exit code says the same as an 'E' record (or 0), so that a crash or a kill, which leaves
// neither, is never taken for an answer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::access_reader {

inline constexpr const char* kProgramName = "fenlow-access-reader";
inline constexpr const char* kTablesCommand = "tables";  // tables FILE
inline constexpr const char* kRowsCommand = "rows";      // rows FILE TABLE COLUMN...

inline constexpr char kTable = 'T';
inline constexpr char kRow = 'R';
inline constexpr char kDamaged = 'D';
inline constexpr char kError = 'E';
inline constexpr char kEnd = 'Z';

inline constexpr std::uint32_t kNullValue = 0xFFFFFFFFu;

enum class Failure : unsigned char {
  kNotADatabase = 1,
  kTableMissing = 2,
  kColumnMissing = 3,
  kColumnsUnreadable = 4,
};

inline constexpr int kExitAnswered = 0;
inline constexpr int kExitUsage = 2;
inline int ExitCodeOf(Failure failure) { return 10 + static_cast<int>(failure); }

inline void AppendU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline std::uint32_t ReadU32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

inline void AppendRecord(std::string& out, char kind, std::string_view payload) {
  out += kind;
  AppendU32(out, static_cast<std::uint32_t>(payload.size()));
  out.append(payload);
}

inline void AppendValue(std::string& payload, const std::optional<std::string>& value) {
  if (!value) {
    AppendU32(payload, kNullValue);
    return;
  }
  AppendU32(payload, static_cast<std::uint32_t>(value->size()));
  payload += *value;
}

}  // namespace platform::access_reader
