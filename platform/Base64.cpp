/*
 * Turns bytes into Base64 text and back through libsodium, both directions sharing one variant.
 */
#include "platform/Base64.h"

#include <sodium.h>

namespace platform {

std::string Base64Encode(std::string_view bytes) {
  // Counts the NUL too: 3 bytes give 5, empty input 1.
  const std::size_t size = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string out(size, '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(size - 1);  // the terminating NUL
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  // Rounded up, so a cut-off last group still fits: 6 characters get 6 bytes.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given `end`, libsodium succeeds even when it stops early, so leftover text must be checked
  // here.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

}  // namespace platform
