#include "platform/CodePage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <vector>

namespace platform {
namespace {

constexpr std::size_t kEncodings = 5;

const char* IconvName(Encoding e) {
  switch (e) {
    case Encoding::Utf8: return "UTF-8";
    case Encoding::Cp932: return "CP932";
    case Encoding::EucJp: return "EUC-JP";
    case Encoding::Iso2022Jp: return "ISO-2022-JP";
    case Encoding::EucJpMs: return "EUC-JP-MS";
  }
  return "UTF-8";
}

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Opening a converter costs far more than converting one record field, and the import
// converts millions of fields, so converters are kept per thread and reset before each use
// (a conversion that failed half-way may have left one in a shift state).
iconv_t Converter(Encoding from, Encoding to) {
  struct Cache {
    std::array<std::array<iconv_t, kEncodings>, kEncodings> open;
    Cache() {
      for (auto& row : open) row.fill(kNoConverter);
    }
    ~Cache() {
      for (auto& row : open) {
        for (iconv_t cd : row) {
          if (cd != kNoConverter) iconv_close(cd);
        }
      }
    }
  };
  thread_local Cache cache;
  iconv_t& cd = cache.open[static_cast<std::size_t>(from)][static_cast<std::size_t>(to)];
  if (cd == kNoConverter) {
    cd = iconv_open(IconvName(to), IconvName(from));
    if (cd == kNoConverter) {
      throw std::runtime_error(std::string("iconv cannot convert ") + IconvName(from) + " to " + IconvName(to));
    }
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return cd;
}

bool IsAscii(std::string_view text) {
  unsigned char any = 0;
  for (char c : text) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// Room for the usual result; a longer one grows the buffer.
std::size_t FirstGuess(std::size_t inSize, Encoding to) {
  switch (to) {
    case Encoding::Utf8: return inSize * 3 + 16;  // a one-byte kana becomes three bytes
    case Encoding::Iso2022Jp: return inSize * 4 + 16;  // escapes around every switch
    default: return inSize * 2 + 16;
  }
}

std::string ErrorText(const char* from, const char* to, std::size_t offset) {
  return std::string("cannot convert from ") + from + " to " + to + " at byte " + std::to_string(offset);
}

[[noreturn]] void Fail(Encoding from, Encoding to, std::size_t offset) {
  throw ConversionError(ErrorText(IconvName(from), IconvName(to), offset), offset);
}

// ---- Mail text ---------------------------------------------------------------------------

// Full-width forms of the half-width kana U+FF61 .. U+FF9F.
constexpr std::array<char16_t, 0x3F> kWideKana = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3,  // ｡｢｣､･ｦｧｨ
    0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC,  // ｩｪｫｬｭｮｯｰ
    0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF,  // ｱｲｳｴｵｶｷｸ
    0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF,  // ｹｺｻｼｽｾｿﾀ
    0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD,  // ﾁﾂﾃﾄﾅﾆﾇﾈ
    0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF,  // ﾉﾊﾋﾌﾍﾎﾏﾐ
    0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9, 0x30EA,  // ﾑﾒﾓﾔﾕﾖﾗﾘ
    0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,          // ﾙﾚﾛﾜﾝﾞﾟ
};
constexpr char16_t kHalfVoicedMark = 0xFF9E;
constexpr char16_t kHalfSemiVoicedMark = 0xFF9F;

// The half-width kana at pos (EF BD A1 .. EF BE 9F), else 0.
char16_t HalfWidthKanaAt(std::string_view utf8, std::size_t pos) {
  if (pos + 3 > utf8.size() || static_cast<unsigned char>(utf8[pos]) != 0xEF) return 0;
  const auto b1 = static_cast<unsigned char>(utf8[pos + 1]);
  const auto b2 = static_cast<unsigned char>(utf8[pos + 2]);
  if ((b2 & 0xC0) != 0x80) return 0;
  const char16_t c = static_cast<char16_t>(0xF000 | (b1 & 0x3F) << 6 | (b2 & 0x3F));
  return b1 >= 0xBD && b1 <= 0xBE && c >= 0xFF61 && c <= 0xFF9F ? c : 0;
}

// The full-width character a half-width kana and a following voiced or semi-voiced mark make
// together, where JIS X 0208 has one; else 0.
char16_t Combined(char16_t half, char16_t mark) {
  const char16_t wide = kWideKana[half - 0xFF61];
  const bool haGyo = half >= 0xFF8A && half <= 0xFF8E;  // ﾊﾋﾌﾍﾎ
  if (mark == kHalfVoicedMark) {
    if (half == 0xFF73) return 0x30F4;  // ｳﾞ -> ヴ
    if ((half >= 0xFF76 && half <= 0xFF84) || haGyo) return wide + 1;  // ｶ .. ﾄ, ﾊ .. ﾎ
  } else if (mark == kHalfSemiVoicedMark && haGyo) {
    return wide + 2;
  }
  return 0;
}

void AppendUtf8(std::string& out, char16_t c) {  // c is U+0800 .. U+FFFF here
  out.push_back(static_cast<char>(0xE0 | c >> 12));
  out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
  out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

bool IsMailControl(unsigned char b) { return b == 0x1B || b == 0x0E || b == 0x0F; }

// Where in `from` each byte of a rewritten text came from, so that an error in a later step
// still names the byte offset the caller passed in.
struct Traced {
  std::string text;
  std::vector<std::size_t> origin;  // one per byte of text
  void Add(char byte, std::size_t from) {
    text.push_back(byte);
    origin.push_back(from);
  }
  std::size_t OriginOf(std::size_t pos, std::size_t inputSize) const {
    return pos < origin.size() ? origin[pos] : inputSize;
  }
};

// The standard arithmetic mapping between a Shift-JIS pair and a JIS X 0208 row and cell.
void SjisToJis(unsigned lead, unsigned trail, unsigned& row, unsigned& cell) {
  row = (lead - (lead < 0xA0 ? 0x70 : 0xB0)) * 2 - (trail < 0x9F ? 1 : 0);
  cell = trail - (trail <= 0x7E ? 0x1F : trail <= 0x9E ? 0x20 : 0x7E);
}

void JisToSjis(unsigned row, unsigned cell, unsigned& lead, unsigned& trail) {
  lead = ((row + 1) >> 1) + (row <= 0x5E ? 0x70 : 0xB0);
  trail = row & 1 ? cell + (cell >= 0x60 ? 0x20 : 0x1F) : cell + 0x7E;
}

bool IsJisByte(unsigned b) { return b >= 0x21 && b <= 0x7E; }

}  // namespace

bool TryConvert(std::string_view text, Encoding from, Encoding to, std::string& out,
                std::size_t* badOffset) {
  out.clear();
  if (text.empty()) return true;
  if (from == to && from != Encoding::Utf8) {
    out.assign(text);
    return true;
  }
  // Most record fields are digits and codes. CP932, both EUC-JP tables and UTF-8 agree on every
  // byte below 0x80 (0x5C and 0x7E are the backslash and the tilde), so those need no converter.
  if (from != Encoding::Iso2022Jp && to != Encoding::Iso2022Jp && IsAscii(text)) {
    out.assign(text);
    return true;
  }
  iconv_t cd = Converter(from, to);

  out.resize(FirstGuess(text.size(), to));
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  // Only ISO-2022-JP has a shift state: a last call returns it to ASCII. The other targets
  // skip that call, a good part of the cost of converting a short field.
  const bool stateful = to == Encoding::Iso2022Jp;
  bool flushing = false;
  for (;;) {
    const std::size_t rc = flushing ? iconv(cd, nullptr, nullptr, &dst, &dstLeft)
                                    : iconv(cd, &in, &inLeft, &dst, &dstLeft);
    if (rc != static_cast<std::size_t>(-1)) {
      if (flushing || (inLeft == 0 && !stateful)) break;
      if (inLeft == 0) flushing = true;
      continue;
    }
    if (errno == E2BIG) {
      const std::size_t used = static_cast<std::size_t>(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dstLeft = out.size() - used;
      continue;
    }
    // EILSEQ (a byte or character the other side lacks) or EINVAL (a cut-off sequence).
    if (badOffset) *badOffset = static_cast<std::size_t>(in - text.data());
    out.clear();
    return false;
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return true;
}

std::string Convert(std::string_view text, Encoding from, Encoding to) {
  std::string out;
  std::size_t bad = 0;
  if (!TryConvert(text, from, to, out, &bad)) Fail(from, to, bad);
  return out;
}

std::string UnconvertibleCharacters(std::string_view utf8, Encoding to) {
  std::string found;
  std::string ignored;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::size_t bad = 0;
    if (TryConvert(utf8.substr(pos), Encoding::Utf8, to, ignored, &bad)) break;
    pos += bad;
    // The UTF-8 character that starts where the conversion stopped.
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    std::size_t width = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    for (std::size_t i = 1; i < width; ++i) {
      if (pos + i >= utf8.size() || (static_cast<unsigned char>(utf8[pos + i]) & 0xC0) != 0x80) width = 0;
    }
    const std::string character = width == 0 ? std::string("\xEF\xBF\xBD") : std::string(utf8.substr(pos, width));
    if (found.find(character) == std::string::npos) found += character;
    pos += width == 0 ? 1 : width;
  }
  return found;
}

std::string Utf8ToMailJis(std::string_view utf8) {
  const char* const kMail = "ISO-2022-JP mail text";
  // 1. Widen half-width kana; JIS X 0208 has none.
  Traced wide;
  wide.text.reserve(utf8.size());
  wide.origin.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    if (IsMailControl(static_cast<unsigned char>(utf8[pos]))) {
      // Raw, they would switch a reader's character set in the middle of the text.
      throw ConversionError(ErrorText("UTF-8", kMail, pos), pos);
    }
    const char16_t half = HalfWidthKanaAt(utf8, pos);
    if (half == 0) {
      wide.Add(utf8[pos], pos);
      ++pos;
      continue;
    }
    char16_t full = kWideKana[half - 0xFF61];
    std::size_t used = 3;
    if (const char16_t mark = HalfWidthKanaAt(utf8, pos + 3)) {
      if (const char16_t both = Combined(half, mark)) {
        full = both;
        used = 6;
      }
    }
    AppendUtf8(wide.text, full);
    wide.origin.insert(wide.origin.end(), 3, pos);
    pos += used;
  }

  // 2. Code page 932, which knows the Windows forms (U+FF5E, U+FF0D, U+2225 ...) as well as the
  // JIS ones (U+301C, U+2212, U+2016 ...).
  std::string sjis;
  std::size_t bad = 0;
  if (!TryConvert(wide.text, Encoding::Utf8, Encoding::Cp932, sjis, &bad)) {
    const std::size_t at = wide.OriginOf(bad, utf8.size());
    throw ConversionError(ErrorText("UTF-8", kMail, at), at);
  }

  // 3. JIS X 0208 rows and cells between ESC $ B and ESC ( B.
  std::string jis;
  jis.reserve(sjis.size() * 2 + 8);
  bool kanji = false;
  std::size_t charIndex = 0;
  for (std::size_t pos = 0; pos < sjis.size(); ++charIndex) {
    const auto lead = static_cast<unsigned char>(sjis[pos]);
    if (lead < 0x80) {
      if (kanji) jis += "\x1B(B";
      kanji = false;
      jis.push_back(static_cast<char>(lead));
      ++pos;
      continue;
    }
    unsigned row = 0;
    unsigned cell = 0;
    const bool isLead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    if (isLead && pos + 1 < sjis.size()) SjisToJis(lead, static_cast<unsigned char>(sjis[pos + 1]), row, cell);
    if (!IsJisByte(row) || !IsJisByte(cell)) {
      // Every UTF-8 character became one CP932 character: find the character's first byte.
      std::size_t widePos = 0;
      for (std::size_t n = 0; widePos < wide.text.size(); ++widePos) {
        if ((static_cast<unsigned char>(wide.text[widePos]) & 0xC0) != 0x80 && n++ == charIndex) break;
      }
      const std::size_t at = wide.OriginOf(widePos, utf8.size());
      throw ConversionError(ErrorText("UTF-8", kMail, at), at);
    }
    if (!kanji) jis += "\x1B$B";
    kanji = true;
    jis.push_back(static_cast<char>(row));
    jis.push_back(static_cast<char>(cell));
    pos += 2;
  }
  if (kanji) jis += "\x1B(B";
  return jis;
}

std::string MailJisToUtf8(std::string_view jis) {
  const char* const kMail = "ISO-2022-JP mail text";
  auto fail = [&](std::size_t at) { throw ConversionError(ErrorText(kMail, "UTF-8", at), at); };
  enum class Set { Ascii, Kanji, Kana } set = Set::Ascii;
  Traced sjis;
  sjis.text.reserve(jis.size());
  sjis.origin.reserve(jis.size());
  for (std::size_t pos = 0; pos < jis.size();) {
    const auto b = static_cast<unsigned char>(jis[pos]);
    if (b == 0x1B) {
      const std::string_view esc = jis.substr(pos, 3);
      if (esc == "\x1B$B" || esc == "\x1B$@") {
        set = Set::Kanji;
      } else if (esc == "\x1B(B" || esc == "\x1B(J") {
        set = Set::Ascii;
      } else if (esc == "\x1B(I") {
        set = Set::Kana;
      } else {
        fail(pos);
      }
      pos += 3;
      continue;
    }
    if (b >= 0x80 || IsMailControl(b)) fail(pos);
    if (set == Set::Ascii || b < 0x21) {  // line ends and blanks may stand in any set
      sjis.Add(static_cast<char>(b), pos);
      ++pos;
    } else if (set == Set::Kana) {
      if (b > 0x5F) fail(pos);
      sjis.Add(static_cast<char>(b | 0x80), pos);
      ++pos;
    } else {
      if (pos + 1 >= jis.size() || !IsJisByte(b) || !IsJisByte(static_cast<unsigned char>(jis[pos + 1]))) fail(pos);
      unsigned lead = 0;
      unsigned trail = 0;
      JisToSjis(b, static_cast<unsigned char>(jis[pos + 1]), lead, trail);
      sjis.Add(static_cast<char>(lead), pos);
      sjis.Add(static_cast<char>(trail), pos);
      pos += 2;
    }
  }
  std::string utf8;
  std::size_t bad = 0;
  if (!TryConvert(sjis.text, Encoding::Cp932, Encoding::Utf8, utf8, &bad)) fail(sjis.OriginOf(bad, jis.size()));
  return utf8;
}

}  // namespace platform
