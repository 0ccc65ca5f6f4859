/*
 * Checks that text windows and message boxes put back the screen they covered. patternPage fills
 * textPage with a pattern and frees the save slots; a test then copies the page, opens and closes
 * windows or shows a box, and compares. An open with argument 1 takes one of the six entries of
 * saveSlots, numbered from 1, and close gives it back; slot 0 means nothing was saved. Key queue,
 * clock and recorded screens come from the scripted machine.
 */
#include "window/windowsave.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "input/messagebox.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/scripted/scripted.h"
#include "tests/support/fixtures.h"
#include "tests/support/goldenscreen.h"
#include "window/textwindow.h"

namespace {

// Returns a copy, so a page taken before a window opens keeps its contents while textPage is drawn
// over.
std::vector<uint8_t> page() {
    return std::vector<uint8_t>(textPage, textPage + pageBytes);
}

// A page where every cell differs, so that a misplaced byte shows.
void patternPage() {
    resetMachine();
    releaseSaveSlots();
    // The row number is added so that rows differ too: byte 0 holds 0 and byte 160, a row below,
    // holds 2081 mod 256 = 33.
    for (int i = 0; i < pageBytes; ++i) textPage[i] = static_cast<uint8_t>(i * 13 + i / 160);
}

}  // namespace

// Left 0 centres the window: for width 38 the saved area starts at (78 - 38) / 2 + 1 = 21 and ends
// at 21 + 38 + 1 = 60. Height 5 from row 10 ends at 10 + 5 + 1 = 16.
TEST(WindowSave, OpenAndCloseGiveBackEveryCellFrameColumnsIncluded) {
    struct Case {
        int16_t left, top, width, height;
        int firstCol, lastCol, firstRow, lastRow;  // the saved area
    };
    // clang-format off
    const Case cases[] = {
        {0, 10, 38, 5, 21, 60, 10, 16},  // the search dialog
        {0, 10, 46, 6, 17, 64, 10, 17},  // the export box
        {0, 11, 39, 1, 20, 60, 11, 13},  // the printing notice
    };
    // clang-format on
    for (const Case& c : cases) {
        patternPage();
        const std::vector<uint8_t> before = page();
        TextWindow window(c.left, c.top, c.width, c.height, 0, 7);
        window.open(1);
        EXPECT_EQ(window.saveSlot, 1);
        EXPECT_TRUE(saveSlots[1].busy);
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col) {
                const int i = 2 * ((row - 1) * 80 + col - 1);
                // The first and last saved columns are excluded: opening saves them but leaves
                // them as they were.
                const bool drawn =
                    row >= c.firstRow && row <= c.lastRow && col > c.firstCol && col < c.lastCol;
                if (!drawn) {
                    ASSERT_EQ(textPage[i], before[static_cast<size_t>(i)]) << col << "," << row;
                    ASSERT_EQ(textPage[i + 1], before[static_cast<size_t>(i + 1)])
                        << col << "," << row;
                }
            }
        window.putString("scribble over it", 1, 1);
        // Damages a saved column that opening does not draw, so that close must restore the full
        // saved width and not just the drawn part.
        textPage[2 * cellOffset(static_cast<int16_t>(c.firstCol),
                                static_cast<int16_t>(c.firstRow))] = '#';
        window.close();
        EXPECT_EQ(page(), before);
        EXPECT_EQ(window.saveSlot, 0);
        EXPECT_FALSE(saveSlots[1].busy);
        EXPECT_EQ(saveSlots[1].buffer, nullptr);
    }
}

TEST(WindowSave, SlotsAreTakenFromTheFirstFreeAndReused) {
    patternPage();
    // The windows cover rows 2 to 4, 6 to 8 and 10 to 12. As they do not overlap, closing them out
    // of order cannot bring back part of another.
    TextWindow a(10, 2, 5, 1, 0, 7), b(10, 6, 5, 1, 0, 7), c(10, 10, 5, 1, 0, 7);
    a.open(1);
    b.open(1);
    EXPECT_EQ(b.saveSlot, 2);
    a.close();
    c.open(1);
    EXPECT_EQ(c.saveSlot, 1);
    c.close();
    b.close();

    TextWindow unsaved(10, 2, 5, 1, 0, 7);
    const std::vector<uint8_t> before = page();
    unsaved.open(0);
    EXPECT_EQ(unsaved.saveSlot, 0);
    EXPECT_FALSE(saveSlots[1].busy);
    const std::vector<uint8_t> drawn = page();
    // Shows that opening did draw something; otherwise the comparison after close would prove
    // nothing.
    EXPECT_NE(drawn, before);
    unsaved.close();
    EXPECT_EQ(page(), drawn);  // nothing was saved, so nothing comes back
}

