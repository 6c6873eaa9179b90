#pragma once
// Code-page conversion at the edges of the program. Inside, every text is UTF-8; files, records
// of the data links, ini files and the betting calls speak Shift-JIS (Windows code page 932),
// a few files EUC-JP, mail ISO-2022-JP. A byte or character that does not convert is an error
// that says where it happened; nothing is dropped silently.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

enum class Encoding { Utf8, Cp932, EucJp, Iso2022Jp };

class ConversionError : public std::runtime_error {
 public:
  ConversionError(std::string message, std::size_t offset)
      : std::runtime_error(std::move(message)), offset_(offset) {}
  // Byte offset in the input where conversion stopped.
  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

// Throws ConversionError on a byte sequence or character the target cannot hold.
std::string Convert(std::string_view text, Encoding from, Encoding to);

inline std::string SjisToUtf8(std::string_view sjis) { return Convert(sjis, Encoding::Cp932, Encoding::Utf8); }
inline std::string Utf8ToSjis(std::string_view utf8) { return Convert(utf8, Encoding::Utf8, Encoding::Cp932); }

// Non-throwing form: false and the offset of the first bad byte.
bool TryConvert(std::string_view text, Encoding from, Encoding to, std::string& out,
                std::size_t* badOffset = nullptr);

}  // namespace platform
