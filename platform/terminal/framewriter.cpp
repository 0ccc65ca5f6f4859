/*
 * Turns an 80 x 25 page of glyph and attribute bytes into the escape sequences that bring a
 * terminal from what it shows to that page. encodeFrame replays scrolls, blackens the surround
 * once, rewrites rows that differ and places the cursor last. The helpers append bytes and record
 * their effect in TerminalScreen, so output and record must change together: a wrong record leaves
 * wrong cells on the terminal. A cursor or attribute field of -1 means unknown and forces a
 * complete sequence. resetScreen has to run before the first frame, because it sizes the cell
 * copy.
 */
#include "platform/terminal/framewriter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "platform/codepage437.h"
#include "platform/console.h"
#include "platform/finaltext.h"

namespace {

constexpr int pageCols = 80, pageRows = 25;

// VGA numbers its colours blue-green-red, SGR red-green-blue.
constexpr std::array<int, 8> sgrColourOf = {0, 4, 2, 6, 1, 5, 3, 7};

// Rewriting up to this many unchanged cells is cheaper than moving the cursor over them.
constexpr int mergeGap = 4;
// A surround of up to this many cells is painted black cell by cell (with REP where the
// terminal has it); a larger one only by one erase, which is black where the terminal erases
// in the current colour: a frame stays small whatever size the terminal says it has.
constexpr int64_t paintedSurroundLimit = 65536;

constexpr int squared(int value) {
    return value * value;
}

// The colour of the 256-colour palette nearest to rgb: the 6 x 6 x 6 cube or the grey ramp.
constexpr int nearest256(uint32_t rgb) {
    constexpr int levels[] = {0, 95, 135, 175, 215, 255};
    const int channel[] = {static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                           static_cast<int>(rgb & 0xFF)};
    // Each channel picks its level alone, which still finds the nearest cube colour because the
    // squared distance is a sum over channels. For (170, 85, 0) the levels are 175, 95 and 0, so
    // the index is 16 + 3 * 36 + 1 * 6 + 0 = 130 at distance 25 + 100 + 0 = 125.
    int cube = 16, cubeDistance = 0;
    for (int c = 0; c < 3; ++c) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (squared(levels[i] - channel[c]) < squared(levels[best] - channel[c])) best = i;
        cube += best * (c == 0 ? 36 : c == 1 ? 6 : 1);
        cubeDistance += squared(levels[best] - channel[c]);
    }
    // The starting distance exceeds the largest possible one, 3 * 255 * 255, so the first ramp
    // entry always replaces it.
    int grey = 232, greyDistance = 1 << 30;
    for (int i = 0; i < 24; ++i) {
        const int level = 8 + 10 * i;
        const int distance =
            squared(level - channel[0]) + squared(level - channel[1]) + squared(level - channel[2]);
        if (distance < greyDistance) grey = 232 + i, greyDistance = distance;
    }
    // A tie goes to the cube. For (85, 85, 85) the cube offers 95 at distance 300 and the ramp 88
    // at distance 27, so the result is grey 240.
    return greyDistance < cubeDistance ? grey : cube;
}

// Worked out at compile time, so a colour change in a frame costs one lookup rather than a search.
constexpr std::array<int, 16> palette256 = [] {
    std::array<int, 16> colours{};
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = nearest256(vgaPalette[i]);
    return colours;
}();

// Digits come out lowest first and are copied back in reverse; testing after the first digit makes
// 0 print as "0". The value must not be negative.
void appendNumber(std::string& out, int value) {
    char digitsOf[12];
    int n = 0;
    do digitsOf[n++] = static_cast<char>('0' + value % 10);
    while ((value /= 10) > 0);
    while (n > 0) out += digitsOf[--n];
}

// Gives 1 for 0, like appendNumber, so callers can work out the length of a REP sequence before
// choosing it.
int digits(int value) {
    int n = 1;
    while ((value /= 10) > 0) ++n;
    return n;
}