TEST(WindowSave, ASeventhSavedWindowIsFatal) {
    patternPage();
    std::vector<TextWindow> windows(7, TextWindow(10, 2, 5, 1, 0, 7));
    for (int i = 0; i < 6; ++i) windows[static_cast<size_t>(i)].open(1);
    // The scripted machine reports the program's end as an exception, which lets the test go on
    // and look at what was left behind.
    try {
        windows[6].open(1);
        FAIL() << "the seventh open went through";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 255);
    }
    EXPECT_EQ(machine.standardOutput, "ERROR: Unknown error!");
    EXPECT_EQ(console.cursorShape, CursorShape::normal);
    // Row 3 lies across the open windows and the pattern, so blanks from edge to edge mean the
    // screen was cleared.
    EXPECT_EQ(screenRow(3), std::string(80, ' '));
    // The six windows are never closed here, so their slots are freed by hand.
    releaseSaveSlots();
}

TEST(MessageBox, ShowsCentredWithTheBellForItsTimeAndLeavesKeysWaiting) {
    patternPage();
    const std::vector<uint8_t> before = page();
    machine.recordScreens = true;
    scriptKeys("k");
    messageBox("  End of Search!  ", 0, 12, 0, 7, 1500);
    EXPECT_EQ(page(), before);
    // The scripted clock starts at 0 and is moved on by the delay, so no real time passes.
    EXPECT_EQ(machine.clockMs, 1500u);
    EXPECT_EQ(machine.bells, 1);
    ASSERT_EQ(machine.screens.size(), 1u);  // shown during the delay
    const ScreenRecord& shown = machine.screens[0];
    // Columns and rows count from 1, two bytes to a cell, the character first: column 31 of row 12
    // is byte 1820.
    auto cell = [&](int col, int row) {
        return shown.page[static_cast<size_t>(2 * ((row - 1) * 80 + col - 1))];
    };
    auto attribute = [&](int col, int row) {
        return shown.page[static_cast<size_t>(2 * ((row - 1) * 80 + col - 1) + 1)];
    };
    std::string text;
    for (int col = 31; col <= 48; ++col) text += static_cast<char>(cell(col, 12));
    EXPECT_EQ(text, "  End of Search!  ");
    for (int col = 31; col <= 48; ++col) {
        // The bevels are half blocks above and below the text. Colours 0 and 7 give the text
        // attribute 0x70.
        EXPECT_EQ(cell(col, 11), 0xDF);
        EXPECT_EQ(attribute(col, 11), 0x7F);
        EXPECT_EQ(cell(col, 13), 0xDC);
        EXPECT_EQ(attribute(col, 12), 0x70);
    }
    for (const int col : {29, 30, 49, 50})  // outside the bevels the screen stays
        EXPECT_EQ(cell(col, 11), before[static_cast<size_t>(2 * (10 * 80 + col - 1))]) << col;
    EXPECT_TRUE(keyWaiting());  // the key typed meanwhile is still there
    EXPECT_EQ(readKeyByte(), 'k');
}

// A delay of 0 means wait for a key: 'x' ends the box and is used up, 'y' stays queued and the
// clock does not move.
TEST(MessageBox, WithoutADelayItWaitsForAKeyAndConsumesIt) {
    patternPage();
    scriptKeys("xy");
    messageBox("  Printer not ready!  ", 0, 12, 0, 7, 0);
    EXPECT_EQ(machine.clockMs, 0u);
    EXPECT_EQ(readKeyByte(), 'y');
}

TEST(MessageBox, ColumnOneElsewhereThanRowOneIsCentredByTheWindowRule) {
    patternPage();
    machine.recordScreens = true;
    messageBox("  hello  ", 1, 5, 0, 7, 10);
    const ScreenRecord& shown = machine.screens.at(0);
    // left 0 with top 4 centres the window: left (78 - 9) / 2 + 1 = 35, text from column 36.
    EXPECT_EQ(shown.page[static_cast<size_t>(2 * (4 * 80 + 35) + 0)], ' ');
    // Offset 37 is column 38: the text starts in column 36 with two blanks.
    EXPECT_EQ(shown.page[static_cast<size_t>(2 * (4 * 80 + 37))], 'h');
}
