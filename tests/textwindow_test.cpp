/*
 * Checks TextWindow by drawing into the emulated text page and reading characters, attributes and
 * the cursor back. Each test begins with a page of known cells and a known screenWindow, set up by
 * the fixture, so that a cell out of place shows. Window coordinates count from 1 inside the
 * frame, column 0 means the cursor for single characters and a centred text for strings, and page
 * positions in the helpers count from 1 as well. The last two tests cover writes that reach past
 * the page or across column 0.
 */
#include "window/textwindow.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/console.h"
#include "platform/scripted/scripted.h"
#include "tests/support/goldenscreen.h"

namespace {

// Windows drawn on a cleared console page (spaces, light grey on black), so that a cell a
// window leaves alone is told from one it wrote.
void clearedPage() {
    resetMachine();
    // A cell is two bytes, the character first and its attribute after it.
    for (int i = 0; i < pageCells; ++i) {
        textPage[2 * i] = ' ';
        textPage[2 * i + 1] = 0x07;
    }
}

class TextWindowTest : public testing::Test {
protected:
    // screenWindow and fillChar are global and outlive a test, so both are set again before each
    // one. fillChar is what a pad of 0 stands for in the padded strings below.
    void SetUp() override {
        clearedPage();
        screenWindow = TextWindow(0, 0, 80, 25, 0, 1);
        fillChar = 0xB0;
    }
};

// Column and row count from 1: column 80 of row 3 is byte 2 * (160 + 79) = 478.
uint8_t glyphAt(int col, int row) {
    return textPage[2 * ((row - 1) * 80 + col - 1)];
}

}  // namespace

// The frame lies just outside the interior, so right is left + width + 1 and bottom is top +
// height + 1. The first case, 38 wide and 5 high at row 10, starts at (80 - 38) / 2 = 21 and so
// ends at column 60 and row 16.
TEST_F(TextWindowTest, ConstructionCentresOnlyWithLeftZeroAndTopNotZero) {
    struct Case {
        int16_t left, top, width, height;
        int16_t wantLeft, wantRight, wantBottom;
    };
    // clang-format off
    const Case cases[] = {
        {0, 10, 38, 5, 21, 60, 16}, {0, 0, 80, 25, 0, 81, 26}, {0, 3, 80, 22, 0, 81, 26},
        {0, 3, 79, 1, 1, 81, 5},    {0, 11, 39, 1, 20, 60, 13}, {0, 10, 46, 6, 17, 64, 17},
        {5, 4, 10, 2, 5, 16, 7},
    };
    // clang-format on
    for (const Case& c : cases) {
        const TextWindow w(c.left, c.top, c.width, c.height, 0, 7);
        EXPECT_EQ(w.left, c.wantLeft) << c.left << "," << c.top << " " << c.width;
        EXPECT_EQ(w.right, c.wantRight);
        EXPECT_EQ(w.bottom, c.wantBottom);
        EXPECT_EQ(w.cursor, cellOffset(w.left, w.top));
        EXPECT_EQ(w.attribute, 0x70);
        EXPECT_EQ(w.saveSlot, 0);
    }
    EXPECT_EQ(screenWindow.attribute, 0x10);
}

// The background goes into the upper four bits and the foreground is combined with it unchanged.
// Foreground 17 over background 1 stays 0x11, because bit 4 of both falls together; adding them
// would give 0x21. The last cell of the page is 24 * 80 + 79 = 1999.
TEST_F(TextWindowTest, AttributesAreNotMasked) {
    EXPECT_EQ(makeAttribute(14, 1), 0x1E);
    EXPECT_EQ(makeAttribute(17, 1), 0x11);
    EXPECT_EQ(makeAttribute(0, 8), 0x80);
    EXPECT_EQ(cellOffset(1, 1), 0);
    EXPECT_EQ(cellOffset(80, 25), 1999);
}

