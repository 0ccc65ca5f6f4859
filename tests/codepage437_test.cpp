/*
 * Checks the mapping between code page 437 bytes and Unicode in both directions, and the UTF-8
 * decoder that goes with it. glyphOf has a glyph for control bytes too, while printableByteOf
 * gives back only bytes that stand for text and -1 for the rest. The decoder is judged by its
 * result and by where it leaves the position.
 */
#include "data/codepage437.h"

#include <gtest/gtest.h>

#include <set>

TEST(CodePage437, EveryByteHasItsOwnGlyphAndPrintableBytesComeBack) {
    std::set<char32_t> seen;
    // Byte 0 is left out because it shows as a space, which 0x20 already has, and the set would
    // report a duplicate.
    for (int byte = 1; byte < 256; ++byte) {
        EXPECT_TRUE(seen.insert(glyphOf(static_cast<uint8_t>(byte))).second) << "byte " << byte;
        if ((byte >= 0x20 && byte < 0x7F) || byte >= 0x80) {
            EXPECT_EQ(printableByteOf(glyphOf(static_cast<uint8_t>(byte))), byte)
                << "byte " << byte;
        }
    }
    EXPECT_EQ(glyphOf(0x00), U' ');
    EXPECT_EQ(glyphOf(0x18), U'↑');
    EXPECT_EQ(glyphOf(0x7F), U'⌂');
    EXPECT_EQ(glyphOf(0xB3), U'│');
    EXPECT_EQ(glyphOf(0xFF), U'\u00A0');
    EXPECT_EQ(glyphUtf8(0xDF), "▀");
}

TEST(CodePage437, PicturesOfControlBytesAndForeignCharactersAreNotPrintable) {
    EXPECT_EQ(printableByteOf(U'↑'), -1);
    EXPECT_EQ(printableByteOf(U'⌂'), -1);
    EXPECT_EQ(printableByteOf(U'\t'), -1);
    EXPECT_EQ(printableByteOf(U'€'), -1);
    EXPECT_EQ(printableByteOf(U'β'), 0xE1);
}

TEST(CodePage437, Utf8DecodingTellsIncompleteFromInvalid) {
    struct Case {
        std::string bytes;
        Utf8Result result;
        char32_t ch;
        // Incomplete input leaves the position at 0, so decoding can be tried again with more
        // bytes. Invalid input moves it one byte only, so the bracket after 0xC3 is still there to
        // be read.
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
