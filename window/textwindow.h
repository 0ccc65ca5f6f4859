#pragma once
// Screen cells, attributes and TextWindow, the record through which the program's text goes.

#include <cstdint>
#include <string>

// Index of the 1-based screen cell (col, row) in textPage.
int16_t cellOffset(int16_t col, int16_t row);
// What a text of putCodedString shows: its characters without the colour codes.
std::string shownText(const char* coded);
// The attribute byte: foreground in bits 0-3, background in 4-6, blink in 7. Nothing is
// masked: a foreground above 15 spills into the background and blink bits.
uint8_t makeAttribute(int16_t fg, int16_t bg);

// Module settings.
extern int16_t fieldForeground;  // text of the entry field
extern int16_t fieldBackground;  // background of the entry field
extern uint8_t fillChar;         // fill of putStringPadded with pad 0, and of empty fields

struct TextWindow {
    int16_t left;    // screen column of the left frame column; the interior starts at left + 1
    int16_t top;     // screen row of the top frame row
    int16_t width;   // interior columns
    int16_t height;  // interior rows
    int16_t right;   // left + width + 1
    int16_t bottom;  // top + height + 1
    int16_t fgColor;
    int16_t bgColor;
    int16_t saveSlot;  // save slot holding what lay under the window; 0 = nothing saved
    int16_t cursor;    // cellOffset of the cell the next write at the cursor goes to
    int16_t attribute;

    // A left of 0 with a top other than 0 centres the window on the screen.
    TextWindow(int16_t left, int16_t top, int16_t width, int16_t height, int16_t fg, int16_t bg);

    int16_t foreground() const { return fgColor; }
    int16_t background() const { return bgColor; }
    void setBackground(int16_t bg);
    int16_t centerColumn(const char* text) const;
    void moveTo(int16_t col, int16_t row);
    // col 0 writes at the window's cursor and ignores row.
    void putChar(uint8_t ch, int16_t col, int16_t row);
    void putCharColored(uint8_t ch, int16_t col, int16_t row, int16_t fg, int16_t bg);
    // length 0 means the window's width.
    void paintBackground(int16_t col, int16_t row, int16_t bg, int16_t length);
    // col 0 centres the text.
    void putString(const char* text, int16_t col, int16_t row);
    void putStringColored(const char* text, int16_t col, int16_t row, int16_t fg, int16_t bg);
    // pad 0 fills with fillChar.
    void putStringPadded(const char* text, int16_t col, int16_t row, int16_t fieldWidth,
                         uint8_t pad);
    // "|" and two characters set the colour of what follows; col 0 centres on the visible text.
    void putCodedString(const char* text, int16_t col, int16_t row);
    void clear();
    void drawFrame();
    // saveUnder 1 keeps what lies under the window, frame included, in a free save slot;
    // then the window is drawn.
    void open(int16_t saveUnder);
    // Puts back what the window covered and frees its slot.
    void close();
    // The one-line entry field at (col, row), fieldWidth cells wide, opened with text.
    // Returns 0 when ESC ended it (text unchanged), 1 for Enter (text edited) or for a first
    // key of F1 to F6, Up, PgUp, Down, PgDn (text unchanged). A non-zero pad flag pads text
    // with spaces to fieldWidth at the end.
    int16_t editLine(char* text, int16_t col, int16_t row, int16_t fieldWidth, int16_t padFlag);
};

// Makes a window on the heap; the program cannot go on without it, so running out of
// memory here ends the program like any other exhausted heap.
TextWindow* makeWindow(int16_t left, int16_t top, int16_t width, int16_t height, int16_t fg,
                       int16_t bg);

extern TextWindow screenWindow;
