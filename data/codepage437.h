#pragma once
// Code page 437, the adapter's character set, and its meeting with Unicode text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The glyph the adapter shows for a byte (0x00 shows as a blank, 0x01 as ☺, 0x7F as ⌂).
char32_t glyphOf(uint8_t byte);
// The glyph as UTF-8: every glyph of the page is one to three bytes. The table is constant
// data, so that a frame writer can copy glyphs without a call or a guard per cell.
struct Utf8Glyph {
    std::array<char, 3> bytes;
    uint8_t size;
};
extern const std::array<Utf8Glyph, 256> utf8Glyphs;
inline std::string_view glyphUtf8(uint8_t code) {
    const Utf8Glyph& glyph = utf8Glyphs[code];
    return {glyph.bytes.data(), glyph.size};
}
// The code page 437 byte of a printable character (U+0020..U+007E and the characters of
// 0x80..0xFF, with a few look-alike aliases), or -1 when it has none. Control characters and
// the pictures of 0x01..0x1F and 0x7F have no byte here: as text they are not printable.
int printableByteOf(char32_t ch);

void appendUtf8(std::string& out, char32_t ch);

enum class Utf8Result : uint8_t { ok, incomplete, invalid };
// Decodes one character at text[pos]; on ok, pos moves past it. On invalid, pos moves past
// the offending byte so that a caller can go on; on incomplete, pos stays.
Utf8Result decodeUtf8(std::string_view text, size_t& pos, char32_t& ch);
