#pragma once
// The viewer's own words as an author edits them: one place a line, its name, the most
// characters the place shows and the text between quotes, read back with the place and its
// width said for a text that does not fit; and as a viewer carries them, in its code page and
// filled to their places.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/codepages.h"
#include "data/viewerwords.h"

// A words source, read: each place's text (UTF-8), or nothing where the source leaves the
// place out and the English text stays.
struct WordsSource {
    std::array<std::optional<std::string>, wordCount> texts;
    std::array<int, wordCount> lines{};  // where each text is
    std::array<int, wordCount> cols{};   // the column of each text's first character
    int line = 0, col = 0;               // where the source is wrong, when it is
    std::string problem;
};
WordsSource parseWords(std::string_view text);

// The source of the words a viewer carries (its region's, or none: the English ones) in the
// viewer's code page.
std::string wordsSourceText(const std::vector<std::string>& words, CodePage page);

// The words to stamp, each in the page and filled to its place; nothing, with file:line:col:
// problem in problem, where one does not fit its place or its form (a pattern's one %s, colour
// codes where they are allowed). told gets what stood in for what.
std::optional<std::vector<std::string>> wordsForViewer(const WordsSource& source,
                                                       std::string_view file, CodePage page,
                                                       std::string& problem, std::string& told);

// The characters a text shows: colour codes (| and two digits) show none where the text is
// coded; -1 where a | begins no code there.
int shownLength(std::string_view text, bool coded);

// A word of the viewer: the author's (in the page) or the English one.
std::string_view wordOf(const std::vector<std::string>& words, Word word);
// The words of a viewer whose export writes name: each sentence of a place of no fixed size
// names it where it said ASCII.DOX. An English sentence that a longer name makes too wide for
// its place says it in fewer words ("All done, ASCII-12.DOX Created."); nothing, with problem
// saying which place, where the author's grows past its place.
std::optional<std::vector<std::string>> wordsNamingExport(const std::vector<std::string>& words,
                                                          std::string_view name,
                                                          std::string& problem);

// The words of a viewer whose export writes name as they were before they named it: the source
// an author edits and gives back for any viewer, a split's parts each naming their own.
std::vector<std::string> wordsNamingUsualExport(const std::vector<std::string>& words,
                                                std::string_view name);

// A pattern's text with value where its %s is.
std::string filledPattern(std::string_view pattern, std::string_view value);