// Appends bare parameters, without the introducer or the final m, so that foreground, background
// and blink can share one sequence.
void appendColour(std::string& out, bool background, int colour, const FrameOptions& options) {
    if (options.colours == ColourDepth::cube256) {
        out += background ? "48;5;" : "38;5;";
        appendNumber(out, palette256[static_cast<size_t>(colour)]);
    } else if (options.colours == ColourDepth::trueColor) {
        const uint32_t rgb = vgaPalette[static_cast<size_t>(colour)];
        out += background ? "48;2;" : "38;2;";
        appendNumber(out, static_cast<int>(rgb >> 16));
        out += ';';
        appendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
        out += ';';
        appendNumber(out, static_cast<int>(rgb & 0xFF));
    } else {
        // Bright foregrounds use 90 to 97: colour 12 has low bits 4, which map to SGR 1, giving
        // 91. Backgrounds are only 0 to 7, because the attribute's top bit is blink.
        const int base = background ? 40 : (colour >= 8 ? 90 : 30);
        appendNumber(out, base + sgrColourOf[static_cast<size_t>(colour & 7)]);
    }
}

// The SGR sequence that turns attribute `from` (-1: unknown) into `to`.
void appendSgrChange(std::string& out, int from, uint8_t to, const FrameOptions& options) {
    const bool known = from >= 0;
    const int fg = to & 0x0F, bg = (to >> 4) & 0x07;
    const bool blink = (to & 0x80) != 0;
    // From an unknown state the leading 0 resets everything, and both colours are then stated.
    // From 0x07 to 0x1F with 16 colours, only "97;44" is needed.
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
    // After a reset blink is already off, so from an unknown state only blink on needs a
    // parameter.
    if (known ? ((from & 0x80) != 0) != blink : blink) {
        separate();
        params += blink ? "5" : "25";
    }
    // An empty parameter list would send ESC [ m, which resets all attributes instead of changing
    // nothing.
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
        // A line feed keeps the column, so it serves alone when the column is already right;
        // column 0 needs the carriage return too.
        out += col == 0 ? "\r\n" : "\n";
    } else {
        out += "\x1b[";
        // Positions are 1-based and omitted ones count as 1: (0, 0) sends ESC [ H, column 0 of row
        // 4 sends ESC [ 5 H, and column 10 of row 0 sends ESC [ 1 ; 11 H.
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

// Rounds down, so an odd spare column falls to the right: 83 columns leave 1 on the left and 2 on
// the right.
int pageLeft(const TerminalScreen& screen) {
    return (screen.cols - pageCols) / 2;
}
int pageTop(const TerminalScreen& screen) {
    return (screen.rows - pageRows) / 2;
}

bool paintsSurround(const TerminalScreen& screen) {
    // Widened to 64 bits before multiplying, so a huge reported size cannot overflow.
    return int64_t{screen.cols} * screen.rows - pageCols * pageRows <= paintedSurroundLimit;
}

// An unknown visibility still sends the sequence; only a cursor known to be hidden is skipped.
void hideCursor(std::string& out, TerminalScreen& screen) {
    if (screen.cursorVisible == 0) return;
    out += "\x1b[?25l";
    screen.cursorVisible = 0;
}

void setAttribute(std::string& out, TerminalScreen& screen, uint8_t attribute,
                  const FrameOptions& options) {
    if (screen.attribute == attribute) return;
    appendSgrChange(out, screen.attribute, attribute, options);
    screen.attribute = attribute;
}

// count black cells from (col, row) on.
void paintBlack(std::string& out, TerminalScreen& screen, int col, int row, int count,
                const FrameOptions& options) {
    if (count <= 0) return;
    moveCursor(out, screen, col, row);
    setAttribute(out, screen, 0x00, options);
    out += ' ';
    // REP takes 3 bytes plus the digits of its count, so it is used only when shorter: 5 cells are
    // sent as 5 blanks, 6 cells as one blank and ESC [ 5 b.
    if (options.repeat && count - 1 > 3 + digits(count - 1)) {
        out += "\x1b[";
        appendNumber(out, count - 1);
        out += 'b';
    } else {
        out.append(static_cast<size_t>(count - 1), ' ');
    }
    const int end = col + count;
    screen.cursorCol = end < screen.cols ? end : screen.cols - 1;
}

// The rows above and below the page, black: erased, and painted where that stays small.
void showSurround(std::string& out, TerminalScreen& screen, const FrameOptions& options) {
    // Set before the early return as well, or a terminal of exactly the page's size would need a
    // new frame forever.
    screen.surroundShown = true;
    if (screen.cols == pageCols && screen.rows == pageRows) return;
    hideCursor(out, screen);
    setAttribute(out, screen, 0x00, options);
    // Black has to be in force first, for terminals that erase in the current colour. The erase
    // also clears the page area, which is harmless because resetScreen clears surroundShown and
    // marks every cell unknown together.
    out += "\x1b[2J";
    if (!paintsSurround(screen)) {
        screen.marginsShown.fill(true);
        return;
    }
    for (int row = 0; row < screen.rows; ++row)
        if (row < pageTop(screen) || row >= pageTop(screen) + pageRows)
            paintBlack(out, screen, 0, row, screen.cols, options);
}

void showMargins(std::string& out, TerminalScreen& screen, int pageRow,
                 const FrameOptions& options) {
    // Marked even when there is nothing to paint, since pageRowUnchanged rejects a row whose
    // margins are not shown.
    screen.marginsShown[static_cast<size_t>(pageRow)] = true;
    if (screen.cols == pageCols || !paintsSurround(screen)) return;
    hideCursor(out, screen);
    const int row = pageTop(screen) + pageRow;
    paintBlack(out, screen, 0, row, pageLeft(screen), options);
    paintBlack(out, screen, pageLeft(screen) + pageCols, row,
               screen.cols - pageLeft(screen) - pageCols, options);
}

// The last frame's page moves with the terminal's rows, so that rows the scroll carried along
// need no second look. The rows a scroll opens are unknown, margins included.
void shiftKnownRows(TerminalScreen& screen, const RowShift& shift) {
    const int count = shift.delta < 0 ? -shift.delta : shift.delta;
    const int first = shift.top - 1, last = shift.bottom - 1;
    // Moves rows of rowSize elements within the shifted range and fills the opened ones. With top
    // 1, bottom 25 and delta -1, rows 1 to 24 go to 0 to 23 and row 24 is opened. It relies on
    // applyShift having refused counts that reach the range's height.
    const auto moveRows = [&](auto& rows, size_t rowSize, auto opened) {
        const auto at = [&](int row) {
            return rows.begin() + static_cast<ptrdiff_t>(row * rowSize);
        };
        if (shift.delta < 0) {
            std::copy(at(first + count), at(last + 1), at(first));
            std::fill(at(last + 1 - count), at(last + 1), opened);
        } else {
            // Source and destination overlap with the destination later, so the copy must run from
            // the end to avoid overwriting rows not yet moved.
            std::copy_backward(at(first), at(last + 1 - count), at(last + 1));
            std::fill(at(first), at(first + count), opened);
        }
    };
    moveRows(screen.cells, pageCols, unknownCell);
    moveRows(screen.marginsShown, 1, false);
    // After a reset this vector is empty, and row iterators into it would be out of range.
    if (screen.presentedPage.empty()) return;
    moveRows(screen.presentedPage, 2 * pageCols, uint8_t{0});
    // The zero bytes filled into opened rows are not a real record; this false flag keeps them
    // from being compared.
    moveRows(screen.rowPresented, 1, false);
}

// The terminal's own line insert and delete move the rows.
void applyShift(std::string& out, TerminalScreen& screen, const RowShift& shift) {
    const int top = pageTop(screen) + shift.top - 1;
    const int bottom = pageTop(screen) + shift.bottom - 1;
    const int count = shift.delta < 0 ? -shift.delta : shift.delta;
    // A shift by the whole height or more keeps no row, so nothing is sent or recorded and the row
    // comparison repaints what differs. Rows 3 to 5 moved by 3 is such a case.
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
    // Line insert and delete act at the cursor's row, so it must stand on the first shifted row,
    // after any region is set.
    moveCursor(out, screen, 0, top);
    out += "\x1b[";
    if (count > 1) appendNumber(out, count);
    out += shift.delta < 0 ? 'M' : 'L';
    if (region) out += "\x1b[r";
    // Resetting the region homes the cursor too, so the next move has to be absolute.
    screen.cursorCol = screen.cursorRow = -1;
    shiftKnownRows(screen, shift);
}

// Writes cells first..last of one page row, sending runs of equal cells with REP.
void writeSpan(std::string& out, TerminalScreen& screen, const uint16_t* want, int pageRow,
               int first, int last, const FrameOptions& options) {
    moveCursor(out, screen, pageLeft(screen) + first, pageTop(screen) + pageRow);
    uint16_t* shown = screen.cells.data() + pageRow * pageCols;
    for (int col = first; col <= last;) {
        const uint16_t cell = want[col];
        setAttribute(out, screen, static_cast<uint8_t>(cell >> 8), options);
        const std::string_view glyph = glyphUtf8(static_cast<uint8_t>(cell));
        int run = 1;
        while (col + run <= last && want[col + run] == cell) ++run;
        out += glyph;
        // tmux repeats only a single-byte character; wider glyphs are written out.
        if (options.repeat && run > 1 && glyph.size() == 1 && run - 1 > 3 + digits(run - 1)) {
            // Twelve equal ASCII cells go out as one character and ESC [ 11 b, 5 bytes instead of
            // 11 more characters.
            out += "\x1b[";
            appendNumber(out, run - 1);
            out += 'b';
        } else {
            for (int i = 1; i < run; ++i) out += glyph;
        }
        // Recorded run by run, so the copy matches what has just been sent, including unchanged
        // cells rewritten inside a merged span.
        std::fill(shown + col, shown + col + run, cell);
        col += run;
    }
    // Without autowrap the cursor stays on the last column once it is written.
    const int end = pageLeft(screen) + last + 1;
    screen.cursorCol = end < screen.cols ? end : screen.cols - 1;
}

void writeRow(std::string& out, TerminalScreen& screen, const uint8_t* page, int pageRow,
              const FrameOptions& options) {
    // Packs each cell with the glyph low and the attribute high, the form of screen.cells: 'A' in
    // 0x1F becomes 0x1F41.
    std::array<uint16_t, pageCols> want;
    const uint8_t* cell = page + 2 * pageRow * pageCols;
    for (int col = 0; col < pageCols; ++col, cell += 2)
        want[static_cast<size_t>(col)] = static_cast<uint16_t>(cell[0] | cell[1] << 8);
    const uint16_t* shown = screen.cells.data() + pageRow * pageCols;
    for (int col = 0; col < pageCols;) {
        if (shown[col] == want[static_cast<size_t>(col)]) {
            ++col;
            continue;
        }
        // The span grows while the next difference is at most mergeGap unchanged cells away.
        // Differences at 10 and 15 share one span; 10 and 16 make two.
        int last = col;
        for (int next = col + 1; next < pageCols && next - last <= mergeGap + 1; ++next)
            if (shown[next] != want[static_cast<size_t>(next)]) last = next;
        hideCursor(out, screen);
        writeSpan(out, screen, want.data(), pageRow, col, last, options);
        col = last + 1;
    }
    if (!screen.marginsShown[static_cast<size_t>(pageRow)])
        showMargins(out, screen, pageRow, options);
}

bool pageRowUnchanged(const TerminalScreen& screen, const uint8_t* page, int pageRow) {
    const size_t rowBytes = 2 * pageCols, at = static_cast<size_t>(pageRow) * rowBytes;
    // The emptiness test must come first: resetScreen empties presentedPage but leaves
    // rowPresented as it was, and memcmp would otherwise read from an empty vector.
    return !screen.presentedPage.empty() && screen.rowPresented[static_cast<size_t>(pageRow)] &&
           screen.marginsShown[static_cast<size_t>(pageRow)] &&
           std::memcmp(page + at, screen.presentedPage.data() + at, rowBytes) == 0;
}

}  // namespace

