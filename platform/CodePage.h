#pragma once
// Code-page conversion at the edges of the program. Inside, every text is UTF-8; files, records
// of the data links, ini files and the betting calls speak Shift-JIS (Windows code page 932),
// a few files EUC-JP, mail ISO-2022-JP. A byte or character that does not convert is an error
// that says where it happened; nothing is dropped silently.
//
// CP932 is iconv's "CP932": 0x5C and 0x7E are the ASCII backslash and tilde, 0x8160 is U+FF5E,
// and the NEC and IBM extensions (①, ㈱, 髙, 﨑 ...) convert both ways.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// EucJp is strict EUC-JP (JIS X 0208 and 0212 only). EucJpMs is EUC-JP as code page 932 has it
// (iconv's "EUC-JP-MS"): every character of code page 932 converts, NEC row 13 in row 13
// (① is 0xAD 0xA1), the IBM extensions as JIS X 0212 codes (髙 is 0x8F 0xF4 0xFB) and the
// user-defined characters in rows 85 to 94 of both planes; the partner's prediction files use it.
enum class Encoding { Utf8, Cp932, EucJp, Iso2022Jp, EucJpMs };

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
// Encoding::Iso2022Jp is strict JIS X 0208 (no NEC row 13, no half-width kana); mail text goes
// through Utf8ToMailJis / MailJisToUtf8 instead.
std::string Convert(std::string_view text, Encoding from, Encoding to);

inline std::string SjisToUtf8(std::string_view sjis) { return Convert(sjis, Encoding::Cp932, Encoding::Utf8); }
inline std::string Utf8ToSjis(std::string_view utf8) { return Convert(utf8, Encoding::Utf8, Encoding::Cp932); }

// Non-throwing form: false and the offset of the first bad byte.
bool TryConvert(std::string_view text, Encoding from, Encoding to, std::string& out,
                std::size_t* badOffset = nullptr);

// The characters of a UTF-8 text that `to` cannot hold, each once, in the order of their first
// appearance (empty when the whole text converts). A byte that is no UTF-8 counts as U+FFFD.
// For telling the user which characters to change.
std::string UnconvertibleCharacters(std::string_view utf8, Encoding to);

// ISO-2022-JP for mail, as Windows writes it: half-width kana are widened first (ｶﾞ -> ガ,
// ﾊﾟ -> パ), every character of code page 932 that has a JIS X 0208 code is written between
// ESC $ B and ESC ( B (NEC row 13 included: ① is ESC $ B 0x2D 0x21), and the text ends in
// ASCII. Characters without a JIS code (IBM extensions such as 髙 or 﨑, private use) and the
// control bytes ESC, SO and SI throw ConversionError with the byte offset in the UTF-8 input.
std::string Utf8ToMailJis(std::string_view utf8);

// Reads ISO-2022-JP mail text (ESC $ B / ESC $ @, ESC ( B / ESC ( J, ESC ( I for half-width
// kana) the way code page 932 does, so that row 13 and 0x2141 (U+FF5E) come back as written.
// An unknown escape, an 8-bit byte, SO/SI or a cut or unassigned double-byte code throws
// ConversionError with the byte offset in the input.
std::string MailJisToUtf8(std::string_view jis);

}  // namespace platform
