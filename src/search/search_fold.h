#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The search fold and the search for a folded key in folded text. Both the
// typed string and the message text are folded, so that a search ignores
// spaces and line breaks, ASCII letter case, full-width against half-width
// forms, and hiragana against katakana.
namespace kiro {

// Writes the folded form of the Shift JIS text `in` to `out`, which must
// hold in.size() + 1 bytes, followed by a NUL; returns the folded length,
// never more than in.size(). Spaces, TABs, CR, LF and the full-width space
// are dropped; full-width ASCII forms become ASCII, hiragana, full-width
// katakana and the PC-98's two-byte half-width forms become half-width
// katakana (voiced ones with their mark); ASCII letters are upper-cased;
// every other character is kept as it is. A lead byte that ends the text
// without its trail byte is dropped, so that text folded piece by piece
// (one line after the other) always stands on whole characters.
std::size_t foldForSearch(std::string_view in, char* out);

// Folds the whole characters of `in` to `out` (in.size() + 1 bytes), without
// a NUL: `consumed` is in.size(), or one less when `in` ends with a lead
// byte, whose character then goes with the next piece of the text. Returns
// the folded length.
std::size_t foldWholeCharacters(std::string_view in, char* out, std::size_t& consumed);

// The same as foldForSearch, returned as a string.
std::string foldForSearch(std::string_view in);

// The offset of the first occurrence of `key` in `text`, both folded, that
// starts at a character boundary of the text (a trail byte is never taken
// for the key's first byte, as the "A" in 陰, 89h 41h); npos when there is
// none. The start of `text` must be a character boundary. An empty key is
// found nowhere.
std::size_t findFolded(std::string_view text, std::string_view key);

}  // namespace kiro
