#include "tools/docpack/standins.h"

#include <iterator>

namespace {

struct StandIn {
    char32_t ch;
    std::string_view by;  // code page 437
};

// What typography has that code page 437 has not. The bullet becomes the code page's bullet
// operator; its own bullet is a control byte's picture.
constexpr StandIn typography[] = {
    {0x2010, "-"},    {0x2011, "-"},   {0x2012, "-"},    {0x2013, "-"},   {0x2014, "-"},
    {0x2015, "-"},    {0x2212, "-"},   {0x2018, "'"},    {0x2019, "'"},   {0x201A, "'"},
    {0x201B, "'"},    {0x2032, "'"},   {0x201C, "\""},   {0x201D, "\""},  {0x201E, "\""},
    {0x201F, "\""},   {0x2033, "\""},  {0x2039, "<"},    {0x203A, ">"},   {0x2026, "..."},
    {0x00A9, "(c)"},  {0x00AE, "(R)"}, {0x2122, "(TM)"}, {0x20AC, "EUR"}, {0x00D7, "x"},
    {0x2022, "\xF9"}, {0x2192, "->"},  {0x2190, "<-"},   {0x2194, "<->"}, {0x21D2, "=>"},
    {0x21D0, "<="},
};

// The base letter of each Latin letter that code page 437 lacks, from Unicode's
// decompositions with their marks left out, and by its look where it has none (ł, ø, đ, ħ);
// "." where a block's letter is in the code page, has no one-letter base, or is no letter.
struct LetterBlock {
    char32_t first;
    std::string_view bases;
};
constexpr LetterBlock letterBlocks[] = {
    {0x00C0,  // Latin-1 Supplement, from À
     "AAAA....E.EEIIIID.OOOO..OUUU.Y.....a............d....o..o....y.."},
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

// The letters whose stand-in is more than one letter: ligatures, digraphs, the Icelandic thorn.
constexpr StandIn letterGroups[] = {
    {0x00DE, "TH"},    {0x00FE, "th"}, {0x0132, "IJ"}, {0x0133, "ij"},   {0x013F, "L\xFA"},
    {0x0140, "l\xFA"}, {0x0149, "'n"}, {0x0152, "OE"}, {0x0153, "oe"},   {0x01C4, "DZ"},
    {0x01C5, "Dz"},    {0x01C6, "dz"}, {0x01C7, "LJ"}, {0x01C8, "Lj"},   {0x01C9, "lj"},
    {0x01CA, "NJ"},    {0x01CB, "Nj"}, {0x01CC, "nj"}, {0x01E2, "\x92"}, {0x01E3, "\x91"},
    {0x01F1, "DZ"},    {0x01F2, "Dz"}, {0x01F3, "dz"}, {0x01FC, "\x92"}, {0x01FD, "\x91"},
    {0x1E9E, "SS"},    {0xFB00, "ff"}, {0xFB01, "fi"}, {0xFB02, "fl"},   {0xFB03, "ffi"},
    {0xFB04, "ffl"},   {0xFB05, "st"}, {0xFB06, "st"},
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

}  // namespace

std::optional<std::string_view> standInFor(char32_t ch) {
    if (isSpace(ch)) return " ";
    if (isInvisibleMark(ch)) return "";
    if (const auto by = lookUp(std::begin(typography), std::end(typography), ch)) return by;
    if (const auto by = lookUp(std::begin(letterGroups), std::end(letterGroups), ch)) return by;
    for (const LetterBlock& block : letterBlocks) {
        if (ch < block.first || ch >= block.first + block.bases.size()) continue;
        const std::string_view base = block.bases.substr(ch - block.first, 1);
        if (base != ".") return base;
    }
    return std::nullopt;
}
