/*
 * Translates between the bytes of the DOS code pages and Unicode: byte to glyph, byte to UTF-8,
 * character to byte, and small letter to capital. The glyph lists are the source; the UTF-8 forms,
 * the sorted codes and the capitals are computed from them at compile time, so a changed glyph
 * carries through to all three. A page is found by its place in codePages, and each per-page array
 * must therefore keep that order. The tables are constant, with nothing to set up before the first
 * call. The UTF-8 encoder and decoder at the end know no page.
 */
#include "data/codepages.h"

#include <algorithm>
#include <utility>

namespace {

// The glyphs of 0x00..0x7F, which every page shares: ASCII, and the pictures the adapter shows
// for the control bytes.
constexpr std::array<char16_t, 128> lowerHalf = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
    u' ',      u'!',      u'"',      u'#',      u'$',      u'%',      u'&',      u'\'',
    u'(',      u')',      u'*',      u'+',      u',',      u'-',      u'.',      u'/',
    u'0',      u'1',      u'2',      u'3',      u'4',      u'5',      u'6',      u'7',
    u'8',      u'9',      u':',      u';',      u'<',      u'=',      u'>',      u'?',
    u'@',      u'A',      u'B',      u'C',      u'D',      u'E',      u'F',      u'G',
    u'H',      u'I',      u'J',      u'K',      u'L',      u'M',      u'N',      u'O',
    u'P',      u'Q',      u'R',      u'S',      u'T',      u'U',      u'V',      u'W',
    u'X',      u'Y',      u'Z',      u'[',      u'\\',     u']',      u'^',      u'_',
    u'`',      u'a',      u'b',      u'c',      u'd',      u'e',      u'f',      u'g',
    u'h',      u'i',      u'j',      u'k',      u'l',      u'm',      u'n',      u'o',
    u'p',      u'q',      u'r',      u's',      u't',      u'u',      u'v',      u'w',
    u'x',      u'y',      u'z',      u'{',      u'|',      u'}',      u'~',      u'\u2302',
};

using UpperHalf = std::array<char16_t, 128>;

// The upper halves as DOS had them. Code page 857 leaves 0xD5, 0xE7 and 0xF2 unassigned in the
// table its makers published; they show as blanks and no character is coded as them.
constexpr UpperHalf upper437 = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

// Entry i is the glyph of byte 0x80 + i. Accented letters take the place of some line pieces here:
// 0xB5 is ╡ in page 437 but Á in this one, so a frame drawn with mixed single and double lines
// does not survive a change of page.
constexpr UpperHalf upper850 = {
    // Western Europe
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00F8', u'\u00A3', u'\u00D8', u'\u00D7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u00AE', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u00C1', u'\u00C2', u'\u00C0',
    u'\u00A9', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u00A2', u'\u00A5', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u00E3', u'\u00C3',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u00A4',
    u'\u00F0', u'\u00D0', u'\u00CA', u'\u00CB', u'\u00C8', u'\u0131', u'\u00CD', u'\u00CE',
    u'\u00CF', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u00A6', u'\u00CC', u'\u2580',
    u'\u00D3', u'\u00DF', u'\u00D4', u'\u00D2', u'\u00F5', u'\u00D5', u'\u00B5', u'\u00FE',
    u'\u00DE', u'\u00DA', u'\u00DB', u'\u00D9', u'\u00FD', u'\u00DD', u'\u00AF', u'\u00B4',
    u'\u00AD', u'\u00B1', u'\u2017', u'\u00BE', u'\u00B6', u'\u00A7', u'\u00F7', u'\u00B8',
    u'\u00B0', u'\u00A8', u'\u00B7', u'\u00B9', u'\u00B3', u'\u00B2', u'\u25A0', u'\u00A0',
};

