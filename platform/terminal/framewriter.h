#pragma once
// What the terminal shows, and the bytes that bring it to show the text page.
//
// The back-end keeps a copy of every page cell the terminal has been sent; a frame sends only
// the cells that differ, with as few cursor moves and colour changes as it can, and shows
// whole-row moves of the page as terminal scrolls. The page sits centred on black in a
// terminal larger than 80 x 25; the black surround is known as a whole, not cell by cell, so
// that a terminal of any size costs the same memory. The terminal is expected in the state
// the back-end sets up: autowrap off and no output processing, so that a line feed only
// moves down.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ColourDepth : uint8_t {
    sixteen,    // the 16 standard SGR colours
    cube256,    // the nearest colours of the 256-colour palette
    trueColor,  // the exact VGA colours in 24-bit SGR
};

struct FrameOptions {
    ColourDepth colours = ColourDepth::trueColor;
    bool repeat = true;         // REP (CSI n b) for runs of equal ASCII cells
    bool synchronized = false;  // wrap each frame in mode 2026
};

struct TerminalScreen {
    int cols = 0, rows = 0;
    // The page's cells as the terminal shows them, in the page's own layout (glyph,
    // attribute), one 160-byte slot per page row. slotOf names each row's slot, so that a
    // scroll moves 25 indices instead of the cells; a row the terminal may show otherwise
    // than its slot says (one a scroll opened, one written before a resize) is not known.
    std::array<uint8_t, 25 * 160> cells{};
    std::array<uint8_t, 25> slotOf{};
    std::array<bool, 25> rowKnown{};
    bool surroundShown = false;           // the black around the page is on the terminal
    std::array<bool, 25> marginsShown{};  // the black beside each page row
    int cursorCol = -1, cursorRow = -1;   // 0-based terminal cell; -1 when not known
    int cursorVisible = -1;               // 0, 1, or -1 when not known
    int attribute = -1;                   // the SGR state in force; -1 when not known
    bool noticeShown = false;             // the terminal shows the size notice
};

// The page and the console cursor as the program left them.
struct PageView {
    const uint8_t* page;       // 2000 cells of glyph and attribute
    int cursorCol, cursorRow;  // 1-based screen cell
    bool cursorVisible;
};

// Page rows top..bottom (1-based) moved by delta rows (negative: up).
struct RowShift {
    int top, bottom, delta;
};

// A terminal of the given size whose every cell is unknown, as after a resize.
void resetScreen(TerminalScreen& screen, int cols, int rows);
bool screenFitsPage(const TerminalScreen& screen);
// The bytes that make the terminal show the page, appended to out (none when it shows it
// already); screen then describes what it shows. Only the rows that differ from what the
// terminal shows are looked at cell by cell.
void encodeFrame(TerminalScreen& screen, const PageView& view, const std::vector<RowShift>& shifts,
                 const FrameOptions& options, std::string& out);
inline std::string encodeFrame(TerminalScreen& screen, const PageView& view,
                               const std::vector<RowShift>& shifts, const FrameOptions& options) {
    std::string out;
    encodeFrame(screen, view, shifts, options, out);
    return out;
}
// Whether the terminal has REP, found out on the page's bottom-left cell: the cell written
// once and repeated once, then a cursor report asked for; col is the 1-based terminal column
// the probe began at. The row counts as unknown afterwards, so the next frame repaints it.
struct RepeatProbe {
    std::string bytes;
    int col;
};
RepeatProbe encodeRepeatProbe(TerminalScreen& screen, const uint8_t* page,
                              const FrameOptions& options);
// For a terminal too small for the page: what size the program (by its name) needs, and how to
// leave.
std::string encodeSizeNotice(TerminalScreen& screen, std::string_view program);
// SGR for an attribute, from no known state.
std::string attributeSgr(uint8_t attribute, const FrameOptions& options);
// What stays on the main screen when the program ends (platform/finaltext.h), in its colours.
std::string encodeFinalText(const uint8_t* page, const FrameOptions& options);
