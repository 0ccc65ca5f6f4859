#pragma once
// Which code page a viewer carries its text in: the one among the DOS pages that carries all
// of it (the text, the title, the by-line, the farewell, the pictures) with the fewest
// characters standing in for others, code page 437 on a tie.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "data/codepages.h"

// How often each character beyond ASCII occurs in what a viewer is to carry.
struct CharacterCensus {
    std::unordered_map<char32_t, size_t> counts;
};
// Counts the characters of UTF-8 text; what is not UTF-8 is left to the conversion to tell.
void countCharacters(CharacterCensus& census, std::string_view utf8);
// The same for text in code page 437 (--cp437).
void countCp437Characters(CharacterCensus& census, std::string_view cp437);

struct CodePageChoice {
    CodePage page = CodePage::cp437;
    // For each page of codePages, how many characters it would carry by a stand-in or not at all.
    std::array<size_t, codePages.size()> lacking{};
};
CodePageChoice chooseCodePage(const CharacterCensus& census);

// One line on the choice, without a line end: "code page 852 (Central Europe), which has every
// character; 437 would lack 214".
std::string choiceReport(const CodePageChoice& choice);
