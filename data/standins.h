#pragma once
// What stands in for a character that a code page lacks, where something obvious does:
// typography (dashes, quotes, the ellipsis, signs, arrows), a letter by its base letter (ř by r,
// ł by l, ά by α, œ by oe), any Unicode space by a space, and nothing for an invisible mark (a
// variation selector, a zero-width space or joiner, a soft hyphen, a combining accent).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "data/codepages.h"

// The stand-in in the page's bytes (empty: the character is dropped), or nothing. Spaces and
// invisible marks stand in on every page, even where the page has the character (the no-break
// space, the soft hyphen); any other character the page has needs none.
std::optional<std::string> standInFor(char32_t ch, CodePage page);

// A character that has no form in a page but a stand-in, and how often it stood in.
struct Replacement {
    char32_t ch;
    std::string by;  // in the page; empty when the character was dropped
    size_t count;
};
// One more time ch stood in, by by: counted where it stood in before, else added at the end.
void countReplacement(std::vector<Replacement>& replacements, char32_t ch, const std::string& by);

// The letter that a letter and the combining mark after it make (e and U+0301: é) where one of
// the code pages has it; 0 where none does.
char32_t composedOf(char32_t letter, char32_t mark);

// The byte a character typed on the keyboard gives in a viewer of the page: its own, else its
// stand-in where that is one character (ż typed in a code page 437 viewer is z, as its text
// has it), else -1.
int typedByteOf(CodePage page, char32_t ch);
