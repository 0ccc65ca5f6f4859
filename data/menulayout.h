#pragma once
// Where the main menu shows its two choices on its picture, and how: one bar a choice over
// columns 27 to 54 of rows 17 and 18, three cells at each end around the 22 of the choice's
// words. The program paints the bars, the pictures' tools keep the place clear for them, and
// the back-ends that show the menu otherwise than by its cells (a tap, a screen reader) know
// the choices by it.

#include <cstdint>

struct MenuBar {
    int16_t firstRow = 17;  // the first choice's; the second is under it
    int16_t choices = 2;    // reading the document, writing it as a file
    int16_t firstCol = 27;  // the bar's first cell
    int16_t lastCol = 54;   // and its last
    int16_t wordsCol = 30;  // the choice's words, after the bar's three cells
    int16_t wordsWidth = 22;
    uint8_t endsSelected = 0x01;   // blue on black: the bar's ends of the choice selected
    uint8_t wordsSelected = 0x1F;  // white on blue: its words
    uint8_t endsOther = 0x00;      // the other choice's ends, black on black
    uint8_t wordsOther = 0x0C;     // and its words, light red on black
};
inline constexpr MenuBar menuBar;

// Whether the cell (1-based) lies under a choice's bar.
constexpr bool underMenuBar(int col, int row) {
    return col >= menuBar.firstCol && col <= menuBar.lastCol && row >= menuBar.firstRow &&
           row < menuBar.firstRow + menuBar.choices;
}
