/*
 * Checks the decoder that paints a coded picture into the text page, the encoder that produces
 * such streams, and the parsers for picture sources and the farewell line. The decoding tests
 * clear the page first, because a cell the decoder skips must still hold the clear's space in
 * 0x07, which is how they tell untouched cells from written ones. Results are read straight from
 * textPage, two bytes a cell. The parser tests work on strings alone, and the last two tests
 * decode the program's own menu and exit pictures and compare them with stored screens and with
 * single cells.
 */
#include "screenimage/screenimage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/console.h"
#include "platform/scripted/scripted.h"
#include "tests/support/files.h"
#include "tests/support/goldenscreen.h"
#include "tools/imgpack/imageencoder.h"

namespace {

// The length travels as 16 bits, so a stream built here must stay below 65536 bytes.
void decode(const std::vector<uint8_t>& stream) {
    decodeScreenImage(stream.data(), textPage, static_cast<uint16_t>(stream.size()));
}

// Columns and rows count from 1, and a cell is its character byte followed by its attribute byte.
// Column 16 of row 4 is cell 3 * 80 + 15 = 255, so its character is at offset 510 and its
// attribute at 511.
uint8_t glyphAt(int col, int row) {
    return textPage[2 * ((row - 1) * 80 + col - 1)];
}

// A page cleared as the menu clears it: spaces, light grey on black.
void clearPage() {
    // The reset comes first so that colours or a window left by an earlier test cannot change what
    // the clear writes.
    resetMachine();
    clearConsoleWindow();
}

}  // namespace

// An attribute holds blink in bit 7, the background in bits 4 to 6 and the foreground below. In
// the second case 14 sets the foreground to 0x0E and 17 the background to 1, giving 0x1E. In the
// third, 27 then sets blink, 0x9E, and 18 changes the background to 2, giving 0xAE.
TEST(ScreenImage, CodesWriteCellsAndColours) {
    struct Case {
        std::vector<uint8_t> stream;
        int col, row;  // a cell to look at
        // A space with 0x07 here means that the decoder must not have touched the cell.
        uint8_t ch, attribute;
    };
    // clang-format off
    const Case cases[] = {
        {{'A'}, 1, 1, 'A', 0x00},                       // black on black before any colour
        {{14, 17, 'A'}, 1, 1, 'A', 0x1E},
        {{14, 17, 27, 18, 'A'}, 1, 1, 'A', 0xAE},       // a background keeps fg and blink
        {{14, 17, 27, 3, 'A'}, 1, 1, 'A', 0x93},        // a foreground keeps bg and blink
        {{14, 27, 27, 'A'}, 1, 1, 'A', 0x0E},           // two toggles cancel
        {{25, 0, 'x'}, 2, 1, 'x', 0x00},                // one space
        {{15, 26, 255, '#'}, 16, 4, '#', 0x0F},         // 256 cells: rows 1 to 3 and 16 more
        {{15, 26, 255, '#'}, 17, 4, ' ', 0x07},
        {{26, 0, 0x18}, 1, 1, 0x18, 0x00},              // a byte below 32 as a character
        {{28, 29, 30, 31, 'q'}, 1, 1, 'q', 0x00},       // skipped codes
        {{24, 'r'}, 1, 2, 'r', 0x00},                   // a row code first starts at row 2
        {{25, 99, 24, 'n'}, 1, 2, 'n', 0x00},           // from the row start, not column 21
        {{25, 99, 24, 'n'}, 20, 2, ' ', 0x00},          // the spill stays where the next row
        {{25, 99, 24, 'n'}, 21, 2, ' ', 0x07},          // ... did not overwrite it
        {{'a', 25}, 2, 1, ' ', 0x07},                   // an unfinished run writes nothing
        {{'a', 26, 3}, 2, 1, ' ', 0x07},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Needed for each case: several of them check cells that must remain as cleared, and the
        // previous stream's output would still be there.
        clearPage();
        decode(c.stream);
        EXPECT_EQ(glyphAt(c.col, c.row), c.ch) << testing::PrintToString(c.stream);
        EXPECT_EQ(textPage[2 * ((c.row - 1) * 80 + c.col - 1) + 1], c.attribute)
            << testing::PrintToString(c.stream);
    }
}

