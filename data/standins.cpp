#include "data/standins.h"

#include <algorithm>
#include <iterator>

#include "data/codepages.h"

namespace {

struct StandIn {
    char32_t ch;
    std::string_view by;  // UTF-8; alternatives apart by a tab, the first the page has wins
};

// What typography has that the code pages lack. The bullet becomes the bullet operator or the
// middle dot where a page has one; a page's own bullet is a control byte's picture.
constexpr StandIn typography[] = {
    {0x2010, "-"},       {0x2011, "-"},   {0x2012, "-"},    {0x2013, "-"},   {0x2014, "-"},
    {0x2015, "-"},       {0x2212, "-"},   {0x2018, "'"},    {0x2019, "'"},   {0x201A, "'"},
    {0x201B, "'"},       {0x2032, "'"},   {0x201C, "\""},   {0x201D, "\""},  {0x201E, "\""},
    {0x201F, "\""},      {0x2033, "\""},  {0x2039, "<"},    {0x203A, ">"},   {0x2026, "..."},
    {0x00A9, "(c)"},     {0x00AE, "(R)"}, {0x2122, "(TM)"}, {0x20AC, "EUR"}, {0x00D7, "x"},
    {0x2022, "∙\t·\t*"}, {0x2192, "->"},  {0x2190, "<-"},   {0x2194, "<->"}, {0x21D2, "=>"},
    {0x21D0, "<="},      {0x00AB, "<<"},  {0x00BB, ">>"},   {0x2116, "No."},
};

// The base letter of each Latin letter, from Unicode's decompositions with their marks left
// out, and by its look where it has none (ł, ø, đ, ħ); "." where a block's letter has no
// one-letter base, or is no letter.
struct LetterBlock {
    char32_t first;
    std::string_view bases;
};
constexpr LetterBlock letterBlocks[] = {
    {0x00C0,  // Latin-1 Supplement, from À
     "AAAAAA.CEEEEIIIIDNOOOOO.OUUUUY..aaaaaa.ceeeeiiiidnooooo.ouuuuy.y"},
    {0x0100,  // Latin Extended-A
     "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi..JjKkkLlLlLl."
     ".LlNnNnNn.NnOoOoOo..RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs"},
    {0x0180,  // Latin Extended-B
     "bB....OCcDDDd.E.EF.G...IKkl..NnOOo..Pp.....tTtTUu.VYyZz........."
     ".............AaIiOoUuUuUuUuUueAaAa..GgGgKkOoOo..j...Gg..NnAa..Oo"
     "AaAaEeEeIiIiOoOoRrRrUuUuSsTt..Hh.d..ZzAaEeOoOoOoOoYylntj..ACcLTs"
     "z..BU.EeJjQqRrYy"},
    {0x1E00,  // Latin Extended Additional
     "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFfGgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMm"
     "MmMmNnNnNnNnOoOoOoOoPpPpRrRrRrRrSsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVv"
     "WwWwWwWwWwXxXxYyZzZzZzhtwy.s....AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEe"
     "EeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOoOoOoUuUuUuUuUuUuUuYyYyYyYy......"},
};

// The letters whose stand-in is more than one letter or no Latin letter: ligatures, digraphs,
// the Icelandic thorn, the Greek letters with marks that their pages lack, and the Cyrillic
// letters that code page 866 lacks, by the letters they look like.
constexpr StandIn letterGroups[] = {
    {0x00C6, "AE"},   {0x00E6, "ae"},    {0x00DF, "ss"},     {0x00DE, "TH"},     {0x00FE, "th"},
    {0x0132, "IJ"},   {0x0133, "ij"},    {0x013F, "L·\tL."}, {0x0140, "l·\tl."}, {0x0149, "'n"},
    {0x0152, "OE"},   {0x0153, "oe"},    {0x01C4, "DZ"},     {0x01C5, "Dz"},     {0x01C6, "dz"},
    {0x01C7, "LJ"},   {0x01C8, "Lj"},    {0x01C9, "lj"},     {0x01CA, "NJ"},     {0x01CB, "Nj"},
    {0x01CC, "nj"},   {0x01E2, "Æ\tAE"}, {0x01E3, "æ\tae"},  {0x01F1, "DZ"},     {0x01F2, "Dz"},
    {0x01F3, "dz"},   {0x01FC, "Æ\tAE"}, {0x01FD, "æ\tae"},  {0x1E9E, "SS"},     {0xFB00, "ff"},
    {0xFB01, "fi"},   {0xFB02, "fl"},    {0xFB03, "ffi"},    {0xFB04, "ffl"},    {0xFB05, "st"},
    {0xFB06, "st"},   {0x0386, "Α"},     {0x0388, "Ε"},      {0x0389, "Η"},      {0x038A, "Ι"},
    {0x038C, "Ο"},    {0x038E, "Υ"},     {0x038F, "Ω"},      {0x0390, "ϊ\tι"},   {0x03AA, "Ι"},
    {0x03AB, "Υ"},    {0x03AC, "α"},     {0x03AD, "ε"},      {0x03AE, "η"},      {0x03AF, "ι"},
    {0x03B0, "ϋ\tυ"}, {0x03CA, "ι"},     {0x03CB, "υ"},      {0x03CC, "ο"},      {0x03CD, "υ"},
    {0x03CE, "ω"},    {0x0406, "I"},     {0x0456, "i"},      {0x0408, "J"},      {0x0458, "j"},
    {0x0405, "S"},    {0x0455, "s"},     {0x0490, "Г"},      {0x0491, "г"},
};

bool isSpace(char32_t ch) {
    return ch == 0x00A0 || ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x202F ||
           ch == 0x205F || ch == 0x3000;
}

// Marks that show nothing of their own: the soft hyphen, zero-width spaces, joiners and
// direction marks, the byte-order mark inside a text, variation selectors, and the combining
// accents, whose letter stays.
bool isInvisibleMark(char32_t ch) {
    return ch == 0x00AD || ch == 0x034F || (ch >= 0x0300 && ch <= 0x036F) ||
           (ch >= 0x200B && ch <= 0x200F) || (ch >= 0x2060 && ch <= 0x2064) || ch == 0xFEFF ||
           (ch >= 0xFE00 && ch <= 0xFE0F) || (ch >= 0xE0100 && ch <= 0xE01EF);
}

std::optional<std::string_view> lookUp(const StandIn* first, const StandIn* last, char32_t ch) {
    for (; first != last; ++first)
        if (first->ch == ch) return first->by;
    return std::nullopt;
}

// The first of the alternatives that the page has every character of, in its bytes.
std::optional<std::string> firstCarried(std::string_view alternatives, CodePage page) {
    while (!alternatives.empty()) {
        const size_t end = std::min(alternatives.find('\t'), alternatives.size());
        const std::string_view utf8 = alternatives.substr(0, end);
        std::string bytes;
        size_t pos = 0;
        char32_t ch = 0;
        while (pos < utf8.size() && decodeUtf8(utf8, pos, ch) == Utf8Result::ok) {
            const int byte = printableByteOf(page, ch);
            if (byte < 0) break;
            bytes += static_cast<char>(byte);
        }
        if (pos == utf8.size()) return bytes;
        alternatives.remove_prefix(std::min(end + 1, alternatives.size()));
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> standInFor(char32_t ch, CodePage page);

void countReplacement(std::vector<Replacement>& replacements, char32_t ch, const std::string& by) {
    for (Replacement& replacement : replacements)
        if (replacement.ch == ch) {
            ++replacement.count;
            return;
        }
    replacements.push_back({ch, by, 1});
}

int typedByteOf(CodePage page, char32_t ch) {
    if (const int byte = printableByteOf(page, ch); byte >= 0) return byte;
    if (ch < 0x80 || isSpace(ch)) return -1;
    const std::optional<std::string> standIn = standInFor(ch, page);
    return standIn && standIn->size() == 1 ? static_cast<uint8_t>((*standIn)[0]) : -1;
}

std::optional<std::string> standInFor(char32_t ch, CodePage page) {
    if (isSpace(ch)) return " ";
    if (isInvisibleMark(ch)) return "";
    if (printableByteOf(page, ch) >= 0) return std::nullopt;
    if (const auto by = lookUp(std::begin(typography), std::end(typography), ch))
        return firstCarried(*by, page);
    if (const auto by = lookUp(std::begin(letterGroups), std::end(letterGroups), ch))
        return firstCarried(*by, page);
    for (const LetterBlock& block : letterBlocks) {
        if (ch < block.first || ch >= block.first + block.bases.size()) continue;
        const std::string_view base = block.bases.substr(ch - block.first, 1);
        if (base != ".") return std::string(base);
    }
    return std::nullopt;
}
