/*
 * Each wider filter calls the narrower one and adds a character; only single keys are judged, so
 * repeated points or minus signs pass.
 */
#include "core/UnitKeyFilter.h"

namespace {

constexpr char32_t kBackspace = U'\b';

bool IsAsciiDigit(char32_t key) { return key >= U'0' && key <= U'9'; }

}  // namespace

bool PermitIntOnly(char32_t key) { return key == kBackspace || IsAsciiDigit(key); }

bool PermitFloatOnly(char32_t key) { return PermitIntOnly(key) || key == U'.'; }

bool PermitFloatOnlyAndMinus(char32_t key) { return PermitFloatOnly(key) || key == U'-'; }