TEST(ScreenImage, LengthZeroAndWritesPastThePageTouchNothing) {
    clearPage();
    // A copy of the whole adapter memory, not just the page, so that a stray write behind the page
    // shows up as well. It serves both halves of the test, as the empty stream must change
    // nothing.
    const std::vector<uint8_t> before(adapterMemory, adapterMemory + sizeof adapterMemory);
    const uint8_t stream[] = {'x'};
    decodeScreenImage(stream, textPage, 0);
    EXPECT_EQ(std::vector<uint8_t>(adapterMemory, adapterMemory + sizeof adapterMemory), before);

    // Decoding starts on row 1, so 24 row codes lead to row 25. The run of 100 cells then has room
    // for 80, and the two further row codes aim the z at a row below the page.
    std::vector<uint8_t> past(24, 24);  // row 25
    // The characters are written as int because a braced list of mixed types has no deducible
    // element type.
    for (const int code : {26, 99, int{'@'}, 24, 24, int{'z'}})
        past.push_back(static_cast<uint8_t>(code));
    decode(past);
    // The run is cut at the page's end and not dropped: its 80th cell still arrives.
    EXPECT_EQ(glyphAt(80, 25), '@');
    for (size_t i = pageBytes; i < sizeof adapterMemory; ++i)
        ASSERT_EQ(adapterMemory[i], before[i]) << i;
}

TEST(ScreenImage, EncoderRoundTripsAPictureAndLeavesUnwrittenCellsAlone) {
    // Cells not set below keep a negative attribute, the mark for one the picture leaves alone.
    Picture picture;
    auto set = [&](int col, int row, uint8_t ch, int attribute) {
        picture[static_cast<size_t>((row - 1) * 80 + col - 1)] = {ch, attribute};
    };
    for (int col = 1; col <= 80; ++col) set(col, 1, 0xDB, 0x4C);
    // Blank cells with a background still count as written. The glyph 0x01 set after them is below
    // 32, so as a bare byte the decoder would take it for a colour; it has to go out as a run.
    for (int col = 5; col <= 9; ++col) set(col, 3, ' ', 0x10);
    set(10, 3, 0x01, 0x1E);
    // Columns 11 to 19 left alone between two cells written white on blue: they stay as the
    // clear left them, not blue.
    set(20, 3, 'x', 0x1F);
    set(1, 25, 'e', 0x07);
    const std::vector<uint8_t> stream = encodePicture(picture);
    // One row code for each of the 25 rows, the empty ones included.
    EXPECT_EQ(std::count(stream.begin(), stream.end(), 24), 25);
    EXPECT_EQ(stream.back(), 0);
    // No attribute set above has the blink bit, so the blink toggle must not appear.
    EXPECT_EQ(std::count(stream.begin(), stream.end(), 27), 0);
    // With 25 bytes spent on row codes, at most 34 remain for the cells, so the 80 equal cells of
    // row 1 have to be packed as a run.
    EXPECT_LT(stream.size(), 60u);

    clearPage();
    decode(stream);
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            const PictureCell& cell = picture[static_cast<size_t>((row - 1) * 80 + col - 1)];
            // Whatever the encoder emits to get past such a cell must leave it looking as the
            // clear did.
            if (cell.attribute < 0) {
                ASSERT_EQ(glyphAt(col, row), ' ') << col << "," << row;
                ASSERT_EQ(textPage[2 * ((row - 1) * 80 + col - 1) + 1], 0x07) << col << "," << row;
                continue;
            }
            ASSERT_EQ(glyphAt(col, row), cell.ch) << col << "," << row;
            ASSERT_EQ(textPage[2 * ((row - 1) * 80 + col - 1) + 1], cell.attribute)
                << col << "," << row;
        }
}

