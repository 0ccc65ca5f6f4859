#include "platform/terminal/framewriter.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/codepage437.h"

namespace {

constexpr int pageCols = 80, pageRows = 25;
constexpr uint16_t marginCell = ' ';  // a space, black on black

constexpr std::array<uint32_t, 16> vgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// VGA numbers its colours blue-green-red, SGR red-green-blue.
constexpr std::array<int, 8> sgrColourOf = {0, 4, 2, 6, 1, 5, 3, 7};

// Rewriting up to this many unchanged cells is cheaper than moving the cursor over them.
constexpr int mergeGap = 4;

void appendNumber(std::string& out, int value) {
    char digitsOf[12];
    int n = 0;
    do digitsOf[n++] = static_cast<char>('0' + value % 10);
    while ((value /= 10) > 0);
    while (n > 0) out += digitsOf[--n];
}

int digits(int value) {
    int n = 1;
    while ((value /= 10) > 0) ++n;
    return n;
}

void appendColour(std::string& out, bool background, int colour, const FrameOptions& options) {
    if (options.trueColor) {
        const uint32_t rgb = vgaPalette[static_cast<size_t>(colour)];
        out += background ? "48;2;" : "38;2;";
        appendNumber(out, static_cast<int>(rgb >> 16));
        out += ';';
        appendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
        out += ';';
        appendNumber(out, static_cast<int>(rgb & 0xFF));
    } else {
        const int base = background ? 40 : (colour >= 8 ? 90 : 30);
        appendNumber(out, base + sgrColourOf[static_cast<size_t>(colour & 7)]);
    }
}

// The SGR sequence that turns attribute `from` (-1: unknown) into `to`.
void appendSgrChange(std::string& out, int from, uint8_t to, const FrameOptions& options) {
    const bool known = from >= 0;
    const int fg = to & 0x0F, bg = (to >> 4) & 0x07;
    const bool blink = (to & 0x80) != 0;
    std::string params = known ? "" : "0";
    const auto separate = [&] {
        if (!params.empty()) params += ';';
    };
    if (!known || (from & 0x0F) != fg) {
        separate();
        appendColour(params, false, fg, options);
    }
    if (!known || ((from >> 4) & 0x07) != bg) {
        separate();
        appendColour(params, true, bg, options);
    }
    if (known ? ((from & 0x80) != 0) != blink : blink) {
        separate();
        params += blink ? "5" : "25";
    }
    if (params.empty()) return;
    out += "\x1b[";
    out += params;
    out += 'm';
}

// The shortest way there from where the cursor is: line feed and carriage return (the
// terminal does no output processing) or a relative move, else an absolute one.
void moveCursor(std::string& out, TerminalScreen& screen, int col, int row) {
    const bool known = screen.cursorRow >= 0 && screen.cursorCol >= 0;
    if (known && screen.cursorRow == row && screen.cursorCol == col) return;
    if (known && screen.cursorRow == row && col == 0) {
        out += '\r';
    } else if (known && screen.cursorRow == row) {
        out += "\x1b[";
        const int distance =
            col > screen.cursorCol ? col - screen.cursorCol : screen.cursorCol - col;
        if (distance > 1) appendNumber(out, distance);
        out += col > screen.cursorCol ? 'C' : 'D';
    } else if (known && screen.cursorRow + 1 == row && row < screen.rows &&
               (col == 0 || col == screen.cursorCol)) {
        out += col == 0 ? "\r\n" : "\n";
    } else {
        out += "\x1b[";
        if (row > 0 || col > 0) appendNumber(out, row + 1);
        if (col > 0) {
            out += ';';
            appendNumber(out, col + 1);
        }
        out += 'H';
    }
    screen.cursorCol = col;
    screen.cursorRow = row;
}

int pageLeft(const TerminalScreen& screen) {
    return (screen.cols - pageCols) / 2;
}
int pageTop(const TerminalScreen& screen) {
    return (screen.rows - pageRows) / 2;
}

// The cells one terminal row should show: the page's row where the page lies, black margins
// elsewhere.
void wantedRow(const TerminalScreen& screen, const uint8_t* page, int row,
               std::vector<uint16_t>& want) {
    want.assign(static_cast<size_t>(screen.cols), marginCell);
    const int pageRow = row - pageTop(screen);
    if (pageRow < 0 || pageRow >= pageRows) return;
    const uint8_t* cell = page + 2 * pageRow * pageCols;
    uint16_t* to = want.data() + pageLeft(screen);
    for (int col = 0; col < pageCols; ++col, cell += 2)
        to[col] = static_cast<uint16_t>(cell[0] | cell[1] << 8);
}

void hideCursor(std::string& out, TerminalScreen& screen) {
    if (screen.cursorVisible == 0) return;
    out += "\x1b[?25l";
    screen.cursorVisible = 0;
}

// The last frame's page moves with the terminal's rows, so that rows the scroll carried along
// need no second look.
void shiftPresentedRows(TerminalScreen& screen, const RowShift& shift) {
    if (screen.presentedPage.empty()) return;
    const int count = shift.delta < 0 ? -shift.delta : shift.delta;
    const size_t rowBytes = 2 * pageCols;
    uint8_t* rows = screen.presentedPage.data();
    const int first = shift.top - 1, last = shift.bottom - 1;
    if (shift.delta < 0) {
        std::memmove(rows + first * rowBytes, rows + (first + count) * rowBytes,
                     (last - first + 1 - count) * rowBytes);
        std::copy(screen.rowPresented.begin() + first + count,
                  screen.rowPresented.begin() + last + 1, screen.rowPresented.begin() + first);
        std::fill(screen.rowPresented.begin() + last + 1 - count,
                  screen.rowPresented.begin() + last + 1, false);
    } else {
        std::memmove(rows + (first + count) * rowBytes, rows + first * rowBytes,
                     (last - first + 1 - count) * rowBytes);
        std::copy_backward(screen.rowPresented.begin() + first,
                           screen.rowPresented.begin() + last + 1 - count,
                           screen.rowPresented.begin() + last + 1);
        std::fill(screen.rowPresented.begin() + first, screen.rowPresented.begin() + first + count,
                  false);
    }
}

// The terminal's own line insert and delete move the rows; the rows they open are unknown.
void applyShift(std::string& out, TerminalScreen& screen, const RowShift& shift) {
    const int top = pageTop(screen) + shift.top - 1;
    const int bottom = pageTop(screen) + shift.bottom - 1;
    const int count = shift.delta < 0 ? -shift.delta : shift.delta;
    if (count == 0 || count > bottom - top) return;
    hideCursor(out, screen);
    // Lines deleted or inserted at a row move everything below it to the bottom of the
    // screen; only a shift that ends above the bottom needs a scroll region.
    const bool region = bottom != screen.rows - 1;
    if (region) {
        out += "\x1b[";
        appendNumber(out, top + 1);
        out += ';';
        appendNumber(out, bottom + 1);
        out += 'r';
        screen.cursorCol = screen.cursorRow = -1;  // setting the region homes the cursor
    }
    moveCursor(out, screen, 0, top);
    out += "\x1b[";
    if (count > 1) appendNumber(out, count);
    out += shift.delta < 0 ? 'M' : 'L';
    if (region) out += "\x1b[r";
    screen.cursorCol = screen.cursorRow = -1;

    const auto at = [&](int row) { return screen.cells.begin() + row * screen.cols; };
    if (shift.delta < 0) {
        for (int row = top; row <= bottom - count; ++row)
            std::copy(at(row + count), at(row + count + 1), at(row));
        for (int row = bottom - count + 1; row <= bottom; ++row)
            std::fill(at(row), at(row + 1), unknownCell);
    } else {
        for (int row = bottom; row >= top + count; --row)
            std::copy(at(row - count), at(row - count + 1), at(row));
        for (int row = top; row < top + count; ++row) std::fill(at(row), at(row + 1), unknownCell);
    }
    shiftPresentedRows(screen, shift);
}

// Writes cells first..last of one terminal row, sending runs of equal cells with REP.
void writeSpan(std::string& out, TerminalScreen& screen, const uint16_t* want, int row, int first,
               int last, const FrameOptions& options) {
    moveCursor(out, screen, first, row);
    uint16_t* shown = screen.cells.data() + row * screen.cols;
    for (int col = first; col <= last;) {
        const uint16_t cell = want[col];
        const auto attribute = static_cast<uint8_t>(cell >> 8);
        if (screen.attribute != attribute) {
            appendSgrChange(out, screen.attribute, attribute, options);
            screen.attribute = attribute;
        }
        const std::string_view glyph = glyphUtf8(static_cast<uint8_t>(cell));
        int run = 1;
        while (col + run <= last && want[col + run] == cell) ++run;
        out += glyph;
        // tmux repeats only a single-byte character; wider glyphs are written out.
        if (options.repeat && run > 1 && glyph.size() == 1 && run - 1 > 3 + digits(run - 1)) {
            out += "\x1b[";
            appendNumber(out, run - 1);
            out += 'b';
        } else {
            for (int i = 1; i < run; ++i) out += glyph;
        }
        std::fill(shown + col, shown + col + run, cell);
        col += run;
    }
    // Without autowrap the cursor stays on the last column once it is written.
    screen.cursorCol = last + 1 < screen.cols ? last + 1 : screen.cols - 1;
}

}  // namespace