// Many of these letters lie in Latin Extended-A, where capitalOf goes by odd and even codes. The
// bytes follow no such pattern: ą is 0xA5 and Ą 0xA4, but ł is 0x88 and Ł 0x9D.
constexpr UpperHalf upper852 = {
    // Central Europe
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u016F', u'\u0107', u'\u00E7',
    u'\u0142', u'\u00EB', u'\u0150', u'\u0151', u'\u00EE', u'\u0179', u'\u00C4', u'\u0106',
    u'\u00C9', u'\u0139', u'\u013A', u'\u00F4', u'\u00F6', u'\u013D', u'\u013E', u'\u015A',
    u'\u015B', u'\u00D6', u'\u00DC', u'\u0164', u'\u0165', u'\u0141', u'\u00D7', u'\u010D',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u0104', u'\u0105', u'\u017D', u'\u017E',
    u'\u0118', u'\u0119', u'\u00AC', u'\u017A', u'\u010C', u'\u015F', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u00C1', u'\u00C2', u'\u011A',
    u'\u015E', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u017B', u'\u017C', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u0102', u'\u0103',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u00A4',
    u'\u0111', u'\u0110', u'\u010E', u'\u00CB', u'\u010F', u'\u0147', u'\u00CD', u'\u00CE',
    u'\u011B', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u0162', u'\u016E', u'\u2580',
    u'\u00D3', u'\u00DF', u'\u00D4', u'\u0143', u'\u0144', u'\u0148', u'\u0160', u'\u0161',
    u'\u0154', u'\u00DA', u'\u0155', u'\u0170', u'\u00FD', u'\u00DD', u'\u0163', u'\u00B4',
    u'\u00AD', u'\u02DD', u'\u02DB', u'\u02C7', u'\u02D8', u'\u00A7', u'\u00F7', u'\u00B8',
    u'\u00B0', u'\u00A8', u'\u02D9', u'\u0171', u'\u0158', u'\u0159', u'\u25A0', u'\u00A0',
};

constexpr UpperHalf upper857 = {
    // Turkish
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u0131', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u0130', u'\u00D6', u'\u00DC', u'\u00F8', u'\u00A3', u'\u00D8', u'\u015E', u'\u015F',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u011E', u'\u011F',
    u'\u00BF', u'\u00AE', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u00C1', u'\u00C2', u'\u00C0',
    u'\u00A9', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u00A2', u'\u00A5', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u00E3', u'\u00C3',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u00A4',
    u'\u00BA', u'\u00AA', u'\u00CA', u'\u00CB', u'\u00C8', u' ',      u'\u00CD', u'\u00CE',
    u'\u00CF', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u00A6', u'\u00CC', u'\u2580',
    u'\u00D3', u'\u00DF', u'\u00D4', u'\u00D2', u'\u00F5', u'\u00D5', u'\u00B5', u' ',
    u'\u00D7', u'\u00DA', u'\u00DB', u'\u00D9', u'\u00EC', u'\u00FF', u'\u00AF', u'\u00B4',
    u'\u00AD', u'\u00B1', u' ',      u'\u00BE', u'\u00B6', u'\u00A7', u'\u00F7', u'\u00B8',
    u'\u00B0', u'\u00A8', u'\u00B7', u'\u00B9', u'\u00B3', u'\u00B2', u'\u25A0', u'\u00A0',
};

// The small letters are split around the line pieces: а to п at 0xA0..0xAF, р to я at 0xE0..0xEF.
// No single offset leads to the capitals, since 0xA0 goes to 0x80 but 0xE0 to 0x90. The bytes
// 0xB0..0xDF are the same as in page 437.
constexpr UpperHalf upper866 = {
    // Cyrillic
    u'\u0410', u'\u0411', u'\u0412', u'\u0413', u'\u0414', u'\u0415', u'\u0416', u'\u0417',
    u'\u0418', u'\u0419', u'\u041A', u'\u041B', u'\u041C', u'\u041D', u'\u041E', u'\u041F',
    u'\u0420', u'\u0421', u'\u0422', u'\u0423', u'\u0424', u'\u0425', u'\u0426', u'\u0427',
    u'\u0428', u'\u0429', u'\u042A', u'\u042B', u'\u042C', u'\u042D', u'\u042E', u'\u042F',
    u'\u0430', u'\u0431', u'\u0432', u'\u0433', u'\u0434', u'\u0435', u'\u0436', u'\u0437',
    u'\u0438', u'\u0439', u'\u043A', u'\u043B', u'\u043C', u'\u043D', u'\u043E', u'\u043F',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u0440', u'\u0441', u'\u0442', u'\u0443', u'\u0444', u'\u0445', u'\u0446', u'\u0447',
    u'\u0448', u'\u0449', u'\u044A', u'\u044B', u'\u044C', u'\u044D', u'\u044E', u'\u044F',
    u'\u0401', u'\u0451', u'\u0404', u'\u0454', u'\u0407', u'\u0457', u'\u040E', u'\u045E',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u2116', u'\u00A4', u'\u25A0', u'\u00A0',
};

