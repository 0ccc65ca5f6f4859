/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8. One 256-entry table drives
 * both directions: it is indexed by byte to get a glyph, expanded at compile time into ready-made
 * UTF-8 sequences, and searched backwards to find the byte for a character. The UTF-8 encoder and
 * decoder do not use the table, so they handle code points the code page lacks. Nothing here keeps
 * mutable state; the decoder's progress lives in the caller's position.
 */
#include "data/codepage437.h"

#include <array>

namespace {

// The index is the byte, so the order must not change. Bytes 0x01 to 0x1F and 0x7F hold pictures
// instead of control codes, and 0x00 is a second space beside 0x20.
constexpr std::array<char16_t, 256> glyphs = {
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

// Characters that are commonly typed or written for a code page 437 glyph they resemble.
struct Alias {
    char32_t ch;
    uint8_t byte;
};
// Consulted only after the glyph table has no exact match, so an alias cannot displace a real
// glyph.
constexpr std::array<Alias, 4> aliases = {{
    {U'\u03B2', 0xE1},  // β for ß
    {U'\u03BC', 0xE6},  // μ for µ
    {U'\u2126', 0xEA},  // Ω (ohm sign)
    {U'\u2208', 0xEE},  // ∈ for ε
}};

}  // namespace

char32_t glyphOf(uint8_t byte) {
    return glyphs[byte];
}

// Evaluated at compile time from glyphs, so the two tables cannot drift apart. Three bytes are
// enough because each glyph is a char16_t. Byte 0xDB, for example, is U+2588 and becomes E2 96 88.
constexpr std::array<Utf8Glyph, 256> utf8Glyphs = [] {
    std::array<Utf8Glyph, 256> table{};
    for (size_t i = 0; i < table.size(); ++i) {
        const char32_t ch = glyphs[i];
        Utf8Glyph& glyph = table[i];
        if (ch < 0x80) {
            glyph = {{static_cast<char>(ch)}, 1};
        } else if (ch < 0x800) {
            glyph = {{static_cast<char>(0xC0 | (ch >> 6)), static_cast<char>(0x80 | (ch & 0x3F))},
                     2};
        } else {
            glyph = {
                {static_cast<char>(0xE0 | (ch >> 12)), static_cast<char>(0x80 | ((ch >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (ch & 0x3F))},
                3};
        }
    }
    return table;
}();

// Returns -1 when no printable byte exists. ASCII maps to itself, and the search starts at 0x80,
// so the pictures at 0x01 to 0x1F and 0x7F are not found: U+263A gives -1, although glyphOf(1)
// returns it.
int printableByteOf(char32_t ch) {
    if (ch >= 0x20 && ch <= 0x7E) return static_cast<int>(ch);
    if (ch < 0x80) return -1;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        if (glyphs[static_cast<size_t>(byte)] == ch) return byte;
    for (const Alias& alias : aliases)
        if (alias.ch == ch) return alias.byte;
    return -1;
}

// Does not check ch: surrogates and values above 0x10FFFF are encoded like the rest, but
// decodeUtf8 refuses the result.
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

// Needs pos < text.size(), as the lead byte is read unchecked. On ok, pos moves past the whole
// sequence; on invalid, by one byte; on incomplete, it stays put, so the caller can retry with
// more bytes or must itself stop at the end of input. ch is written only on ok.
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
        ++pos;
        return Utf8Result::invalid;
    }
    for (int i = 1; i < length; ++i) {
        if (pos + static_cast<size_t>(i) >= text.size()) return Utf8Result::incomplete;
        const auto next = static_cast<uint8_t>(text[pos + static_cast<size_t>(i)]);
        if ((next & 0xC0) != 0x80) {
            // Skips only the lead, since the offending byte may start a character: after E2 41,
            // the next call returns 'A'.
            ++pos;
            return Utf8Result::invalid;
        }
        value = (value << 6) | (next & 0x3Fu);
    }
    // Well-formed bits can still be illegal: E0 80 80 yields 0, below the three-byte minimum of
    // 0x800, and F4 90 80 80 yields 0x110000.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return Utf8Result::invalid;
    }
    ch = value;
    pos += static_cast<size_t>(length);
    return Utf8Result::ok;
}
