#pragma once
// The adapter's character sets, the DOS code pages, and their meeting with Unicode text. A viewer
// carries its text in one page; every page shares ASCII and the pictures of the control bytes,
// and differs from the others in its upper half.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class CodePage : uint16_t {
    cp437 = 437,  // the PC's own
    cp850 = 850,
    cp852 = 852,
    cp857 = 857,
    cp866 = 866,
    cp737 = 737,
};
// Every page a viewer can carry, in the order that settles a tie between them.
inline constexpr std::array<CodePage, 6> codePages = {CodePage::cp437, CodePage::cp850,
                                                      CodePage::cp852, CodePage::cp857,
                                                      CodePage::cp866, CodePage::cp737};
std::optional<CodePage> codePageNumbered(long number);
// What the page is for, as DOS named it: "Central Europe", "Cyrillic".
std::string_view codePageRegion(CodePage page);

// The glyph the adapter shows for a byte (0x00 shows as a blank, 0x01 as ☺, 0x7F as ⌂).
char32_t glyphOf(CodePage page, uint8_t byte);
// The glyph as UTF-8: every glyph of a page is one to three bytes. The tables are constant
// data, so that a frame writer can copy glyphs without a call or a guard per cell.
struct Utf8Glyph {
    std::array<char, 3> bytes;
    uint8_t size;
};
const std::array<Utf8Glyph, 256>& utf8GlyphsOf(CodePage page);
inline std::string_view glyphUtf8(CodePage page, uint8_t code) {
    const Utf8Glyph& glyph = utf8GlyphsOf(page)[code];
    return {glyph.bytes.data(), glyph.size};
}
// The page's byte of a printable character (U+0020..U+007E and the characters of 0x80..0xFF;
// in code page 437 also a few look-alike aliases), or -1 when it has none. Control characters
// and the pictures of 0x01..0x1F and 0x7F have no byte here: as text they are not printable.
int printableByteOf(CodePage page, char32_t ch);
// The byte a picture or a legend shows the character by: its printable byte, else the control
// byte (0x01..0x1F) whose picture it is; -1 when it has neither.
int glyphByteOf(CodePage page, char32_t ch);
// Text in the page's bytes as UTF-8, one glyph a byte.
std::string utf8Of(CodePage page, std::string_view coded);

// The byte of the capital letter of a letter of the page, or the byte itself. Code page 437
// folds only a to z, as the PC's viewers did; the others fold every letter they have both forms
// of, and code page 857 as Turkish does: i to İ, ı to I.
uint8_t upperCaseOf(CodePage page, uint8_t byte);
// The same for every byte at once: the capital of byte b at b.
const std::array<uint8_t, 256>& upperCaseTable(CodePage page);
// A byte above 127 that a reader may type as text in a viewer of the page: a letter or a sign,
// not a line, a block or a shade of the pictures, and no blank.
bool typedAsText(CodePage page, uint8_t byte);

void appendUtf8(std::string& out, char32_t ch);

enum class Utf8Result : uint8_t { ok, incomplete, invalid };
// Decodes one character at text[pos]; on ok, pos moves past it. On invalid, pos moves past
// the offending byte so that a caller can go on; on incomplete, pos stays.
Utf8Result decodeUtf8(std::string_view text, size_t& pos, char32_t& ch);