TEST(ScreenImage, PictureSourcesThatAreWrongSayWhere) {
    // Each row is 83 bytes: two marks, 80 cells and the line end. The offsets used below to damage
    // a row depend on that.
    std::string rows;
    for (int i = 0; i < 25; ++i) rows += "|" + std::string(80, ' ') + "|\n";
    std::string dots;
    for (int i = 0; i < 25; ++i) dots += "|" + std::string(80, '.') + "|\n";
    const std::string good = "glyphs\n" + rows + "foreground\n" + dots + "background\n" + dots;
    // The undamaged source has to parse, or the refusals below would prove nothing about the
    // damage.
    ASSERT_TRUE(parsePictureSource(good, CodePage::cp437).picture);
    std::string badColour = dots;
    // Index 5 is reported as column 6, since columns count from 1 and include the opening mark.
    badColour[5] = 'G';
    std::string badGlyph = rows;
    badGlyph.replace(3, 1, "\xE2\x82\xAC");  // the euro sign
    std::string unseen = rows;
    unseen.replace(2 * 83 + 10, 1, "T");  // row 3, column 10: its colours are .
    struct Case {
        std::string source;
        int line, col;
        std::string problem;
    };
    // clang-format off
    const Case cases[] = {
        {"glyphs\n|abc|\n", 2, 1, "a row has 80 cells between | marks; this one has 3"},
        {"glyphs\n" + rows + "foreground\n" + badColour, 28, 6, "a colour is a digit of 0123456789ABCDEF or ."},
        {"glyphs\n" + badGlyph, 2, 4, "no code page 437 glyph for this character"},
        {"glyphs\n" + rows, 26, 1, "the layer \"foreground\" needs 25 rows; it has 0"},
        {"# a comment\nblink\n", 2, 1, "expected a layer name or a row between | marks"},
        {"glyphs\n|" + std::string(80, ' ') + "\n", 2, 81, "a row ends with a | mark"},
        {"glyphs\n" + unseen + "foreground\n" + dots + "background\n" + dots, 4, 11,
         "a glyph in a cell whose colours are . (left alone): give it a foreground and a background"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const PictureSource source = parsePictureSource(c.source, CodePage::cp437);
        EXPECT_FALSE(source.picture.has_value()) << c.problem;
        EXPECT_EQ(source.problem, c.problem);
        EXPECT_EQ(source.line, c.line) << c.problem;
        EXPECT_EQ(source.col, c.col) << c.problem;
    }
    // As an editor may save it: with a byte-order mark and CR LF line ends.
    std::string saved = "\xEF\xBB\xBF" + good;
    // After the insertion the line feed sits at at + 1, so the search resumes at at + 2. A smaller
    // step would find the same line feed again and never finish.
    for (size_t at = 0; (at = saved.find('\n', at)) != std::string::npos; at += 2)
        saved.insert(at, "\r");
    const PictureSource windowsSaved = parsePictureSource(saved, CodePage::cp437);
    EXPECT_TRUE(windowsSaved.picture.has_value()) << windowsSaved.problem;
}

// The menu paints its choices over rows 17 and 18: a menu picture must show something there.
TEST(ScreenImage, AMenuPictureMustShowItsChoices) {
    std::string rows, white, black;
    for (int i = 0; i < 25; ++i) {
        // Index 16 is row 17, so the first choice's row has something to show and row 18 is blank.
        rows += "|" + std::string(80, i == 16 ? 'x' : ' ') + "|\n";
        white += "|" + std::string(80, 'F') + "|\n";
        black += "|" + std::string(80, '0') + "|\n";
    }
    PictureSource source = parsePictureSource(
        "glyphs\n" + rows + "foreground\n" + white + "background\n" + black, CodePage::cp437);
    ASSERT_TRUE(source.picture.has_value());
    EXPECT_EQ(menuPictureProblem(source),
              "row 18 shows nothing in columns 27 to 54, where the menu shows its choices");
    EXPECT_EQ(source.line, 19);
    EXPECT_EQ(source.col, 28);
    // Black on black shows nothing either.
    PictureSource unseen = parsePictureSource(
        "glyphs\n" + rows + "foreground\n" + black + "background\n" + black, CodePage::cp437);
    // Row 17 does hold x here, but in black on black, so it is now the first row found wanting.
    EXPECT_NE(menuPictureProblem(unseen).find("row 17 shows nothing"), std::string::npos);
    // The menu picture from the data directory must pass the same check.
    PictureSource menu =
        parsePictureSource(readFile(std::string(DATA_DIR) + "/menuscreen.txt"), CodePage::cp437);
    EXPECT_EQ(menuPictureProblem(menu), "");
}

// The 80 character limit counts what is shown: 80 letters plus a colour code pass, 81 letters do
// not. The accented letter takes two bytes in UTF-8 and becomes the single byte 0x82 in code page
// 437.
TEST(ScreenImage, FarewellLinesAreCheckedAsTheyAreCoded) {
    struct Case {
        std::string line;
        std::string coded;
        // Where the problem begins, counted from 1, or 0 when the line is accepted.
        int col;
        std::string problem;
    };
    // clang-format off
    const Case cases[] = {
        {"|14Bye, caf\xC3\xA9!", "|14Bye, caf\x82!", 0, ""},
        {"|16|12blinking", "|16|12blinking", 0, ""},
        {std::string(80, 'x') + "|07", std::string(80, 'x') + "|07", 0, ""},
        {std::string(81, 'x'), "", 81, "the farewell shows more than 80 characters"},
        {"ok |1x", "", 4, "| begins a colour code: two digits, 00 to 15 a colour, 16 blinking"},
        {"ok |17", "", 4, "| begins a colour code: two digits, 00 to 15 a colour, 16 blinking"},
        {"end |", "", 5, "| begins a colour code: two digits, 00 to 15 a colour, 16 blinking"},
        {"\xE2\x98\xBA smile", "", 1, "this character has no printable code page 437 form"},
        {"bad \xFF", "", 5, "invalid UTF-8"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const FarewellSource farewell = parseFarewell(c.line, CodePage::cp437);
        EXPECT_EQ(farewell.coded, c.coded) << c.line;
        EXPECT_EQ(farewell.col, c.col) << c.line;
        EXPECT_EQ(farewell.problem, c.problem) << c.line;
        // A coded line turned back into text and parsed again must give the same bytes. Refused
        // lines are left out, as they have no coded form.
        if (c.problem.empty()) {
            EXPECT_EQ(
                parseFarewell(farewellText(farewell.coded, CodePage::cp437), CodePage::cp437).coded,
                farewell.coded);
        }
    }
}

TEST(ScreenImage, MenuPictureFollowsItsLayout) {
    clearPage();
    setTextBackground(0);
    clearConsoleWindow();
    decodeScreenImage(menuScreen.bytes, textPage, menuScreen.length);
    expectScreen("menu-picture", textPage);
    const auto text = [](int row, int col, int length) {
        return screenRow(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(length));
    };
    // Every cell of the text must have the attribute, blanks included. The choice rows contain
    // glyphs in 0x00, black on black, which stay unseen until the menu recolours them.
    struct Span {
        int row, col;
        std::string text;
        uint8_t attribute;
    };
    // clang-format off
    const Span spans[] = {
        {12, 27, "D O X", 0x0C},
        {12, 35, "D E P A R T M E N T !", 0x0C},
        {14, 12, "Do you want to read the documentation with our own viewer,", 0x0F},
        {15, 13, "or create an ASCII file of the DoX in your current dir?", 0x0F},
        {17, 27, "\xB0\xB1\xB2", 0x00},
        {17, 30, "  ", 0x00},
        {17, 32, "Use our own viewer", 0x0F},
        {17, 52, "\xB2\xB1\xB0", 0x00},
        {18, 27, "\xB0\xB1\xB2   ", 0x00},
        {18, 33, "Create ASCII DoX   ", 0x0C},
        {18, 52, "\xB2\xB1\xB0", 0x00},
        {20, 25, "\xC4\xCD ", 0x09},
        {20, 28, "Press ESC to exit ZOR-DoX ", 0x0F},
        {20, 54, "\xCD\xC4", 0x09},
    };
    // clang-format on
    for (const Span& span : spans) {
        EXPECT_EQ(text(span.row, span.col, static_cast<int>(span.text.size())), span.text)
            << span.text;
        for (size_t i = 0; i < span.text.size(); ++i)
            EXPECT_EQ(attributeAt(span.col + static_cast<int>(i), span.row), span.attribute)
                << span.text << " +" << i;
    }
    // These are the rows without logo, text or choices; they must look as the clear left them over
    // their full width.
    for (const int row : {1, 2, 3, 4, 5, 11, 13, 16, 19, 21, 22, 23, 24, 25})
        for (int col = 1; col <= 80; ++col) EXPECT_EQ(attributeAt(col, row), 0x07) << row;
    // The logo: block letters in rows 6 to 10, in their colours.
    EXPECT_EQ(glyphAt(20, 6), 0xDB);
    EXPECT_EQ(attributeAt(20, 6), 0x4C);
    EXPECT_EQ(attributeAt(37, 6), 0x7F);
    EXPECT_EQ(attributeAt(50, 6), 0x19);
}

TEST(ScreenImage, ExitPictureKeepsToItsRowsAndColumns) {
    clearPage();
    decodeScreenImage(exitScreen.bytes, textPage, exitScreen.length);
    expectScreen("exit-picture", textPage);
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            // The picture may use rows 1 to 22 and columns 1 to 72. Outside that area the clear's
            // 0x07 has to survive.
            const bool inside = row <= 22 && col <= 72;
            if (!inside) {
                ASSERT_EQ(attributeAt(col, row), 0x07) << col << "," << row;
            }
        }
    // Offset 8 is column 9, so the bar of half blocks runs through column 71.
    EXPECT_EQ(screenRow(22).substr(8, 63), std::string(63, '\xDF'));
    // The stream ends in a 0 byte, just as the encoder's output does in the round trip test.
    EXPECT_EQ(exitScreen.bytes[exitScreen.length - 1], 0);
}