// The column is half the free width, rounded down, plus 1. The first text has 22 characters in 38
// columns: (38 - 22) / 2 + 1 = 9. The second has 15 in 46, where 31 / 2 gives 15 and so column 16.
// The third fills its 39 columns and starts at 1.
TEST_F(TextWindowTest, CentringUsesTheInteriorWidth) {
    const TextWindow dialog(0, 10, 38, 5, 0, 7);
    const TextWindow box(0, 10, 46, 6, 0, 7);
    const TextWindow notice(0, 11, 39, 1, 0, 7);
    EXPECT_EQ(dialog.centerColumn("Enter text string to s"), 9);
    EXPECT_EQ(box.centerColumn("[ Please wait ]"), 16);
    EXPECT_EQ(notice.centerColumn("  Now Printing... Press [^X] to Abort  "), 1);
}

// Writing in the last column leaves the cursor on the first cell of the next row, so the second
// character lands at column 1 of row 4.
TEST_F(TextWindowTest, PutCharAtTheCursorRunsOnAlongThePage) {
    TextWindow w(0, 0, 80, 25, 7, 0);
    w.putChar('a', 80, 3);
    w.putChar('b', 0, 99);  // row is ignored at the cursor
    EXPECT_EQ(glyphAt(80, 3), 'a');
    EXPECT_EQ(glyphAt(1, 4), 'b');
    TextWindow framed(0, 3, 80, 22, 14, 1);
    framed.putChar('c', 1, 1);
    EXPECT_EQ(glyphAt(1, 4), 'c');  // the interior's first cell
}

TEST_F(TextWindowTest, EmptyStringLeavesTheCursor) {
    TextWindow w(4, 4, 20, 3, 7, 0);
    w.putString("abc", 2, 1);
    const int16_t after = w.cursor;
    w.putString("", 5, 2);
    EXPECT_EQ(w.cursor, after);
    // Column 2 of a window whose left is 4 is page column 6, and three characters later the cursor
    // is at 9. Row 1 under top 4 is page row 5.
    EXPECT_EQ(after, cellOffset(4 + 2 + 3, 5));
}

// The field width sets how much is padded and does not cut the text: seven characters in a field
// of five are all written, with no padding after them.
TEST_F(TextWindowTest, PaddedStringsFillTheRestOfTheField) {
    struct Case {
        const char* text;
        int16_t fieldWidth;
        uint8_t pad;
        const char* want;  // columns 1 to 8 of the row
    };
    // clang-format off
    const Case cases[] = {
        {"abcde", 5, '.', "abcde   "},
        {"abcdefg", 5, '.', "abcdefg "},
        {"", 4, '.', "....    "},
        {"ab", 5, 0, "ab\xB0\xB0\xB0   "},
    };
    // clang-format on
    for (const Case& c : cases) {
        clearedPage();
        TextWindow w(0, 0, 80, 25, 7, 0);
        w.putStringPadded(c.text, 1, 1, c.fieldWidth, c.pad);
        EXPECT_EQ(screenRow(1).substr(0, 8), c.want) << c.text;
    }
}

TEST_F(TextWindowTest, ColourCodesColourWhatFollowsAndTakeNoColumns) {
    TextWindow status(0, 1, 80, 1, 0, 7);
    status.putCodedString(" |00Quit |04ESC|00\xB3", 1, 1);
    EXPECT_EQ(screenRow(2).substr(0, 11), " Quit ESC\xB3 ");
    // The ten visible characters fill columns 1 to 10, and only ESC at 7 to 9 has foreground 4.
    // The codes count neither for the column of what follows nor for the cursor.
    for (int col = 1; col <= 10; ++col)
        EXPECT_EQ(attributeAt(col, 2), col >= 7 && col <= 9 ? 0x74 : 0x70) << col;
    EXPECT_EQ(status.cursor, cellOffset(11, 2));

    struct Case {
        const char* text;
        int16_t col;
        int wantCol;  // where the first visible character lands
        uint8_t wantAttribute;
    };
    // clang-format off
    const Case cases[] = {
        {"|16x", 1, 1, 0x80 | 0x70},  // code 16 is blinking black
        {"|-1x", 1, 1, 0xFF},          // a sign sets every upper bit
        {"|14xbcd", 0, 39, 0x7E},      // centred on the visible length 4: (80-4)/2+1
        {"x|", 1, 1, 0x70},            // never past the terminator
        {"x|1", 1, 1, 0x70},
        {"| 9x", 1, 1, 0x79},  // white space before the digits
    };
    // clang-format on
    for (const Case& c : cases) {
        clearedPage();
        TextWindow w(0, 1, 80, 1, 0, 7);
        w.putCodedString(c.text, c.col, 1);
        EXPECT_EQ(glyphAt(c.wantCol, 2), 'x') << c.text;
        EXPECT_EQ(attributeAt(c.wantCol, 2), c.wantAttribute) << c.text;
        // Were the code's characters drawn too, the text's last byte would land in this column.
        // For a four-byte text at column 1 that is column 4, which must still be blank.
        EXPECT_EQ(glyphAt(c.wantCol - 1 + static_cast<int>(std::strlen(c.text)), 2), ' ') << c.text;
    }
}

