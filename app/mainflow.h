#pragma once
// The program from start to end: the mouse detection, the main menu and the exit.

#include <cstdint>

struct TextWindow;

extern int16_t mousePresent;
extern TextWindow* docWindow;     // rows 4 to 25: the document
extern TextWindow* statusWindow;  // row 2 with its bevels: the key legend and the figure
extern int16_t menuSelection;     // 0: read the document, 1: export it

// Ends the program with exit status 0 after the farewell.
[[noreturn]] void runProgram();
void runMainMenu();
void highlightMenuRow(int16_t option, bool selected);
void announceChoice(int16_t option);
// Sets the attribute of count cells from (col, row) on; the characters stay.
void paintCellRun(int16_t col, int16_t row, int16_t fg, int16_t bg, int16_t count);
void showExitScreen();