// Sigma has two small forms, σ at 0xA9 and ς at 0xAA, which share the capital at 0x91, so folding
// to capitals cannot be undone byte by byte. The bytes 0xB0..0xDF are the same as in page 437.
constexpr UpperHalf upper737 = {
    // Greek
    u'\u0391', u'\u0392', u'\u0393', u'\u0394', u'\u0395', u'\u0396', u'\u0397', u'\u0398',
    u'\u0399', u'\u039A', u'\u039B', u'\u039C', u'\u039D', u'\u039E', u'\u039F', u'\u03A0',
    u'\u03A1', u'\u03A3', u'\u03A4', u'\u03A5', u'\u03A6', u'\u03A7', u'\u03A8', u'\u03A9',
    u'\u03B1', u'\u03B2', u'\u03B3', u'\u03B4', u'\u03B5', u'\u03B6', u'\u03B7', u'\u03B8',
    u'\u03B9', u'\u03BA', u'\u03BB', u'\u03BC', u'\u03BD', u'\u03BE', u'\u03BF', u'\u03C0',
    u'\u03C1', u'\u03C3', u'\u03C2', u'\u03C4', u'\u03C5', u'\u03C6', u'\u03C7', u'\u03C8',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03C9', u'\u03AC', u'\u03AD', u'\u03AE', u'\u03CA', u'\u03AF', u'\u03CC', u'\u03CD',
    u'\u03CB', u'\u03CE', u'\u0386', u'\u0388', u'\u0389', u'\u038A', u'\u038C', u'\u038E',
    u'\u038F', u'\u00B1', u'\u2265', u'\u2264', u'\u03AA', u'\u03AB', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

// The order must be that of codePages, because the index from indexOf is used here unchecked. A
// page added there but not here would leave a null pointer at the end, which the compile-time
// tables below could not read, so the build would stop.
constexpr std::array<const UpperHalf*, codePages.size()> upperHalves = {
    &upper437, &upper850, &upper852, &upper857, &upper866, &upper737};

constexpr size_t indexOf(CodePage page) {
    // A page that is not in the list yields codePages.size(), one past the last table. Callers
    // must hold one of the listed pages; codePageNumbered is the way to get one from a number.
    return static_cast<size_t>(std::find(codePages.begin(), codePages.end(), page) -
                               codePages.begin());
}

// Takes a page's index, not its number, and a byte below 256. The upper list starts at 0x80, so
// byte 0x82 reads its entry 2.
constexpr char16_t glyphIn(size_t page, size_t byte) {
    return byte < 0x80 ? lowerHalf[byte] : (*upperHalves[page])[byte - 0x80];
}

// Characters that are commonly typed or written for a code page 437 glyph they resemble: that
// page drew 0xE1 for both ß and β, and its µ and Ω serve for the Greek letter and the ohm sign.
struct Alias {
    char32_t ch;
    uint8_t byte;
};
// These are consulted only after the page's own characters, and only one way: β is coded as 0xE1,
// and that byte then shows as ß.
constexpr std::array<Alias, 4> aliases437 = {{
    {U'\u03B2', 0xE1},  // β for ß
    {U'\u03BC', 0xE6},  // μ for µ
    {U'\u2126', 0xEA},  // Ω (ohm sign)
    {U'\u2208', 0xEE},  // ∈ for ε
}};

// Three bytes are enough because the glyphs come from char16_t lists. For example, █ (U+2588)
// becomes E2 96 88 and é (U+00E9) becomes C3 A9. Bytes past size are zero and not part of the
// glyph.
constexpr Utf8Glyph utf8Of(char32_t ch) {
    if (ch < 0x80) return {{static_cast<char>(ch)}, 1};
    if (ch < 0x800)
        return {{static_cast<char>(0xC0 | (ch >> 6)), static_cast<char>(0x80 | (ch & 0x3F))}, 2};
    return {{static_cast<char>(0xE0 | (ch >> 12)), static_cast<char>(0x80 | ((ch >> 6) & 0x3F)),
             static_cast<char>(0x80 | (ch & 0x3F))},
            3};
}

// Filled during compilation, so the references and views handed out point at static data and stay
// valid for the whole run.
constexpr std::array<std::array<Utf8Glyph, 256>, codePages.size()> utf8Tables = [] {
    std::array<std::array<Utf8Glyph, 256>, codePages.size()> tables{};
    for (size_t page = 0; page < tables.size(); ++page)
        for (size_t byte = 0; byte < 256; ++byte) tables[page][byte] = utf8Of(glyphIn(page, byte));
    return tables;
}();

// The printable characters of each page's upper half, sorted, each with its byte.
struct Coded {
    char16_t ch;
    uint8_t byte;
};
using Codes = std::array<Coded, 128>;
// The order by character is what the binary search in byteIn needs. The unassigned bytes of page
// 857 enter as blanks and sort to the front, where byteIn does not look, as it turns away
// characters below U+00A0 first.
constexpr std::array<Codes, codePages.size()> codeTables = [] {
    std::array<Codes, codePages.size()> tables{};
    for (size_t page = 0; page < tables.size(); ++page) {
        for (size_t byte = 0x80; byte < 256; ++byte)
            tables[page][byte - 0x80] = {glyphIn(page, byte), static_cast<uint8_t>(byte)};
        std::sort(tables[page].begin(), tables[page].end(),
                  [](const Coded& a, const Coded& b) { return a.ch < b.ch; });
    }
    return tables;
}();

// The capital letter of the letters the pages have, or the character itself.
constexpr char32_t capitalOf(char32_t ch, bool turkish) {
    if (ch >= U'a' && ch <= U'z') return turkish && ch == U'i' ? U'\u0130' : ch - 0x20;
    if (ch == 0x0131) return U'I';  // dotless ı
    // Covers à to þ, as é (0xE9) to É (0xC9). The division sign 0xF7 sits among the letters and
    // would otherwise turn into the multiplication sign 0xD7. The letter ß (0xDF) lies just below
    // the range and stays as it is.
    if (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7) return ch - 0x20;
    if (ch == 0xFF) return 0x178;
    // Latin Extended-A pairs a capital and its small letter, capital first, but for the runs of
    // Ĺ to ň and of Ź to ž, which begin on an odd code.
    const bool oddFirst = (ch >= 0x139 && ch <= 0x148) || (ch >= 0x179 && ch <= 0x17E);
    // A small letter is the second of its pair: odd in most of the block, as ą (0x105) to Ą
    // (0x104), and even in the two shifted runs, as ł (0x142) to Ł (0x141). The codes left out
    // have no partner beside them; ŉ (0x149), for one, would otherwise become ň.
    if (ch >= 0x100 && ch <= 0x17F && ch != 0x130 && ch != 0x131 && ch != 0x138 && ch != 0x149 &&
        ch != 0x17F && (ch % 2 == 1) != oddFirst)
        return ch - 1;
    // The final sigma needs its own case because 0x3C2 - 0x20 is 0x3A2, which is no letter.
    if (ch >= 0x3B1 && ch <= 0x3C9) return ch == 0x3C2 ? 0x3A3 : ch - 0x20;  // α..ω, ς to Σ
    if (ch == 0x3AC) return 0x386;                                           // ά
    // The accented vowels do not keep the distance of 0x20, so each group has its own: 0x3AD -
    // 0x25 is 0x388 (Έ), and 0x3CD - 0x3F further down is 0x38E (Ύ).
    if (ch >= 0x3AD && ch <= 0x3AF) return ch - 0x25;                        // έ ή ί
    if (ch == 0x3CA || ch == 0x3CB) return ch - 0x20;                        // ϊ ϋ
    if (ch == 0x3CC) return 0x38C;                                           // ό
    if (ch == 0x3CD || ch == 0x3CE) return ch - 0x3F;                        // ύ ώ
    if (ch >= 0x430 && ch <= 0x44F) return ch - 0x20;                        // а..я
    if (ch >= 0x450 && ch <= 0x45F) return ch - 0x50;                        // ѐ..џ
    return ch;
}

// The byte of a character that the page itself holds, or -1. Aliases and control pictures are left
// to printableByteOf and glyphByteOf, so that the capitals computed from this stay within the
// page's real characters.
constexpr int byteIn(size_t page, char32_t ch) {
    if (ch >= 0x20 && ch <= 0x7E) return static_cast<int>(ch);
    // A blank upper-half entry is an unassigned byte, and U+00A0 is the only space there.
    if (ch < 0xA0) return -1;
    const Codes& codes = codeTables[page];
    const auto found = std::lower_bound(codes.begin(), codes.end(), ch,
                                        [](const Coded& a, char32_t b) { return a.ch < b; });
    // The search stops at the first entry not below ch, which may be a different character or the
    // end, so the match has to be confirmed. In page 437, é finds its entry and gives 0x82; ž
    // stops at a later character and gives -1.
    return found != codes.end() && found->ch == ch ? found->byte : -1;
}

// Goes from byte to glyph, to the capital glyph, and back to a byte. It must follow codeTables,
// which byteIn reads while this is being computed.
constexpr std::array<std::array<uint8_t, 256>, codePages.size()> capitalTables = [] {
    std::array<std::array<uint8_t, 256>, codePages.size()> tables{};
    for (size_t page = 0; page < tables.size(); ++page) {
        const bool pc = codePages[page] == CodePage::cp437;
        const bool turkish = codePages[page] == CodePage::cp857;
        for (size_t byte = 0; byte < 256; ++byte) {
            // Each byte starts as its own capital, and this stands when the page lacks the capital
            // form: ÿ (0x98 in page 850) keeps its byte because Ÿ is not there, while é (0x82)
            // becomes 0x90.
            tables[page][byte] = static_cast<uint8_t>(byte);
            // In page 437, é (0x82) thus stays as it is although the page also has É at 0x90.
            if (pc && (byte < 'a' || byte > 'z')) continue;
            const int capital = byteIn(page, capitalOf(glyphIn(page, byte), turkish));
            if (capital >= 0) tables[page][byte] = static_cast<uint8_t>(capital);
        }
    }
    return tables;
}();

}  // namespace

