#pragma once
// The browser's side of the page, kept apart from emscripten so that it is tested on any
// machine (the pixels are platform/pixels/'s): the page's rows as text for the screen's text
// mirror, keyboard events as the PC's key bytes, pointer, wheel and touch events as the
// vertical motion the viewer scrolls by, and the printer's bytes as the text of the print
// view.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/codepages.h"
#include "platform/console.h"
#include "platform/core/frame.h"

// Row row (0-24) of the page as UTF-8, one glyph a cell: what a screen reader reads.
std::string rowText(const uint8_t* page, int row, CodePage codePage);

// A KeyboardEvent's fields.
struct BrowserKey {
    std::string_view key;  // "F1", "ArrowUp", "Escape", "a", "é", ...
    bool ctrl, alt, shift;
};
// The PC's key bytes for a key pressed: a byte of the code page, or 0 and a scan code; empty
// for a key the program does not know.
std::string keyBytes(const BrowserKey& key, CodePage codePage);

// The main menu's selected choice, as the program says it: its row (from 17, where the menu's
// bars are: data/menulayout.h), or 0 when the page is not the menu.
int selectedChoiceRow(const PageMeaning& meaning);
// The runs of a row (0-24) that the program says are search hits, as first and last column
// (0-based) pairs: what the screen's text marks.
std::vector<std::pair<int, int>> hitRuns(const PageMeaning& meaning, int row);

// The keys a tap on cell (col, row) (1-based) stands for: on the main menu's choices, the one
// selected runs (Enter) and the other is selected (Up or Down); elsewhere Space, which ends a
// screen that waits for any key and does nothing in the viewer or the menu.
std::string tapKeys(const PageMeaning& meaning, int col, int row);

enum class PointerKind : uint8_t { move, wheel, touchStart, touchMove };
struct PointerEvent {
    PointerKind kind;
    double value;   // move and touch: the text row under the pointer (0-24.99); wheel: deltaY
    int deltaMode;  // wheel: 0 pixels, 1 lines, 2 pages
};
struct PointerTracker {
    int lastRow = -1;
    double wheel = 0;  // wheel travel toward the next notch
};
// Rows moved toward the bottom since the last event, plus wheel notches toward the user; a
// finger drags the text, so moving it up moves on in the document.
int verticalMotion(PointerTracker& tracker, const PointerEvent& event);

// What the printer was given, as the print view shows it: the code page's glyphs, a line
// break for each line feed; carriage returns and form feeds only move the paper.
std::string printViewText(std::string_view printerBytes, CodePage codePage);
