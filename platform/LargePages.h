#pragma once
// A hint that a large block about to be written for the first time be backed by large pages: each
// first touch of a small page is a fault, which for tens of megabytes written once costs more than
// the writing. The system may ignore the hint; nothing depends on it.

#include <cstddef>

namespace platform {

// Asks for large pages on the whole large pages inside [data, data + bytes).
void AdviseLargePages(void* data, std::size_t bytes);

}  // namespace platform