uint8_t upperCaseOf(CodePage page, uint8_t byte) {
    return capitalTables[indexOf(page)][byte];
}

// Lets a caller that folds a whole text look up the page once and then index by byte. The
// reference is to static data.
const std::array<uint8_t, 256>& upperCaseTable(CodePage page) {
    return capitalTables[indexOf(page)];
}

bool typedAsText(CodePage page, uint8_t byte) {
    const char32_t ch = glyphOf(page, byte);
    // Three conditions do the sorting: the blank test drops unassigned bytes, 0xA0 the no-break
    // space, and the range 0x2500..0x25FF the lines, blocks and shapes, ■ at 0xFE included. In
    // page 437, π (0xE3) passes and ░ (0xB0) does not.
    return byte >= 0x80 && ch != U' ' && ch != 0xA0 && (ch < 0x2500 || ch > 0x25FF);
}

// Compares with the enum's values, which are the page numbers themselves: 850 gives cp850, and 851
// gives nothing.
std::optional<CodePage> codePageNumbered(long number) {
    for (const CodePage page : codePages)
        if (static_cast<long>(page) == number) return page;
    return std::nullopt;
}

std::string_view codePageRegion(CodePage page) {
    // In the order of codePages. A page added without a name here would still compile and would
    // return an empty text.
    constexpr std::array<std::string_view, codePages.size()> regions = {
        "United States", "Western Europe", "Central Europe", "Turkish", "Cyrillic", "Greek"};
    return regions[indexOf(page)];
}