void resetScreen(TerminalScreen& screen, int cols, int rows) {
    screen.cols = cols;
    screen.rows = rows;
    screen.cells.assign(static_cast<size_t>(pageCols * pageRows), unknownCell);
    screen.surroundShown = false;
    screen.marginsShown.fill(false);
    screen.cursorCol = screen.cursorRow = -1;
    screen.cursorVisible = -1;
    screen.attribute = -1;
    screen.noticeShown = false;
    screen.presentedPage.clear();
}

// encodeFrame depends on this but does not check it: at 78 columns pageLeft would be -1.
bool screenFitsPage(const TerminalScreen& screen) {
    return screen.cols >= pageCols && screen.rows >= pageRows;
}

// Repeats encodeFrame's conditions without writing anything, so a new reason for output there
// needs a matching test here.
bool frameNeeded(const TerminalScreen& screen, const PageView& view,
                 const std::vector<RowShift>& shifts) {
    if (!shifts.empty() || !screen.surroundShown) return true;
    for (int row = 0; row < pageRows; ++row)
        if (!pageRowUnchanged(screen, view.page, row)) return true;
    // The position of a hidden cursor does not matter, but an unknown visibility still asks for a
    // frame.
    if (!view.cursorVisible) return screen.cursorVisible != 0;
    return screen.cursorVisible != 1 || screen.cursorCol != pageLeft(screen) + view.cursorCol - 1 ||
           screen.cursorRow != pageTop(screen) + view.cursorRow - 1;
}

