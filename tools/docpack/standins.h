#pragma once
// What stands in for a character that code page 437 lacks, where something obvious does:
// typography (dashes, quotes, the ellipsis, signs, arrows), a Latin letter by its base letter
// (ř by r, ł by l, œ by oe), any Unicode space by a space, and nothing for an invisible mark
// (a variation selector, a zero-width space or joiner, a soft hyphen, a combining accent).

#include <optional>
#include <string_view>

// The stand-in in code page 437 bytes (empty: the character is dropped), or nothing.
std::optional<std::string_view> standInFor(char32_t ch);