char32_t glyphOf(CodePage page, uint8_t byte) {
    return glyphIn(indexOf(page), byte);
}

const std::array<Utf8Glyph, 256>& utf8GlyphsOf(CodePage page) {
    return utf8Tables[indexOf(page)];
}

// The page's own character wins over an alias. In page 437, β is not found and falls to its alias
// 0xE1; in page 737 it has its own byte, 0x99.
int printableByteOf(CodePage page, char32_t ch) {
    if (const int byte = byteIn(indexOf(page), ch); byte >= 0) return byte;
    if (page == CodePage::cp437)
        for (const Alias& alias : aliases437)
            if (alias.ch == ch) return alias.byte;
    return -1;
}

int glyphByteOf(CodePage page, char32_t ch) {
    if (const int byte = printableByteOf(page, ch); byte >= 0) return byte;
    // Tried second, so ¶ gives 0xF4 in page 850, which has it in its upper half, but 0x14 in page
    // 437. Byte 0 is skipped because its blank is already coded as 0x20.
    for (int byte = 0x01; byte < 0x20; ++byte)
        if (glyphIn(indexOf(page), static_cast<size_t>(byte)) == ch) return byte;
    return -1;
}

// Control bytes come out as their pictures, not as controls: a line feed (0x0A) becomes ◙. Text of
// several lines has to be split before it comes here.
std::string utf8Of(CodePage page, std::string_view coded) {
    std::string text;
    for (const char byte : coded) text += glyphUtf8(page, static_cast<uint8_t>(byte));
    return text;
}