void resetScreen(TerminalScreen& screen, int cols, int rows) {
    screen.cols = cols;
    screen.rows = rows;
    screen.cells.assign(static_cast<size_t>(cols * rows), unknownCell);
    screen.cursorCol = screen.cursorRow = -1;
    screen.cursorVisible = -1;
    screen.attribute = -1;
    screen.noticeShown = false;
    screen.presentedPage.clear();
}

bool screenFitsPage(const TerminalScreen& screen) {
    return screen.cols >= pageCols && screen.rows >= pageRows;
}

std::string attributeSgr(uint8_t attribute, const FrameOptions& options) {
    std::string out;
    appendSgrChange(out, -1, attribute, options);
    return out;
}

std::string encodeFrame(TerminalScreen& screen, const PageView& view,
                        const std::vector<RowShift>& shifts, const FrameOptions& options) {
    std::string out;
    for (const RowShift& shift : shifts) applyShift(out, screen, shift);
    // The terminal holds the last frame, scrolled: only rows that changed need a look.
    const bool sinceLastFrame = !screen.presentedPage.empty();
    const size_t rowBytes = 2 * pageCols;
    std::vector<uint16_t> want;
    for (int row = 0; row < screen.rows; ++row) {
        if (sinceLastFrame) {
            const int pageRow = row - pageTop(screen);
            if (pageRow < 0 || pageRow >= pageRows) continue;
            const size_t at = static_cast<size_t>(pageRow) * rowBytes;
            if (screen.rowPresented[static_cast<size_t>(pageRow)] &&
                std::memcmp(view.page + at, screen.presentedPage.data() + at, rowBytes) == 0)
                continue;
        }
        wantedRow(screen, view.page, row, want);
        const uint16_t* shown = screen.cells.data() + row * screen.cols;
        if (std::equal(want.begin(), want.end(), shown)) continue;
        for (int col = 0; col < screen.cols;) {
            if (shown[col] == want[static_cast<size_t>(col)]) {
                ++col;
                continue;
            }
            int last = col;
            for (int next = col + 1; next < screen.cols && next - last <= mergeGap + 1; ++next)
                if (shown[next] != want[static_cast<size_t>(next)]) last = next;
            hideCursor(out, screen);
            writeSpan(out, screen, want.data(), row, col, last, options);
            col = last + 1;
        }
    }
    screen.presentedPage.assign(view.page, view.page + pageRows * rowBytes);
    screen.rowPresented.fill(true);
    const int cursorCol = pageLeft(screen) + view.cursorCol - 1;
    const int cursorRow = pageTop(screen) + view.cursorRow - 1;
    if (view.cursorVisible) {
        moveCursor(out, screen, cursorCol, cursorRow);
        if (screen.cursorVisible != 1) {
            out += "\x1b[?25h";
            screen.cursorVisible = 1;
        }
    } else {
        hideCursor(out, screen);
    }
    if (options.synchronized && !out.empty()) out = "\x1b[?2026h" + out + "\x1b[?2026l";
    return out;
}