TEST_F(TextWindowTest, BackgroundPaintKeepsCharactersAndForegrounds) {
    TextWindow w(0, 3, 80, 22, 14, 1);
    w.putString("hello", 1, 1);
    // Sets the blink bit of one cell, 0x1E to 0x9E, to show that the new background replaces all
    // four upper bits.
    textPage[2 * cellOffset(2, 4) + 1] |= 0x80;
    w.paintBackground(2, 1, 4, 3);
    EXPECT_EQ(attributeAt(1, 4), 0x1E);
    EXPECT_EQ(attributeAt(2, 4), 0x4E);  // blink gone
    EXPECT_EQ(attributeAt(4, 4), 0x4E);
    EXPECT_EQ(attributeAt(5, 4), 0x1E);
    EXPECT_EQ(screenRow(4).substr(0, 5), "hello");
    // A width of 0 paints to the end of the row and goes no further: column 80 changes and the
    // next row keeps 0x07.
    w.paintBackground(1, 2, 2, 0);
    EXPECT_EQ(attributeAt(1, 5), 0x27);
    EXPECT_EQ(attributeAt(80, 5), 0x27);
    EXPECT_EQ(attributeAt(1, 6), 0x07);
}

// Only the lower four bits survive: 0x9E with background 2 becomes 0x2E, without the blink bit.
TEST_F(TextWindowTest, SetBackgroundKeepsTheForeground) {
    screenWindow.setBackground(0);
    EXPECT_EQ(screenWindow.attribute, 0x00);
    EXPECT_EQ(screenWindow.fgColor, 0);
    TextWindow w(0, 0, 10, 1, 14, 1);
    w.attribute = 0x9E;
    w.setBackground(2);
    EXPECT_EQ(w.attribute, 0x2E);
}

// The window spans columns 21 to 60 and rows 10 to 16. Its top and bottom edges are half blocks,
// light above and dark below, drawn over the interior's columns only; columns 21 and 60 keep what
// the page had.
TEST_F(TextWindowTest, FrameBevelsTheInteriorAndLeavesTheFrameColumns) {
    TextWindow w(0, 10, 38, 5, 0, 7);
    w.drawFrame();
    for (int col = 21; col <= 60; ++col) {
        const bool interior = col >= 22 && col <= 59;
        EXPECT_EQ(glyphAt(col, 10), interior ? 0xDF : ' ') << col;
        EXPECT_EQ(attributeAt(col, 10), interior ? 0x7F : 0x07) << col;
        EXPECT_EQ(glyphAt(col, 16), interior ? 0xDC : ' ') << col;
        EXPECT_EQ(attributeAt(col, 16), interior ? 0x78 : 0x07) << col;
        EXPECT_EQ(attributeAt(col, 13), interior ? 0x70 : 0x07) << col;
    }
    EXPECT_EQ(w.cursor, cellOffset(60, 15));
}