std::string attributeSgr(uint8_t attribute, const FrameOptions& options) {
    std::string out;
    appendSgrChange(out, -1, attribute, options);
    return out;
}

void encodeFrame(TerminalScreen& screen, const PageView& view, const std::vector<RowShift>& shifts,
                 const FrameOptions& options, std::string& out) {
    // out may already hold bytes from the caller; only what follows this point belongs to the
    // frame and is wrapped below.
    const size_t start = out.size();
    // Scrolls go first, in the order given, because rows are then compared with the terminal's
    // content after the moves.
    for (const RowShift& shift : shifts) applyShift(out, screen, shift);
    if (!screen.surroundShown) showSurround(out, screen, options);
    // The terminal holds the last frame, scrolled: only rows that changed need a look.
    for (int row = 0; row < pageRows; ++row)
        if (!pageRowUnchanged(screen, view.page, row))
            writeRow(out, screen, view.page, row, options);
    screen.presentedPage.assign(view.page, view.page + pageRows * 2 * pageCols);
    screen.rowPresented.fill(true);
    const int cursorCol = pageLeft(screen) + view.cursorCol - 1;
    const int cursorRow = pageTop(screen) + view.cursorRow - 1;
    if (view.cursorVisible) {
        // Moved before it is shown, so it does not appear at the place of the last write.
        moveCursor(out, screen, cursorCol, cursorRow);
        if (screen.cursorVisible != 1) {
            out += "\x1b[?25h";
            screen.cursorVisible = 1;
        }
    } else {
        hideCursor(out, screen);
    }
    // A frame that added nothing stays empty instead of becoming a bare pair of mode switches.
    if (options.synchronized && out.size() > start) {
        out.insert(start, "\x1b[?2026h");
        out += "\x1b[?2026l";
    }
}

