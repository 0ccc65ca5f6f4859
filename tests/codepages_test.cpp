/*
 * Checks the byte tables of several DOS code pages, and the UTF-8 decoder that goes with them.
 * Code page 437 is checked against itself and a few known glyphs; then the upper half of each page
 * is compared with what iconv makes of the same bytes, and each assigned character is sent back to
 * its byte. The lower half is shared by the pages, so a sample of it is enough there.
 */
#include "data/codepages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>

TEST(CodePage437, EveryByteHasItsOwnGlyphAndPrintableBytesComeBack) {
    std::set<char32_t> seen;
    for (int byte = 1; byte < 256; ++byte) {
        EXPECT_TRUE(seen.insert(glyphOf(CodePage::cp437, static_cast<uint8_t>(byte))).second)
            << "byte " << byte;
        // 0x01 to 0x1F and 0x7F have pictures but no way back from them, so the return trip is
        // asked only of the other bytes.
        if ((byte >= 0x20 && byte < 0x7F) || byte >= 0x80) {
            EXPECT_EQ(printableByteOf(CodePage::cp437,
                                      glyphOf(CodePage::cp437, static_cast<uint8_t>(byte))),
                      byte)
                << "byte " << byte;
        }
    }
    EXPECT_EQ(glyphOf(CodePage::cp437, 0x00), U' ');
    EXPECT_EQ(glyphOf(CodePage::cp437, 0x18), U'↑');
    EXPECT_EQ(glyphOf(CodePage::cp437, 0x7F), U'⌂');
    EXPECT_EQ(glyphOf(CodePage::cp437, 0xB3), U'│');
    EXPECT_EQ(glyphOf(CodePage::cp437, 0xFF), U'\u00A0');
    EXPECT_EQ(glyphUtf8(CodePage::cp437, 0xDF), "▀");
}

TEST(CodePage437, PicturesOfControlBytesAndForeignCharactersAreNotPrintable) {
    EXPECT_EQ(printableByteOf(CodePage::cp437, U'↑'), -1);
    EXPECT_EQ(printableByteOf(CodePage::cp437, U'⌂'), -1);
    EXPECT_EQ(printableByteOf(CodePage::cp437, U'\t'), -1);
    EXPECT_EQ(printableByteOf(CodePage::cp437, U'€'), -1);
    // A second character for one byte: 0xE1 shows as ß, and β is accepted for it as well.
    EXPECT_EQ(printableByteOf(CodePage::cp437, U'β'), 0xE1);
}

// The C library's converters are another reading of the same tables: each byte of each page's
// upper half is the character they make of it, and the bytes they have no character for show
// as blanks and take no character.
TEST(CodePages, TheUpperHalvesAreTheCLibrarysAndEveryCharacterComesBack) {
    for (const CodePage page : codePages) {
        // The enumerators' values are the page numbers, so cp852 asks iconv for CP852.
        const std::string name = "CP" + std::to_string(static_cast<int>(page));
        // With the byte order named, iconv writes no byte-order mark first, so the four bytes it
        // writes are the character itself on a little-endian machine.
        const iconv_t converter = iconv_open("UTF-32LE", name.c_str());
        ASSERT_NE(reinterpret_cast<intptr_t>(converter), -1) << name;
        std::set<char32_t> seen;
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            char in = static_cast<char>(byte);
            char32_t out = 0;
            char* from = &in;
            char* to = reinterpret_cast<char*>(&out);
            size_t inLeft = 1, outLeft = sizeof out;
            // iconv returns 0 when the byte converted exactly, and -1 when the page assigns it no
            // character.
            const bool assigned = iconv(converter, &from, &inLeft, &to, &outLeft) == 0;
            // Puts the converter back in its initial state, so a byte that failed leaves nothing
            // behind for the next one.
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
            const char32_t glyph = glyphOf(page, static_cast<uint8_t>(byte));
            EXPECT_EQ(glyph, assigned ? out : U' ') << name << " byte " << byte;
            // Unassigned bytes all show as the same blank, and a blank goes back to 0x20, so
            // neither check below could hold for them.
            if (!assigned) continue;
            EXPECT_TRUE(seen.insert(glyph).second) << name << " byte " << byte;
            EXPECT_EQ(printableByteOf(page, glyph), byte) << name << " byte " << byte;
        }
        iconv_close(converter);
        EXPECT_EQ(glyphOf(page, 0x01), U'☺') << name;  // the lower half is every page's
        EXPECT_EQ(printableByteOf(page, U' '), 0x20) << name;
    }
    EXPECT_EQ(printableByteOf(CodePage::cp852, U'ł'), 0x88);
    EXPECT_EQ(printableByteOf(CodePage::cp866, U'ж'), 0xA6);
    EXPECT_EQ(printableByteOf(CodePage::cp737, U'ω'), 0xE0);
    EXPECT_EQ(printableByteOf(CodePage::cp857, U'İ'), 0x98);
    EXPECT_EQ(printableByteOf(CodePage::cp850, U'β'), -1);  // the alias is code page 437's
    EXPECT_EQ(codePageNumbered(852), CodePage::cp852);
    // A number with no page here gives an empty optional, not a default page.
    EXPECT_EQ(codePageNumbered(1252), std::nullopt);
}

TEST(CodePage437, Utf8DecodingTellsIncompleteFromInvalid) {
    struct Case {
        std::string bytes;
        Utf8Result result;
        char32_t ch;
        size_t next;
    };
    // clang-format off
    const Case cases[] = {
        {"A", Utf8Result::ok, U'A', 1},
        {"\xC3\xA9", Utf8Result::ok, U'é', 2},
        {"\xE2\x94\x80", Utf8Result::ok, U'─', 3},
        {"\xF0\x9F\x98\x80", Utf8Result::ok, U'\U0001F600', 4},
        {"\xE2\x94", Utf8Result::incomplete, 0, 0},
        {"\xC0\xAF", Utf8Result::invalid, 0, 1},      // overlong
        {"\xED\xA0\x80", Utf8Result::invalid, 0, 1},  // surrogate
        {"\x80", Utf8Result::invalid, 0, 1},
        {"\xC3(", Utf8Result::invalid, 0, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        size_t pos = 0;
        char32_t ch = 0;
        EXPECT_EQ(decodeUtf8(c.bytes, pos, ch), c.result) << testing::PrintToString(c.bytes);
        EXPECT_EQ(pos, c.next) << testing::PrintToString(c.bytes);
        if (c.result == Utf8Result::ok) {
            EXPECT_EQ(ch, c.ch);
        }
    }
}