// The cells on each side and the rows above and below are checked because a one-row window has the
// least room for a count that is off by one.
TEST_F(TextWindowTest, ClearOfAOneRowWindowFillsExactlyItsWidth) {
    TextWindow w(9, 4, 5, 1, 0, 2);
    w.clear();
    EXPECT_EQ(attributeAt(9, 5), 0x07);
    for (int col = 10; col <= 14; ++col) EXPECT_EQ(attributeAt(col, 5), 0x20);
    EXPECT_EQ(attributeAt(15, 5), 0x07);
    EXPECT_EQ(attributeAt(10, 4), 0x07);
    EXPECT_EQ(attributeAt(10, 6), 0x07);
}

TEST_F(TextWindowTest, NothingIsWrittenOffThePage) {
    // Fills the memory behind the page with a known byte, so that a write past cell 1999 is found
    // wherever it lands.
    std::memset(adapterMemory + pageBytes, 0x55, sizeof adapterMemory - pageBytes);
    TextWindow full(0, 3, 80, 22, 14, 1);
    full.putStringPadded("past the end", 75, 22, 20, ' ');  // row 25 and on, past cell 1999
    full.paintBackground(1, 23, 4, 0);                      // row 26
    full.putChar('x', 0, 0);
    for (size_t i = pageBytes; i < sizeof adapterMemory; ++i)
        ASSERT_EQ(adapterMemory[i], 0x55) << i;
    // Columns 75 to 80 hold the first six characters; the rest of the text and its padding are
    // dropped.
    EXPECT_EQ(screenRow(25).substr(74, 6), "past t");
}

// A string is written as its characters one by one would be, wherever it starts: past either
// end of the page, from a centred column left of the window (a text wider than it), and across
// column 0, which is the window's cursor.
TEST_F(TextWindowTest, StringsLandWhereTheirCharactersOneByOneWould) {
    const std::string wide(90, 'w');
    struct Case {
        int16_t col, row;
        const char* text;
        int16_t fieldWidth;
    };
    const Case cases[] = {
        {1, 1, "abc", 10},
        {75, 22, "past the end", 20},
        {0, 5, wide.c_str(), 95},
        {-4, 2, "abcdef", 9},
        {-20, 3, "ab", 30},
        {3, -6, "before the page", 70},
        {0, 4, wide.c_str() + 28, 70},  // 62 columns: centred on column 0, the cursor
        {0, 6, "", 12},                 // the fill's first column is 0
    };
    for (const Case& c : cases) {
        clearedPage();
        TextWindow w(2, 3, 60, 20, 14, 1);
        w.moveTo(7, 9);
        w.putStringPadded(c.text, c.col, c.row, c.fieldWidth, '.');
        const std::vector<uint8_t> written(textPage, textPage + pageBytes);
        // One more character at the cursor makes the cursor's place part of the comparison, even
        // when it is off the page.
        w.putChar('!', 0, 0);
        const std::vector<uint8_t> withCursor(textPage, textPage + pageBytes);

        clearedPage();
        TextWindow byChar(2, 3, 60, 20, 14, 1);
        byChar.moveTo(7, 9);
        // The expected page is drawn one character at a time. From column -4, the fifth character
        // of "abcdef" reaches column 0, and there putChar writes at the cursor instead of at a
        // position.
        int16_t col = c.col == 0 ? byChar.centerColumn(c.text) : c.col;
        for (const char* p = c.text; *p != '\0'; ++p, ++col)
            byChar.putChar(static_cast<uint8_t>(*p), col, c.row);
        const int16_t length = static_cast<int16_t>(std::strlen(c.text));
        // The fill counts from the column the caller gave, even when the text was centred: a
        // 90-character text at column 0 in a field of 95 is filled from column 90 to 94.
        for (int k = 0; k < c.fieldWidth - length; ++k)
            byChar.putChar('.', static_cast<int16_t>(c.col + length + k), c.row);
        EXPECT_EQ(written, std::vector<uint8_t>(textPage, textPage + pageBytes)) << c.text;
        byChar.putChar('!', 0, 0);
        EXPECT_EQ(withCursor, std::vector<uint8_t>(textPage, textPage + pageBytes)) << c.text;
    }
}
