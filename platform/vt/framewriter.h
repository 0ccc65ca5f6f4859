#pragma once
// What the terminal shows, and the bytes that bring it to show the text page.
//
// A frame (platform/core/frame.h) brings the rows that changed and what they were; the
// writer sends only the cells that differ, with as few cursor moves and colour changes as it
// can, and shows whole-row moves of the page as terminal scrolls. The page sits centred on black in
// a terminal larger than 80 x 25; the black surround is known as a whole, not cell by cell, so that
// a terminal of any size costs the same memory. The terminal is expected in the state the back-end
// sets up: autowrap off and no output processing, so that a line feed only moves down.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/codepages.h"
#include "platform/core/finaltext.h"
#include "platform/core/frame.h"

enum class ColourDepth : uint8_t {
    sixteen,    // the 16 standard SGR colours
    cube256,    // the nearest colours of the 256-colour palette
    trueColor,  // the exact VGA colours in 24-bit SGR
};

struct FrameOptions {
    ColourDepth colours = ColourDepth::trueColor;
    bool repeat = true;                   // REP (CSI n b) for runs of equal ASCII cells
    bool synchronized = false;            // wrap each frame in mode 2026
    CodePage codePage = CodePage::cp437;  // what the cells' glyph bytes are
};

// What the terminal itself is in beyond the page's cells, which the core's frames bring.
struct TerminalScreen {
    int cols = 0, rows = 0;
    int pageLeft = 0, pageTop = 0;        // the page's top-left cell, 0-based
    bool surroundShown = false;           // the black around the page is on the terminal
    std::array<bool, 25> marginsShown{};  // the black beside each page row
    int cursorCol = -1, cursorRow = -1;   // 0-based terminal cell; -1 when not known
    int cursorVisible = -1;               // 0, 1, or -1 when not known
    int attribute = -1;                   // the SGR state in force; -1 when not known
};

// A terminal of the given size whose every cell is unknown, as after a resize.
void resetScreen(TerminalScreen& screen, int cols, int rows);
// Whether the terminal shows the page (platform/core/frame.h's showsPage).
bool screenShowsPage(const TerminalScreen& screen);
// The bytes that make the terminal show a frame, appended to out; screen then describes what
// it shows. Only the frame's changed rows are looked at, cell by cell where they are known.
void encodeFrame(TerminalScreen& screen, const Frame& frame, const FrameOptions& options,
                 std::string& out);
inline std::string encodeFrame(TerminalScreen& screen, const Frame& frame,
                               const FrameOptions& options) {
    std::string out;
    encodeFrame(screen, frame, options, out);
    return out;
}
// Whether the terminal has REP, found out on the page's bottom-left cell before the first
// frame: the cell written once and repeated once, then a cursor report asked for; col is the
// 1-based terminal column the probe began at.
struct RepeatProbe {
    std::string bytes;
    int col;
};
RepeatProbe encodeRepeatProbe(TerminalScreen& screen, const uint8_t* page,
                              const FrameOptions& options);
// For a terminal too small for the page: the notice's lines, from its top-left corner.
std::string encodeSizeNotice(TerminalScreen& screen, const std::vector<std::string>& lines);
// SGR for an attribute, from no known state.
std::string attributeSgr(uint8_t attribute, const FrameOptions& options);
// What stays on the main screen when the program ends (platform/core/finaltext.h), in its colours.
std::string encodeFinalText(const std::vector<FinalRow>& rows, const FrameOptions& options);
