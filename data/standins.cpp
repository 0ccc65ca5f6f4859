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

namespace {

// Every letter of the code pages that is a letter and one mark, from Unicode's canonical
// decompositions: the letter, the mark and what they make.
struct Composition {
    char32_t letter, mark, composed;
};
constexpr Composition compositions[] = {
    {0x0041, 0x0300, 0x00C0}, {0x0041, 0x0301, 0x00C1}, {0x0041, 0x0302, 0x00C2},
    {0x0041, 0x0303, 0x00C3}, {0x0041, 0x0306, 0x0102}, {0x0041, 0x0308, 0x00C4},
    {0x0041, 0x030A, 0x00C5}, {0x0041, 0x0328, 0x0104}, {0x0043, 0x0301, 0x0106},
    {0x0043, 0x030C, 0x010C}, {0x0043, 0x0327, 0x00C7}, {0x0044, 0x030C, 0x010E},
    {0x0045, 0x0300, 0x00C8}, {0x0045, 0x0301, 0x00C9}, {0x0045, 0x0302, 0x00CA},
    {0x0045, 0x0308, 0x00CB}, {0x0045, 0x030C, 0x011A}, {0x0045, 0x0328, 0x0118},
    {0x0047, 0x0306, 0x011E}, {0x0049, 0x0300, 0x00CC}, {0x0049, 0x0301, 0x00CD},
    {0x0049, 0x0302, 0x00CE}, {0x0049, 0x0307, 0x0130}, {0x0049, 0x0308, 0x00CF},
    {0x004C, 0x0301, 0x0139}, {0x004C, 0x030C, 0x013D}, {0x004E, 0x0301, 0x0143},
    {0x004E, 0x0303, 0x00D1}, {0x004E, 0x030C, 0x0147}, {0x004F, 0x0300, 0x00D2},
    {0x004F, 0x0301, 0x00D3}, {0x004F, 0x0302, 0x00D4}, {0x004F, 0x0303, 0x00D5},
    {0x004F, 0x0308, 0x00D6}, {0x004F, 0x030B, 0x0150}, {0x0052, 0x0301, 0x0154},
    {0x0052, 0x030C, 0x0158}, {0x0053, 0x0301, 0x015A}, {0x0053, 0x030C, 0x0160},
    {0x0053, 0x0327, 0x015E}, {0x0054, 0x030C, 0x0164}, {0x0054, 0x0327, 0x0162},
    {0x0055, 0x0300, 0x00D9}, {0x0055, 0x0301, 0x00DA}, {0x0055, 0x0302, 0x00DB},
    {0x0055, 0x0308, 0x00DC}, {0x0055, 0x030A, 0x016E}, {0x0055, 0x030B, 0x0170},
    {0x0059, 0x0301, 0x00DD}, {0x005A, 0x0301, 0x0179}, {0x005A, 0x0307, 0x017B},
    {0x005A, 0x030C, 0x017D}, {0x0061, 0x0300, 0x00E0}, {0x0061, 0x0301, 0x00E1},
    {0x0061, 0x0302, 0x00E2}, {0x0061, 0x0303, 0x00E3}, {0x0061, 0x0306, 0x0103},
    {0x0061, 0x0308, 0x00E4}, {0x0061, 0x030A, 0x00E5}, {0x0061, 0x0328, 0x0105},
    {0x0063, 0x0301, 0x0107}, {0x0063, 0x030C, 0x010D}, {0x0063, 0x0327, 0x00E7},
    {0x0064, 0x030C, 0x010F}, {0x0065, 0x0300, 0x00E8}, {0x0065, 0x0301, 0x00E9},
    {0x0065, 0x0302, 0x00EA}, {0x0065, 0x0308, 0x00EB}, {0x0065, 0x030C, 0x011B},
    {0x0065, 0x0328, 0x0119}, {0x0067, 0x0306, 0x011F}, {0x0069, 0x0300, 0x00EC},
    {0x0069, 0x0301, 0x00ED}, {0x0069, 0x0302, 0x00EE}, {0x0069, 0x0308, 0x00EF},
    {0x006C, 0x0301, 0x013A}, {0x006C, 0x030C, 0x013E}, {0x006E, 0x0301, 0x0144},
    {0x006E, 0x0303, 0x00F1}, {0x006E, 0x030C, 0x0148}, {0x006F, 0x0300, 0x00F2},
    {0x006F, 0x0301, 0x00F3}, {0x006F, 0x0302, 0x00F4}, {0x006F, 0x0303, 0x00F5},
    {0x006F, 0x0308, 0x00F6}, {0x006F, 0x030B, 0x0151}, {0x0072, 0x0301, 0x0155},
    {0x0072, 0x030C, 0x0159}, {0x0073, 0x0301, 0x015B}, {0x0073, 0x030C, 0x0161},
    {0x0073, 0x0327, 0x015F}, {0x0074, 0x030C, 0x0165}, {0x0074, 0x0327, 0x0163},
    {0x0075, 0x0300, 0x00F9}, {0x0075, 0x0301, 0x00FA}, {0x0075, 0x0302, 0x00FB},
    {0x0075, 0x0308, 0x00FC}, {0x0075, 0x030A, 0x016F}, {0x0075, 0x030B, 0x0171},
    {0x0079, 0x0301, 0x00FD}, {0x0079, 0x0308, 0x00FF}, {0x007A, 0x0301, 0x017A},
    {0x007A, 0x0307, 0x017C}, {0x007A, 0x030C, 0x017E}, {0x0391, 0x0301, 0x0386},
    {0x0395, 0x0301, 0x0388}, {0x0397, 0x0301, 0x0389}, {0x0399, 0x0301, 0x038A},
    {0x0399, 0x0308, 0x03AA}, {0x039F, 0x0301, 0x038C}, {0x03A5, 0x0301, 0x038E},
    {0x03A5, 0x0308, 0x03AB}, {0x03A9, 0x0301, 0x038F}, {0x03B1, 0x0301, 0x03AC},
    {0x03B5, 0x0301, 0x03AD}, {0x03B7, 0x0301, 0x03AE}, {0x03B9, 0x0301, 0x03AF},
    {0x03B9, 0x0308, 0x03CA}, {0x03BF, 0x0301, 0x03CC}, {0x03C5, 0x0301, 0x03CD},
    {0x03C5, 0x0308, 0x03CB}, {0x03C9, 0x0301, 0x03CE}, {0x0406, 0x0308, 0x0407},
    {0x0415, 0x0308, 0x0401}, {0x0418, 0x0306, 0x0419}, {0x0423, 0x0306, 0x040E},
    {0x0435, 0x0308, 0x0451}, {0x0438, 0x0306, 0x0439}, {0x0443, 0x0306, 0x045E},
    {0x0456, 0x0308, 0x0457}};

}  // namespace

char32_t composedOf(char32_t letter, char32_t mark) {
    for (const Composition& composition : compositions)
        if (composition.letter == letter && composition.mark == mark) return composition.composed;
    return 0;
}