// Unlike the glyph tables, this also writes the four-byte form: U+1F600 becomes F0 9F 98 80. It
// checks nothing, so ch must be a valid code point, at most U+10FFFF and no surrogate.
void appendUtf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// The caller must make sure that pos is below text.size(), as the first byte is read without a
// test. On any result but ok, ch is left untouched.
Utf8Result decodeUtf8(std::string_view text, size_t& pos, char32_t& ch) {
    const auto lead = static_cast<uint8_t>(text[pos]);
    int length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        ch = lead;
        ++pos;
        return Utf8Result::ok;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, smallest = 0x10000;
    } else {
        // Comes here for a stray continuation byte (0x80..0xBF), for 0xC0 and 0xC1, which could
        // only begin an overlong form, and for 0xF5 and above, which would exceed U+10FFFF.
        ++pos;
        return Utf8Result::invalid;
    }
    // Each further byte adds six bits: E2 96 88 runs through 0x2, 0x96 and 0x2588. Running out of
    // text is reported only if the bytes so far fit, so E2 96 is incomplete, but E2 41 is invalid
    // at once.
    for (int i = 1; i < length; ++i) {
        if (pos + static_cast<size_t>(i) >= text.size()) return Utf8Result::incomplete;
        const auto next = static_cast<uint8_t>(text[pos + static_cast<size_t>(i)]);
        if ((next & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is read afresh:
            // after E2 41, the next call returns the letter A.
            ++pos;
            return Utf8Result::invalid;
        }
        value = (value << 6) | (next & 0x3Fu);
    }
    // Well-formed bytes can still spell a forbidden value: E0 80 80 is an overlong zero, ED A0 80
    // a surrogate, and F4 90 80 80 is 0x110000.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return Utf8Result::invalid;
    }
    ch = value;
    pos += static_cast<size_t>(length);
    return Utf8Result::ok;
}