RepeatProbe encodeRepeatProbe(TerminalScreen& screen, const uint8_t* page,
                              const FrameOptions& options) {
    const int row = pageTop(screen) + pageRows - 1, col = pageLeft(screen);
    const uint8_t attribute = page[2 * (pageRows - 1) * pageCols + 1];
    std::string out;
    moveCursor(out, screen, col, row);
    out += attributeSgr(attribute, options);
    out += " \x1b[b\x1b[6n";
    uint16_t* cells = screen.cells.data() + row * screen.cols + col;
    cells[0] = cells[1] = unknownCell;
    screen.cursorCol = screen.cursorRow = -1;
    screen.attribute = attribute;
    screen.rowPresented[pageRows - 1] = false;
    return {out, col + 1};
}

std::string encodeSizeNotice(TerminalScreen& screen) {
    const int cols = screen.cols, rows = screen.rows;
    resetScreen(screen, cols, rows);
    screen.noticeShown = true;
    screen.cursorVisible = 0;
    std::string notice = "docviewer needs a terminal of at least 80 x 25; this one is " +
                         std::to_string(cols) + " x " + std::to_string(rows) + ".";
    if (static_cast<int>(notice.size()) > cols)
        notice.resize(static_cast<size_t>(cols > 0 ? cols : 0));
    return "\x1b[0m\x1b[?25l\x1b[2J\x1b[H" + notice;
}
