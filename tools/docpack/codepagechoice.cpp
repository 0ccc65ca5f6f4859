/*
 * Tallies the characters beyond ASCII in a census, charges each code page for those it cannot
 * print itself, and settles on the page charged least. Both counting functions add to the census
 * they are given, so the parts of a work can be counted one after another before chooseCodePage
 * reads it. The report works only from the finished choice.
 */
#include "tools/docpack/codepagechoice.h"

#include <algorithm>

#include "tools/docpack/textconverter.h"

void countCharacters(CharacterCensus& census, std::string_view utf8) {
    for (size_t pos = 0; pos < utf8.size();) {
        if (static_cast<uint8_t>(utf8[pos]) < 0x80) {
            ++pos;
            continue;
        }
        char32_t ch = 0;
        const Utf8Result result = decodeUtf8(utf8, pos, ch);
        if (result == Utf8Result::ok) ++census.counts[ch];
        // An incomplete character ends the count. After other failures the loop goes on, which
        // relies on decodeUtf8 having moved pos.
        if (result == Utf8Result::incomplete) break;
    }
}

void countCp437Characters(CharacterCensus& census, std::string_view cp437) {
    for (const char byte : cp437)
        if (static_cast<uint8_t>(byte) >= 0x80)
            ++census.counts[glyphOf(CodePage::cp437, static_cast<uint8_t>(byte))];
}

namespace {

// What no page has tells no page from another (a legend's arrows, the pictures of the control
// bytes, are every page's alike), and is not counted.
bool noPageHas(char32_t ch) {
    return std::all_of(codePages.begin(), codePages.end(),
                       [ch](CodePage page) { return printableByteOf(page, ch) < 0; });
}

}  // namespace

CodePageChoice chooseCodePage(const CharacterCensus& census) {
    CodePageChoice choice;
    for (const auto& [ch, count] : census.counts)
        for (size_t i = 0; i < codePages.size() && !noPageHas(ch); ++i)
            if (printableByteOf(codePages[i], ch) < 0) choice.lacking[i] += count;
    // min_element gives the first of equal tallies, so the order of codePages settles a tie, and
    // an empty census takes its first page.
    const size_t best = static_cast<size_t>(
        std::min_element(choice.lacking.begin(), choice.lacking.end()) - choice.lacking.begin());
    choice.page = codePages[best];
    return choice;
}

std::string choiceReport(const CodePageChoice& choice) {
    std::string out = "code page " + std::to_string(static_cast<int>(choice.page)) + " (" +
                      std::string(codePageRegion(choice.page)) + ")";
    const size_t chosen = static_cast<size_t>(
        std::find(codePages.begin(), codePages.end(), choice.page) - codePages.begin());
    const size_t lacking = choice.lacking[chosen];
    out += lacking == 0 ? ", which has every character"
                        : ", which lacks the fewest characters (" + withThousands(lacking) + ")";
    std::string others;
    for (size_t i = 0; i < codePages.size(); ++i) {
        // Pages tied with the chosen one are left out.
        if (i == chosen || choice.lacking[i] == lacking) continue;
        others += (others.empty() ? "" : ", ") + std::to_string(static_cast<int>(codePages[i])) +
                  " " + withThousands(choice.lacking[i]);
    }
    // Only the first page gets the words: "437 214, 850 3" becomes "437 would lack 214, 850 3".
    if (!others.empty()) out += "; " + others.insert(others.find(' '), " would lack");
    return out;
}
