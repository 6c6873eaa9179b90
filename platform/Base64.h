#pragma once
// Base64 (the standard alphabet with padding) for bytes kept in text files.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::string Base64Encode(std::string_view bytes);
// Nothing on any character outside the alphabet, a wrong length or wrong padding.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace platform
