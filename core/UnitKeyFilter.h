#pragma once
// The key filters of the numeric boxes: each decides whether one typed character may reach the
// box. Backspace always passes so that a box can be corrected with the keyboard alone.

// A key filter: true when the typed character passes.
using KeyFilter = bool (*)(char32_t key);

// Digits 0-9.
bool PermitIntOnly(char32_t key);
// Digits 0-9 and ".".
bool PermitFloatOnly(char32_t key);
// Digits 0-9, "." and "-".
bool PermitFloatOnlyAndMinus(char32_t key);
