#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <utility>

namespace platform {
namespace {

const char* IconvName(Encoding e) {
  switch (e) {
    case Encoding::Utf8: return "UTF-8";
    case Encoding::Cp932: return "CP932";
    case Encoding::EucJp: return "EUC-JP";
    case Encoding::Iso2022Jp: return "ISO-2022-JP";
  }
  return "UTF-8";
}

// Opening a converter costs far more than converting one record field, and the import
// converts millions of fields, so converters are kept per thread and reset before each use.
iconv_t Converter(Encoding from, Encoding to) {
  struct Cache {
    std::map<std::pair<Encoding, Encoding>, iconv_t> open;
    ~Cache() {
      for (auto& [key, cd] : open) iconv_close(cd);
    }
  };
  thread_local Cache cache;
  auto it = cache.open.find({from, to});
  if (it != cache.open.end()) return it->second;
  iconv_t cd = iconv_open(IconvName(to), IconvName(from));
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error(std::string("iconv cannot convert ") + IconvName(from) + " to " + IconvName(to));
  }
  cache.open.emplace(std::make_pair(from, to), cd);
  return cd;
}

}  // namespace

bool TryConvert(std::string_view text, Encoding from, Encoding to, std::string& out,
                std::size_t* badOffset) {
  out.clear();
  if (text.empty()) return true;
  if (from == to && from != Encoding::Utf8) {
    out.assign(text);
    return true;
  }
  iconv_t cd = Converter(from, to);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);

  out.resize(text.size() * 4 + 16);
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  bool flushing = false;  // the last call returns a stateful encoding to its initial shift state
  for (;;) {
    const std::size_t rc = flushing ? iconv(cd, nullptr, nullptr, &dst, &dstLeft)
                                    : iconv(cd, &in, &inLeft, &dst, &dstLeft);
    if (rc != static_cast<std::size_t>(-1)) {
      if (flushing) break;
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
  if (!TryConvert(text, from, to, out, &bad)) {
    throw ConversionError(std::string("cannot convert from ") + IconvName(from) + " to " + IconvName(to) +
                              " at byte " + std::to_string(bad),
                          bad);
  }
  return out;
}

}  // namespace platform