RepeatProbe encodeRepeatProbe(TerminalScreen& screen, const uint8_t* page,
                              const FrameOptions& options) {
    const int row = pageTop(screen) + pageRows - 1, col = pageLeft(screen);
    const uint8_t attribute = page[2 * (pageRows - 1) * pageCols + 1];
    std::string out;
    moveCursor(out, screen, col, row);
    out += attributeSgr(attribute, options);
    // One blank, a REP without a count, then the cursor report request. On an 80-column terminal
    // the probe begins at column 1, so the report says 3 where REP worked and 2 where it was
    // ignored, as readAnswers expects.
    out += " \x1b[b\x1b[6n";
    uint16_t* cells = screen.cells.data() + (pageRows - 1) * pageCols;
    // The second cell holds a blank or its old content depending on the answer, so neither may be
    // taken as known. Clearing rowPresented below makes the next frame look at this row at all.
    cells[0] = cells[1] = unknownCell;
    screen.cursorCol = screen.cursorRow = -1;
    screen.attribute = attribute;
    screen.rowPresented[pageRows - 1] = false;
    return {out, col + 1};
}

std::string encodeSizeNotice(TerminalScreen& screen, std::string_view program) {
    const int cols = screen.cols, rows = screen.rows;
    // Forgets the page, since the notice erases it. The two fields set next must follow the reset,
    // which would overwrite them.
    resetScreen(screen, cols, rows);
    screen.noticeShown = true;
    screen.cursorVisible = 0;
    const std::string lines[] = {std::string(program) +
                                     " needs a terminal of at least 80 x 25; this one is " +
                                     std::to_string(cols) + " x " + std::to_string(rows) + ".",
                                 "Enlarge it, or press Ctrl+C to end the program."};
    std::string out = "\x1b[0m\x1b[?25l\x1b[2J";
    for (int row = 0; row < 2 && row < rows; ++row) {
        out += row == 0 ? "\x1b[H" : "\r\n";
        // Cut to the terminal's width in bytes; a terminal of one row gets only the first line.
        out += lines[row].substr(0, static_cast<size_t>(cols > 0 ? cols : 0));
    }
    return out;
}

std::string encodeFinalText(const uint8_t* page, const FrameOptions& options) {
    std::string out;
    for (const FinalRow& row : finalTextOf(page)) {
        // Starts unknown in each row because the previous row ended with a reset, so the first
        // glyph always states its colours in full.
        int attribute = -1;
        for (size_t col = 0; col < row.glyphs.size(); ++col) {
            if (row.attributes[col] != attribute) {
                attribute = row.attributes[col];
                out += attributeSgr(row.attributes[col], options);
            }
            out += glyphUtf8(row.glyphs[col]);
        }
        // The reset comes before the line break, so the row's colours do not carry into what is
        // printed after it.
        out += "\x1b[0m\r\n";
    }
    return out;
}
