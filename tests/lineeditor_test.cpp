/*
 * Runs the window's line editor on scripted keys and compares what it returns, the text it leaves,
 * the cells on screen and the cursor. One helper does each run from a reset machine: it sets the
 * field's look, queues the keys, edits and gathers the outcome. The colour test then reads the
 * screens that the helper's run left recorded in the shared machine.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/scripted/scripted.h"
#include "tests/support/goldenscreen.h"
#include "window/textwindow.h"

namespace {

const std::string up("\0H", 2), pgDn("\0Q", 2), f1("\0;", 2), f3("\0=", 2), home("\0G", 2),
    left("\0K", 2), right("\0M", 2), end("\0O", 2), del("\0S", 2);

struct Edit {
    // 1 when the text was accepted, 0 when ESC left the field.
    int16_t result;
    std::string text;
    std::string field;  // the field's cells on screen after the edit
    int16_t cursorCol;  // where the console cursor stood at the last key
};

// The field sits where the search dialog has it: window column 4 of row 2 of a window whose
// left is 21, so on screen columns 25 on of row 12.
Edit edit(const std::string& initial, const std::string& keys, int16_t width = 32,
          int16_t pad = 0) {
    resetMachine();
    // These globals shape the field: background 1 is the high digit of the attribute 0x1E checked
    // in the last test, and 0xB0 is the glyph that fill() expects in unused cells.
    fieldBackground = 1;
    fillChar = 0xB0;
    TextWindow window(0, 10, 38, 5, 0, 7);
    char text[82] = {};
    std::strcpy(text, initial.c_str());
    scriptKeys(keys);
    // Must be on before the edit: the cursor is hidden again by the time editLine returns, so its
    // last place can only be taken from a recorded screen.
    machine.recordScreens = true;
    const int16_t result = window.editLine(text, 4, 2, width, pad);
    // A script has to end with the key that leaves the field, and with nothing after it.
    EXPECT_FALSE(keyWaiting()) << "keys left over";
    EXPECT_EQ(console.cursorShape, CursorShape::hidden);
    // The field's colours must not stay behind in the window, which was opened with black on 7.
    EXPECT_EQ(window.attribute, 0x70);
    // Screen columns count from 1 and string positions from 0, so column 25 is position 24. The
    // cursor is given relative to the field, 0 being its first cell.
    return {result, text, screenRow(12).substr(24, static_cast<size_t>(width)),
            static_cast<int16_t>(machine.screens.back().cursorCol - 25)};
}

std::string fill(size_t n) {
    return std::string(n, '\xB0');
}

}  // namespace

// F3, Up and PgDn leave the field only as the first key; later they are ignored. ESC gives back
// the initial text, though the screen still shows the edits, as in "ESC after changes". Padding
// goes into the text while the screen keeps the fill glyph. In a full field the cursor stays on
// the last cell, 31 of 32. Typing first replaces a default, but a move first keeps it: "old",
// Right, 'x' inserts at 1, giving "oxld" with the cursor at 2.
TEST(EntryField, KeyScripts) {
    struct Case {
        std::string name, initial, keys;
        int16_t width, pad;
        Edit want;
    };
    // clang-format off
    const Case cases[] = {
        {"typed", "", "abc\r", 32, 0, {1, "abc", "abc" + fill(29), 3}},
        {"tab empties the text", "tab\there", "\x1b", 32, 0, {0, "", fill(32), 0}},
        {"letter above 127 empties it", "caf\x82", "\x1b", 32, 0, {0, "", fill(32), 0}},
        {"ESC first", "old", "\x1b", 32, 0, {0, "old", "old" + fill(29), 0}},
        {"Enter first", "old", "\r", 32, 0, {1, "old", "old" + fill(29), 0}},
        {"F3 first", "old", f3, 32, 0, {1, "old", "old" + fill(29), 0}},
        {"Up first", "old", up, 32, 0, {1, "old", "old" + fill(29), 0}},
        {"PgDn first", "", pgDn, 32, 0, {1, "", fill(32), 0}},
        {"exit keys later do nothing", "", "a" + up + pgDn + f1 + "b\r", 32, 0, {1, "ab", "ab" + fill(30), 2}},
        {"a full field", "", std::string(32, 'q') + "\r", 32, 0, {1, std::string(32, 'q'), std::string(32, 'q'), 31}},
        {"nothing to move or delete", "abc", "\b" + left + end + right + del + "\r", 32, 0, {1, "abc", "abc" + fill(29), 3}},
        {"End in a full field", "abcde", end + "\r", 5, 0, {1, "abcde", "abcde", 4}},
        {"Backspace at the end", "", "abc\b\r", 32, 0, {1, "ab", "ab" + fill(30), 2}},
        {"ESC after changes", "old", end + "xy\x1b", 32, 0, {0, "old", "oldxy" + fill(27), 5}},
        {"pad after Enter", "ab", "\r", 5, 1, {1, "ab   ", "ab" + fill(3), 0}},
        {"pad after ESC", "ab", "\x1b", 5, 1, {0, "ab   ", "ab" + fill(3), 0}},
        {"letters above 126 are dropped", "", "\x82" "a\r", 32, 0, {1, "a", "a" + fill(31), 1}},
        // Decisions: a character typed inside the text is inserted; a full field drops it.
        {"inserted inside", "", "abd" + left + "c\r", 32, 0, {1, "abcd", "abcd" + fill(28), 3}},
        {"full field drops it", "", "abcde" + home + "x\r", 5, 0, {1, "abcde", "abcde", 0}},
        {"Del inside", "abc", del + "\r", 32, 0, {1, "bc", "bc" + fill(30), 0}},
        {"Home and Left then Backspace", "", "abcd" + home + right + right + "\b\r", 32, 0, {1, "acd", "acd" + fill(29), 1}},
        // A remembered text is a default: a first printable key starts a new one.
        {"default replaced", "old text", "new\r", 32, 0, {1, "new", "new" + fill(29), 3}},
        {"default edited after a move", "old", right + "x\r", 32, 0, {1, "oxld", "oxld" + fill(28), 2}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Edit got = edit(c.initial, c.keys, c.width, c.pad);
        EXPECT_EQ(got.result, c.want.result) << c.name;
        EXPECT_EQ(got.text, c.want.text) << c.name;
        EXPECT_EQ(got.field, c.want.field) << c.name;
        EXPECT_EQ(got.cursorCol, c.want.cursorCol) << c.name;
    }
}

TEST(EntryField, DrawsInTheFieldColoursWithTheCursorShowing) {
    edit("", "hi\r");
    // The default width of 32 covers columns 25 to 56, unused cells included; the columns on
    // either side catch a field drawn one cell too wide.
    for (int col = 25; col <= 56; ++col) EXPECT_EQ(attributeAt(col, 12), 0x1E) << col;
    EXPECT_EQ(attributeAt(24, 12), 0x00);  // nothing outside the field
    EXPECT_EQ(attributeAt(57, 12), 0x00);
    // These were recorded while the editor ran, so the cursor shows in each, although the helper
    // has already checked that it is hidden afterwards.
    for (const ScreenRecord& screen : machine.screens) {
        EXPECT_TRUE(screen.cursorVisible);
        EXPECT_EQ(screen.cursorRow, 12);
    }
}
