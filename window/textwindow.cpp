#include "window/textwindow.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "data/viewerwords.h"
#include "platform/console.h"
#include "window/fatalerror.h"

int16_t fieldForeground = 14;
int16_t fieldBackground = 4;
uint8_t fillChar = 0xB0;

TextWindow screenWindow(0, 0, 80, 25, 0, 1);

namespace {

// Every write goes through here or putRun: a cell off the visible page is never touched.
void writeCell(int index, uint8_t ch, uint8_t attribute) {
    if (index < 0 || index >= pageCells) return;
    textPage[2 * index] = ch;
    textPage[2 * index + 1] = attribute;
    markCellsWritten(index, 1);
}

// Sixteen bytes as one vector, in the compiler's own vector types: SSE2 on x86-64, NEON on ARM,
// SIMD128 or scalar code in a web page.
using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Cells8 = uint16_t __attribute__((vector_size(16)));

// count cells from cell on, glyph k glyphs[k]. A document row is most of what the program
// writes, so sixteen glyphs are paired with their attributes at once, then four: the page is the
// PC's, whose words hold the glyph in their low byte, as this machine's do.
static_assert(std::endian::native == std::endian::little);
void writeGlyphs(uint8_t* cell, const char* glyphs, int count, uint8_t attribute) {
    const Bytes16 attributeLanes = Bytes16{} + attribute;
    int k = 0;
    for (; k + 16 <= count; k += 16) {
        Bytes16 sixteen;
        std::memcpy(&sixteen, glyphs + k, sizeof sixteen);
        const Bytes16 first = __builtin_shufflevector(sixteen, attributeLanes, 0, 16, 1, 17, 2, 18,
                                                      3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const Bytes16 second = __builtin_shufflevector(sixteen, attributeLanes, 8, 24, 9, 25, 10,
                                                       26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        std::memcpy(cell + 2 * k, &first, sizeof first);
        std::memcpy(cell + 2 * k + 16, &second, sizeof second);
    }
    const uint64_t attributes = 0x0100010001000100 * uint64_t{attribute};
    for (; k + 4 <= count; k += 4) {
        uint32_t glyphsOfFour;
        std::memcpy(&glyphsOfFour, glyphs + k, sizeof glyphsOfFour);
        uint64_t four = glyphsOfFour;
        four = (four | four << 16) & 0x0000FFFF0000FFFF;
        four = (four | four << 8) & 0x00FF00FF00FF00FF;
        four |= attributes;
        std::memcpy(cell + 2 * k, &four, sizeof four);
    }
    for (; k < count; ++k)
        cell[2 * k] = static_cast<uint8_t>(glyphs[k]), cell[2 * k + 1] = attribute;
}

// count cells of fill from cell on, eight at a time.
void writeFill(uint8_t* cell, uint8_t fill, int count, uint8_t attribute) {
    const uint64_t four =
        0x0100010001000100 * uint64_t{attribute} | 0x0001000100010001 * uint64_t{fill};
    const Cells8 eight = Cells8{} + static_cast<uint16_t>(fill | attribute << 8);
    int k = 0;
    for (; k + 8 <= count; k += 8) std::memcpy(cell + 2 * k, &eight, sizeof eight);
    for (; k + 4 <= count; k += 4) std::memcpy(cell + 2 * k, &four, sizeof four);
    for (; k < count; ++k) cell[2 * k] = fill, cell[2 * k + 1] = attribute;
}

// count cells of the window's row from col on, as putChar writes them one by one: glyph k is
// glyphs[k] for the first glyphCount of them, fill after. putChar leaves the window's cursor on
// the cell after the one it wrote, and column 0 is that cursor, so that the cells of a run are
// consecutive except after a first column of 0: one bounds check a run instead of one a cell.
void putRun(TextWindow& window, const char* glyphs, int glyphCount, uint8_t fill, int count,
            int16_t col, int16_t row) {
    if (count <= 0) return;
    if (col == 0) {
        const bool glyph = glyphCount > 0;
        window.putChar(glyph ? static_cast<uint8_t>(glyphs[0]) : fill, 0, row);
        putRun(window, glyph ? glyphs + 1 : glyphs, glyphCount - 1, fill, count - 1, 1, row);
        return;
    }
    const int index =
        cellOffset(static_cast<int16_t>(window.left + col), static_cast<int16_t>(window.top + row));
    const int first = index < 0 ? -index : 0;
    const int end = index + count > pageCells ? pageCells - index : count;
    if (first < end) {
        uint8_t* const cell = textPage + 2 * (index + first);
        const auto attribute = static_cast<uint8_t>(window.attribute);
        const int shownGlyphs = std::clamp(glyphCount - first, 0, end - first);
        if (shownGlyphs > 0) writeGlyphs(cell, glyphs + first, shownGlyphs, attribute);
        writeFill(cell + 2 * shownGlyphs, fill, end - first - shownGlyphs, attribute);
        markCellsWritten(index + first, end - first);
    }
    window.cursor = static_cast<int16_t>(index + count);
}

int16_t textLength(const char* text) {
    return static_cast<int16_t>(std::strlen(text));
}

// A colour code's two characters read as a decimal number: leading white space skipped, an
// optional sign, digits up to the first non-digit; no digits give 0.
int colourCodeValue(char first, char second) {
    const char digits[3] = {first, second, '\0'};
    return std::atoi(digits);
}

}  // namespace

int16_t cellOffset(int16_t col, int16_t row) {
    return static_cast<int16_t>(row * 80 + col - 81);
}

uint8_t makeAttribute(int16_t fg, int16_t bg) {
    return static_cast<uint8_t>(fg | (bg * 16));
}

TextWindow::TextWindow(int16_t leftCol, int16_t topRow, int16_t w, int16_t h, int16_t fg,
                       int16_t bg)
    : left(leftCol), top(topRow), width(w), height(h), fgColor(fg), bgColor(bg), saveSlot(0) {
    if (left == 0 && top != 0) left = static_cast<int16_t>((78 - width) / 2 + 1);
    right = static_cast<int16_t>(left + width + 1);
    bottom = static_cast<int16_t>(top + height + 1);
    cursor = cellOffset(left, top);
    attribute = makeAttribute(fgColor, bgColor);
}

TextWindow* makeWindow(int16_t left, int16_t top, int16_t width, int16_t height, int16_t fg,
                       int16_t bg) {
    auto* window = new (std::nothrow) TextWindow(left, top, width, height, fg, bg);
    if (window == nullptr) fatalError(wordText(Word::noMemory));
    return window;
}

void TextWindow::setBackground(int16_t bg) {
    bgColor = bg;
    attribute = static_cast<int16_t>((attribute & 0x0F) | (bg * 16));
}

int16_t TextWindow::centerColumn(const char* text) const {
    return static_cast<int16_t>((width - textLength(text)) / 2 + 1);
}

void TextWindow::moveTo(int16_t col, int16_t row) {
    cursor = cellOffset(static_cast<int16_t>(left + col), static_cast<int16_t>(top + row));
    setCursorPosition(static_cast<int16_t>(left + col), static_cast<int16_t>(top + row));
}

void TextWindow::putChar(uint8_t ch, int16_t col, int16_t row) {
    const int target =
        col == 0 ? cursor
                 : cellOffset(static_cast<int16_t>(left + col), static_cast<int16_t>(top + row));
    writeCell(target, ch, static_cast<uint8_t>(attribute));
    cursor = static_cast<int16_t>(target + 1);
}

void TextWindow::putCharColored(uint8_t ch, int16_t col, int16_t row, int16_t fg, int16_t bg) {
    const int target =
        cellOffset(static_cast<int16_t>(left + col), static_cast<int16_t>(top + row));
    writeCell(target, ch, makeAttribute(fg, bg));
    cursor = static_cast<int16_t>(target + 1);
}

void TextWindow::paintBackground(int16_t col, int16_t row, int16_t bg, int16_t length) {
    if (length == 0) length = width;
    const int start = cellOffset(static_cast<int16_t>(left + col), static_cast<int16_t>(top + row));
    for (int index = start; index < start + length; ++index) {
        if (index < 0 || index >= pageCells) continue;
        uint8_t& cellAttribute = textPage[2 * index + 1];
        cellAttribute = static_cast<uint8_t>((cellAttribute & 0x0F) | (bg * 16));
        markCellsWritten(index, 1);
    }
}

void TextWindow::putString(const char* text, int16_t col, int16_t row) {
    if (col == 0) col = centerColumn(text);
    const int16_t length = textLength(text);
    putRun(*this, text, length, 0, length, col, row);
}

void TextWindow::putStringColored(const char* text, int16_t col, int16_t row, int16_t fg,
                                  int16_t bg) {
    if (col == 0) col = centerColumn(text);
    for (const char* p = text; *p != '\0'; ++p, ++col)
        putCharColored(static_cast<uint8_t>(*p), col, row, fg, bg);
}

void TextWindow::putStringPadded(const char* text, int16_t col, int16_t row, int16_t fieldWidth,
                                 uint8_t pad) {
    const int16_t length = textLength(text);
    const uint8_t fill = pad == 0 ? fillChar : pad;
    const int fillCount = fieldWidth - length;
    // The fill's columns count from col as given, even where the text was centred; where it
    // was not, text and fill are one run.
    if (col != 0) {
        putRun(*this, text, length, fill, length + std::max(fillCount, 0), col, row);
        return;
    }
    putRun(*this, text, length, 0, length, centerColumn(text), row);
    putRun(*this, nullptr, 0, fill, fillCount, static_cast<int16_t>(length), row);
}

void TextWindow::putCodedString(const char* text, int16_t col, int16_t row) {
    if (col == 0) {
        int codes = 0;
        for (const char* p = text; *p != '\0'; ++p) codes += *p == '|';
        const int visible = textLength(text) - 3 * codes;
        col = static_cast<int16_t>((width - visible) / 2 + 1);
    }
    int colour = foreground();
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '|') {
            // Never read past the terminator, whatever follows the "|".
            const char first = p[1];
            const char second = first == '\0' ? '\0' : p[2];
            colour = colourCodeValue(first, second);
            if (colour == 16) colour = 128;
            p += first == '\0' ? 0 : (second == '\0' ? 1 : 2);
            continue;
        }
        putCharColored(static_cast<uint8_t>(*p), col, row, static_cast<int16_t>(colour), bgColor);
        ++col;
    }
}

std::string shownText(const char* coded) {
    std::string shown;
    for (const char* p = coded; *p != '\0'; ++p) {
        if (*p != '|') {
            shown += *p;
            continue;
        }
        if (p[1] == '\0') break;
        p += p[2] == '\0' ? 1 : 2;
    }
    return shown;
}

void TextWindow::clear() {
    for (int16_t row = 1; row <= height; ++row) putRun(*this, nullptr, 0, ' ', width, 1, row);
}

void TextWindow::drawFrame() {
    for (int16_t i = 0; i < width; ++i) {
        screenWindow.putCharColored(0xDF, static_cast<int16_t>(left + 1 + i), top, 15, bgColor);
    }
    for (int16_t i = 0; i < width; ++i) {
        screenWindow.putCharColored(0xDC, static_cast<int16_t>(left + 1 + i), bottom, 8, bgColor);
    }
    clear();
}
