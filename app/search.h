#pragma once
// F1 in the viewer: a text and a case question, then every page that holds the text, with
// each hit painted red.

#include <cstdint>

extern char searchText[33];  // the text typed in the dialog
extern char
    searchPattern[33];  // what the search looks for: searchText, upper-cased unless case matters
extern int16_t caseSensitive;  // 1: case must match

struct TextWindow;
extern TextWindow* searchDialog;  // exists only while askSearch runs

void runSearchMode();
// The dialog: 1 when a text was accepted, 0 when it was left with ESC.
int16_t askSearch();
// The answer of the case question, YES starting at window cell (col, row).
void drawYesNo(int16_t col, int16_t row);
// The case question: every key but Enter and ESC toggles the answer. 1 for Enter, 0 for ESC.
int16_t askYesNo(int16_t col, int16_t row);
// Whether searchText holds a character other than a space.
int16_t hasVisibleChar();
int16_t pageHasMatch(int16_t first);
void highlightMatches(int16_t first);
