#include "platform/vt/framewriter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "data/codepages.h"
#include "platform/console.h"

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
    int cube = 16, cubeDistance = 0;
    for (int c = 0; c < 3; ++c) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (squared(levels[i] - channel[c]) < squared(levels[best] - channel[c])) best = i;
        cube += best * (c == 0 ? 36 : c == 1 ? 6 : 1);
        cubeDistance += squared(levels[best] - channel[c]);
    }
    int grey = 232, greyDistance = 1 << 30;
    for (int i = 0; i < 24; ++i) {
        const int level = 8 + 10 * i;
        const int distance =
            squared(level - channel[0]) + squared(level - channel[1]) + squared(level - channel[2]);
        if (distance < greyDistance) grey = 232 + i, greyDistance = distance;
    }
    return greyDistance < cubeDistance ? grey : cube;
}

constexpr std::array<int, 16> palette256 = [] {
    std::array<int, 16> colours{};
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = nearest256(vgaPalette[i]);
    return colours;
}();

// The two digits of every number below 100: a frame's numbers are mostly rows, columns and
// colour levels, and a move has one or two of them.
constexpr std::array<char, 200> twoDigits = [] {
    std::array<char, 200> table{};
    for (size_t n = 0; n < 100; ++n) {
        table[2 * n] = static_cast<char>('0' + n / 10);
        table[2 * n + 1] = static_cast<char>('0' + n % 10);
    }
    return table;
}();

// A number's digits at to, which has room for them: where they end.
char* putNumber(char* to, int value) {
    if (value < 10) {
        *to = static_cast<char>('0' + value);
        return to + 1;
    }
    if (value >= 100) {
        to = putNumber(to, value / 100);
        value %= 100;
    }
    std::memcpy(to, &twoDigits[static_cast<size_t>(2 * value)], 2);
    return to + 2;
}

void appendNumber(std::string& out, int value) {
    std::array<char, 12> digitsOf;
    out.append(digitsOf.data(),
               static_cast<size_t>(putNumber(digitsOf.data(), value) - digitsOf.data()));
}

int digits(int value) {
    int n = 1;
    while ((value /= 10) > 0) ++n;
    return n;
}

// An SGR colour parameter, as text: "38;2;255;255;85", "48;5;19", "93".
struct ColourText {
    std::array<char, 20> text{};
    size_t size = 0;
    constexpr void add(const char* more) {
        while (*more != '\0') text[size++] = *more++;
    }
    constexpr void add(int value) {
        std::array<char, 4> reversed{};
        size_t n = 0;
        do reversed[n++] = static_cast<char>('0' + value % 10);
        while ((value /= 10) > 0);
        while (n > 0) text[size++] = reversed[--n];
    }
};

constexpr ColourText colourParameter(ColourDepth depth, bool background, int colour) {
    ColourText out;
    if (depth == ColourDepth::cube256) {
        out.add(background ? "48;5;" : "38;5;");
        out.add(palette256[static_cast<size_t>(colour)]);
    } else if (depth == ColourDepth::trueColor) {
        const uint32_t rgb = vgaPalette[static_cast<size_t>(colour)];
        out.add(background ? "48;2;" : "38;2;");
        out.add(static_cast<int>(rgb >> 16));
        out.add(";");
        out.add(static_cast<int>((rgb >> 8) & 0xFF));
        out.add(";");
        out.add(static_cast<int>(rgb & 0xFF));
    } else {
        const int base = background ? 40 : (colour >= 8 ? 90 : 30);
        out.add(base + sgrColourOf[static_cast<size_t>(colour & 7)]);
    }
    return out;
}

// Every colour parameter of every depth, made when the program is compiled: a frame changes
// colours at every span.
using ColourTexts = std::array<std::array<std::array<ColourText, 16>, 2>, 3>;
constexpr ColourTexts colourTexts = [] {
    ColourTexts texts{};
    for (size_t depth = 0; depth < 3; ++depth)
        for (size_t background = 0; background < 2; ++background)
            for (size_t colour = 0; colour < 16; ++colour)
                texts[depth][background][colour] = colourParameter(
                    static_cast<ColourDepth>(depth), background != 0, static_cast<int>(colour));
    return texts;
}();

// An SGR sequence is at most "ESC [ 0 ; 38;2;r;g;b ; 48;2;r;g;b ; 5 m"; a colour parameter is
// copied as its whole entry, hence the room to spare.
constexpr size_t sgrRoom = 48;

char* putColour(char* to, bool background, int colour, const FrameOptions& options) {
    const ColourText& entry = colourTexts[static_cast<size_t>(options.colours)][background ? 1 : 0]
                                         [static_cast<size_t>(colour)];
    std::memcpy(to, entry.text.data(), entry.text.size());
    return to + entry.size;
}

// The SGR sequence that turns attribute `from` (-1: unknown) into `to`, at out, which has
// sgrRoom bytes: where it ends (out itself where nothing changes).
char* putSgrChange(char* out, int from, uint8_t to, const FrameOptions& options) {
    const bool known = from >= 0;
    const int fg = to & 0x0F, bg = (to >> 4) & 0x07;
    const bool blink = (to & 0x80) != 0;
    char* at = out;
    *at++ = '\x1b';
    *at++ = '[';
    if (!known) *at++ = '0';
    const auto separate = [&] {
        if (at > out + 2) *at++ = ';';
    };
    if (!known || (from & 0x0F) != fg) {
        separate();
        at = putColour(at, false, fg, options);
    }
    if (!known || ((from >> 4) & 0x07) != bg) {
        separate();
        at = putColour(at, true, bg, options);
    }
    if (known ? ((from & 0x80) != 0) != blink : blink) {
        separate();
        if (!blink) *at++ = '2';
        *at++ = '5';
    }
    if (at == out + 2) return out;  // nothing changes
    *at++ = 'm';
    return at;
}

void appendSgrChange(std::string& out, int from, uint8_t to, const FrameOptions& options) {
    std::array<char, sgrRoom> sgr;
    out.append(sgr.data(),
               static_cast<size_t>(putSgrChange(sgr.data(), from, to, options) - sgr.data()));
}

// A cursor move is at most "ESC [ row ; col H" with numbers below 100000.
constexpr size_t moveRoom = 16;

// The shortest way there from where the cursor is, at out: line feed and carriage return (the
// terminal does no output processing) or a relative move, else an absolute one. Where it ends.
char* putMove(char* out, TerminalScreen& screen, int col, int row) {
    const bool known = screen.cursorRow >= 0 && screen.cursorCol >= 0;
    if (known && screen.cursorRow == row && screen.cursorCol == col) return out;
    char* end = out;
    if (known && screen.cursorRow == row && col == 0) {
        *end++ = '\r';
    } else if (known && screen.cursorRow == row) {
        *end++ = '\x1b';
        *end++ = '[';
        const int distance =
            col > screen.cursorCol ? col - screen.cursorCol : screen.cursorCol - col;
        if (distance > 1) end = putNumber(end, distance);
        *end++ = col > screen.cursorCol ? 'C' : 'D';
    } else if (known && screen.cursorRow + 1 == row && row < screen.rows &&
               (col == 0 || col == screen.cursorCol)) {
        if (col == 0) *end++ = '\r';
        *end++ = '\n';
    } else {
        *end++ = '\x1b';
        *end++ = '[';
        if (row > 0 || col > 0) end = putNumber(end, row + 1);
        if (col > 0) {
            *end++ = ';';
            end = putNumber(end, col + 1);
        }
        *end++ = 'H';
    }
    screen.cursorCol = col;
    screen.cursorRow = row;
    return end;
}

void moveCursor(std::string& out, TerminalScreen& screen, int col, int row) {
    std::array<char, moveRoom> move;
    out.append(move.data(),
               static_cast<size_t>(putMove(move.data(), screen, col, row) - move.data()));
}

constexpr char hideSequence[] = "\x1b[?25l";

bool paintsSurround(const TerminalScreen& screen) {
    return int64_t{screen.cols} * screen.rows - pageCols * pageRows <= paintedSurroundLimit;
}

// The cursor hidden where it may show, at out: where the bytes end.
char* putHide(char* out, TerminalScreen& screen) {
    if (screen.cursorVisible == 0) return out;
    screen.cursorVisible = 0;
    return std::copy_n(hideSequence, sizeof hideSequence - 1, out);
}

void hideCursor(std::string& out, TerminalScreen& screen) {
    std::array<char, sizeof hideSequence> hide;
    out.append(hide.data(), static_cast<size_t>(putHide(hide.data(), screen) - hide.data()));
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
    screen.surroundShown = true;
    if (screen.cols == pageCols && screen.rows == pageRows) return;
    hideCursor(out, screen);
    setAttribute(out, screen, 0x00, options);
    out += "\x1b[2J";
    if (!paintsSurround(screen)) {
        screen.marginsShown.fill(true);
        return;
    }
    for (int row = 0; row < screen.rows; ++row)
        if (row < screen.pageTop || row >= screen.pageTop + pageRows)
            paintBlack(out, screen, 0, row, screen.cols, options);
}

void showMargins(std::string& out, TerminalScreen& screen, int pageRow,
                 const FrameOptions& options) {
    screen.marginsShown[static_cast<size_t>(pageRow)] = true;
    if (screen.cols == pageCols || !paintsSurround(screen) || screen.pageTop + pageRow < 0) return;
    hideCursor(out, screen);
    const int row = screen.pageTop + pageRow;
    paintBlack(out, screen, 0, row, screen.pageLeft, options);
    paintBlack(out, screen, screen.pageLeft + pageCols, row,
               screen.cols - screen.pageLeft - pageCols, options);
}

// The margins move with the rows; those of the rows a scroll opens are not known.
void shiftMargins(TerminalScreen& screen, const RowShift& shift) {
    const int count = shift.delta < 0 ? -shift.delta : shift.delta;
    const int first = shift.top - 1, last = shift.bottom - 1;
    const auto begin = screen.marginsShown.begin() + first;
    const auto end = screen.marginsShown.begin() + last + 1;
    std::rotate(begin, shift.delta < 0 ? begin + count : end - count, end);
    std::fill_n(screen.marginsShown.begin() + (shift.delta < 0 ? last + 1 - count : first), count,
                false);
}

// The terminal's own line insert and delete move the rows. Of a terminal one row short, the
// shift moves the rows it shows; what comes down from the row it hides is written after it.
void applyShift(std::string& out, TerminalScreen& screen, const RowShift& shift) {
    const int top = std::max(screen.pageTop + shift.top - 1, 0);
    const int bottom = screen.pageTop + shift.bottom - 1;
    const int count = shift.delta < 0 ? -shift.delta : shift.delta;
    if (count == 0 || count > bottom - top) return;
    // The hide, a scroll region, the move and the delete or insert: short numbers each.
    std::array<char, sizeof hideSequence + 3 * moveRoom> bytes;
    char* at = bytes.data();
    at = putHide(at, screen);
    // Lines deleted or inserted at a row move everything below it to the bottom of the
    // screen; only a shift that ends above the bottom needs a scroll region.
    const bool region = bottom != screen.rows - 1;
    if (region) {
        *at++ = '\x1b';
        *at++ = '[';
        at = putNumber(at, top + 1);
        *at++ = ';';
        at = putNumber(at, bottom + 1);
        *at++ = 'r';
        screen.cursorCol = screen.cursorRow = -1;  // setting the region homes the cursor
    }
    at = putMove(at, screen, 0, top);
    *at++ = '\x1b';
    *at++ = '[';
    if (count > 1) at = putNumber(at, count);
    *at++ = shift.delta < 0 ? 'M' : 'L';
    if (region) at = std::copy_n("\x1b[r", 3, at);
    out.append(bytes.data(), static_cast<size_t>(at - bytes.data()));
    screen.cursorCol = screen.cursorRow = -1;
    // A terminal as wide as the page has no margins to keep track of.
    if (screen.cols != pageCols) shiftMargins(screen, shift);
}

// A cell of a row in the page's layout, glyph and attribute as one value to compare: one load.
uint16_t cellAt(const uint8_t* row, int col) {
    uint16_t cell;
    std::memcpy(&cell, row + 2 * col, sizeof cell);
    return cell;
}

// The page's cells are the PC's 16-bit words, glyph in the low byte, and this machine reads them
// so: four cells are one 64-bit word.
static_assert(std::endian::native == std::endian::little);

uint64_t fourCells(const uint8_t* cell) {
    uint64_t four;
    std::memcpy(&four, cell, sizeof four);
    return four;
}

// Whether four cells are plain text, the most of what a document row holds: printable ASCII,
// which is its own UTF-8, in the attribute.
bool plainCells(uint64_t four, int attribute) {
    constexpr uint64_t glyphBytes = 0x00FF00FF00FF00FF, topBits = 0x8000800080008000;
    const uint64_t glyphs = four & glyphBytes;
    // In each 16-bit cell, the top bit of glyph + 0x7FE0 is set from 0x20 on, that of
    // glyph + 0x7F81 from 0x7F on; neither sum leaves its cell.
    const uint64_t printable = (glyphs + 0x7FE07FE07FE07FE0) & ~(glyphs + 0x7F817F817F817F81);
    return (four & ~glyphBytes) == 0x0100010001000100 * static_cast<uint64_t>(attribute) &&
           (printable & topBits) == topBits;
}

// Whether the four cells from cell on go out as their glyphs: plain text, none of them the
// start of a run long enough for a repeat (six cells). Such a run would hold the last of them
// and the cell after it: they differ, and a run from before them has been taken whole.
bool plainFour(const uint8_t* cell, int attribute) {
    return cellAt(cell, 3) != cellAt(cell, 4) && plainCells(fourCells(cell), attribute);
}

// The same for eight cells: a run of six that began among them would hold cells 3, 4 and 5, or
// the last of them and the cell after it.
bool plainEight(const uint8_t* cell, int attribute) {
    return (cellAt(cell, 3) != cellAt(cell, 4) || cellAt(cell, 4) != cellAt(cell, 5)) &&
           cellAt(cell, 7) != cellAt(cell, 8) && plainCells(fourCells(cell), attribute) &&
           plainCells(fourCells(cell + 8), attribute);
}

#ifdef __SSE2__
// Sixteen cells at once where there is SSE2: their glyphs into to, where they are plain text in
// the attribute and none begins a run of six. Such a run would make five equal neighbours among
// cells 0 to 16, or hold cells 15 and 16.
bool plainSixteen(const uint8_t* cell, int attribute, char* to) {
    const auto cellsFrom = [cell](int first) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell + 2 * first));
    };
    const __m128i low = cellsFrom(0), high = cellsFrom(8);
    const __m128i glyphBytes = _mm_set1_epi16(0x00FF);
    const __m128i glyphs =
        _mm_packus_epi16(_mm_and_si128(low, glyphBytes), _mm_and_si128(high, glyphBytes));
    const __m128i attributes = _mm_set1_epi16(static_cast<int16_t>(attribute << 8));
    const __m128i inAttribute =
        _mm_and_si128(_mm_cmpeq_epi16(_mm_andnot_si128(glyphBytes, low), attributes),
                      _mm_cmpeq_epi16(_mm_andnot_si128(glyphBytes, high), attributes));
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(glyphs, _mm_set1_epi8(0x1F)),
                                            _mm_cmplt_epi8(glyphs, _mm_set1_epi8(0x7F)));
    if (_mm_movemask_epi8(_mm_and_si128(inAttribute, printable)) != 0xFFFF) return false;
    const auto same = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_packs_epi16(_mm_cmpeq_epi16(low, cellsFrom(1)), _mm_cmpeq_epi16(high, cellsFrom(9)))));
    if ((same & same >> 1 & same >> 2 & same >> 3 & same >> 4) != 0 || (same & 0x8000) != 0)
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), glyphs);
    return true;
}
#endif

// The glyph bytes of four cells side by side.
uint32_t glyphsOfFour(const uint8_t* cell) {
    uint64_t glyphs = fourCells(cell) & 0x00FF00FF00FF00FF;
    glyphs = (glyphs | glyphs >> 8) & 0x0000FFFF0000FFFF;
    return static_cast<uint32_t>(glyphs | glyphs >> 16);
}

// Writes cells first..last of one page row, sending runs of equal cells with REP. The move, the
// colour changes and the glyphs gather in a buffer, so that the frame grows once per span.
void writeSpan(std::string& out, TerminalScreen& screen, const uint8_t* want, int pageRow,
               int first, int last, const FrameOptions& options,
               const std::array<Utf8Glyph, 256>& utf8Glyphs) {
    // Three bytes a glyph at most and a colour change before each, a repeat only where it is
    // shorter than its cells; eight glyphs or a glyph's whole table entry are stored at once,
    // hence the room to spare.
    std::array<char, sizeof hideSequence + moveRoom + pageCols*(3 + sgrRoom) + 8> text;
    char* at = text.data();
    at = putHide(at, screen);
    at = putMove(at, screen, screen.pageLeft + first, screen.pageTop + pageRow);
    int attribute = screen.attribute;
    const uint8_t* const spanEnd = want + 2 * (last + 1);
#ifdef __SSE2__
    // Sixteen cells that are not all plain are not looked at again for sixteen at a time until
    // they are behind: a row of colours would pay for the look at every step.
    const uint8_t* notPlain = want + 2 * first;
#endif
    for (const uint8_t* cell = want + 2 * first; cell < spanEnd;) {
        if (cell[1] != attribute) {
            at = putSgrChange(at, attribute, cell[1], options);
            attribute = cell[1];
        }
        // A picture's cells are mostly not plain text: one look at the first says so.
        const bool plainFirst = cell[0] >= 0x20 && cell[0] < 0x7F;
#ifdef __SSE2__
        if (plainFirst && spanEnd - cell >= 34 && cell >= notPlain) {
            if (plainSixteen(cell, attribute, at)) {
                at += 16;
                cell += 32;
                continue;
            }
            notPlain = cell + 32;
        }
#endif
        if (plainFirst && spanEnd - cell >= 18 && plainEight(cell, attribute)) {
            const uint64_t glyphs = glyphsOfFour(cell) | uint64_t{glyphsOfFour(cell + 8)} << 32;
            std::memcpy(at, &glyphs, sizeof glyphs);
            at += sizeof glyphs;
            cell += 16;
            continue;
        }
        if (plainFirst && spanEnd - cell >= 10 && plainFour(cell, attribute)) {
            const uint32_t glyphs = glyphsOfFour(cell);
            std::memcpy(at, &glyphs, sizeof glyphs);
            at += sizeof glyphs;
            cell += 8;
            continue;
        }
        const Utf8Glyph& utf8 = utf8Glyphs[cell[0]];
        std::memcpy(at, &utf8, sizeof utf8);
        at += utf8.size;
        // A wider glyph is never repeated: a run of it is written out cell by cell anyway, and
        // so is the stretch of them in one colour that a picture is mostly made of.
        if (utf8.size > 1) {
            for (cell += 2; cell < spanEnd && cell[1] == attribute; cell += 2) {
                const Utf8Glyph& wide = utf8Glyphs[cell[0]];
                if (wide.size == 1) break;
                std::memcpy(at, &wide, sizeof wide);
                at += wide.size;
            }
            continue;
        }
        const uint8_t* next = cell + 2;
        if (next < spanEnd && cellAt(next, 0) == cellAt(cell, 0)) {
            // Runs are mostly the blanks that end a row: eight cells a step, then four.
            const uint64_t fourOfThem = 0x0001000100010001 * uint64_t{cellAt(cell, 0)};
            while (spanEnd - next >= 16 && fourCells(next) == fourOfThem &&
                   fourCells(next + 8) == fourOfThem)
                next += 16;
            while (spanEnd - next >= 8 && fourCells(next) == fourOfThem) next += 8;
            while (next < spanEnd && cellAt(next, 0) == cellAt(cell, 0)) next += 2;
            const auto more = static_cast<int>(next - cell) / 2 - 1;
            // A repeat, ESC [ n b with n below 80, is shorter than the glyph written five more
            // times. tmux repeats only a single-byte character.
            if (options.repeat && more >= 5) {
                *at++ = '\x1b';
                *at++ = '[';
                at = putNumber(at, more);
                *at++ = 'b';
            } else {
                for (int i = 0; i < more; ++i) {
                    std::memcpy(at, &utf8, sizeof utf8);
                    at += utf8.size;
                }
            }
        }
        cell = next;
    }
    out.append(text.data(), static_cast<size_t>(at - text.data()));
    screen.attribute = attribute;
    // Without autowrap the cursor stays on the last column once it is written.
    const int end = screen.pageLeft + last + 1;
    screen.cursorCol = end < screen.cols ? end : screen.cols - 1;
}

// One bit a cell of a row, cell c at bit c: cells 0 to 63 in low, the rest in high.
struct RowBits {
    uint64_t low, high;
};

// The first bit set at or after from, or 128.
int firstSet(RowBits bits, int from) {
    if (from < 64) {
        const uint64_t low = bits.low & (~uint64_t{0} << from);
        if (low != 0) return std::countr_zero(low);
        from = 64;
    }
    const uint64_t high = from < 128 ? bits.high & (~uint64_t{0} << (from - 64)) : 0;
    return high != 0 ? 64 + std::countr_zero(high) : 128;
}

// Bit c set where cells c to c + mergeGap are all unchanged: where a gap begins that no span
// runs over. (Bits 124 to 127 stay clear; the cells past the row are unchanged from 80 on.)
RowBits longGapStarts(RowBits unchanged) {
    const auto both = [](RowBits a, RowBits b) { return RowBits{a.low & b.low, a.high & b.high}; };
    const auto from = [](RowBits bits, int n) {
        return RowBits{bits.low >> n | bits.high << (64 - n), bits.high >> n};
    };
    // Doubling: cells c and c + 1 unchanged, then c to c + 3, then c to c + 4.
    static_assert(mergeGap == 4);
    const RowBits two = both(unchanged, from(unchanged, 1));
    const RowBits four = both(two, from(two, 2));
    return both(four, from(unchanged, 4));
}

#ifdef __SSE2__
// Sixteen cells a step: each cell's two bytes compared as one 16-bit lane, the lanes' results
// packed to bytes and their top bits taken as one bit a cell.
RowBits differingCells(const uint8_t* shown, const uint8_t* want) {
    const auto differing = [&](int first) {
        const auto lanes = [](const uint8_t* row, int cell) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * cell));
        };
        const __m128i same =
            _mm_packs_epi16(_mm_cmpeq_epi16(lanes(shown, first), lanes(want, first)),
                            _mm_cmpeq_epi16(lanes(shown, first + 8), lanes(want, first + 8)));
        return uint64_t{~static_cast<uint32_t>(_mm_movemask_epi8(same)) & 0xFFFF};
    };
    return {differing(0) | differing(16) << 16 | differing(32) << 32 | differing(48) << 48,
            differing(64)};
}
#else
// The top bit of each 16-bit cell of the word set where the cell is not zero, the others
// clear: no carry leaves a cell.
uint64_t nonZeroCells(uint64_t word) {
    constexpr uint64_t low15 = 0x7FFF7FFF7FFF7FFF;
    return (((word & low15) + low15) | word) & ~low15;
}

// Bit c of the result set where cell 8k + c differs in a and b, c = 0..7.
uint64_t differingOfEight(const uint8_t* a, const uint8_t* b, int k) {
    uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a + 16 * k, sizeof a0);
    std::memcpy(&a1, a + 16 * k + 8, sizeof a1);
    std::memcpy(&b0, b + 16 * k, sizeof b0);
    std::memcpy(&b1, b + 16 * k + 8, sizeof b1);
    // The eight top bits brought to bits 0, 16, 32, 48 (cells 0 to 3) and 4, 20, 36, 52
    // (cells 4 to 7), then gathered into bits 56 to 63 by one multiplication, whose other
    // products land on bits of their own below 56.
    const uint64_t bits = nonZeroCells(a0 ^ b0) >> 15 | nonZeroCells(a1 ^ b1) >> 11;
    constexpr uint64_t gather =
        (uint64_t{1} << 56) | (uint64_t{1} << 41) | (uint64_t{1} << 26) | (uint64_t{1} << 11);
    return (bits * gather) >> 56;
}

RowBits differingCells(const uint8_t* shown, const uint8_t* want) {
    RowBits bits{0, 0};
    for (int k = 0; k < 8; ++k) bits.low |= differingOfEight(shown, want, k) << (8 * k);
    for (int k = 8; k < pageCols / 8; ++k)
        bits.high |= differingOfEight(shown, want, k) << (8 * (k - 8));
    return bits;
}
#endif

// A known row is written where it differs, a span running on over gaps of up to mergeGap
// unchanged cells; an unknown row is written whole.
void writeRow(std::string& out, TerminalScreen& screen, const Frame& frame, int pageRow,
              const FrameOptions& options, const std::array<Utf8Glyph, 256>& utf8Glyphs,
              bool whole = false) {
    if (screen.pageTop + pageRow < 0) return;  // the row a terminal one row short hides
    const uint8_t* want = frame.page + 2 * pageCols * pageRow;
    const uint8_t* shown = whole ? nullptr : frame.before[static_cast<size_t>(pageRow)];
    if (shown == nullptr) {
        writeSpan(out, screen, want, pageRow, 0, pageCols - 1, options, utf8Glyphs);
    } else {
        // A span runs from a change over the unchanged cells between changes, as long as
        // there are at most mergeGap of them; the cells past the row count as unchanged, so
        // that the last span ends at the row's last change.
        const RowBits differing = differingCells(shown, want);
        const RowBits gapStarts = longGapStarts({~differing.low, ~differing.high});
        for (int first = firstSet(differing, 0); first < pageCols;) {
            const int end = firstSet(gapStarts, first);
            writeSpan(out, screen, want, pageRow, first, end - 1, options, utf8Glyphs);
            first = firstSet(differing, end);
        }
    }
    if (!screen.marginsShown[static_cast<size_t>(pageRow)])
        showMargins(out, screen, pageRow, options);
}

}  // namespace

void resetScreen(TerminalScreen& screen, int cols, int rows) {
    screen.cols = cols;
    screen.rows = rows;
    screen.pageLeft = (cols - pageCols) / 2;
    // Centred; a terminal one row short shows all but the first.
    screen.pageTop = rows >= pageRows ? (rows - pageRows) / 2 : rows - pageRows;
    screen.surroundShown = false;
    screen.marginsShown.fill(false);
    screen.cursorCol = screen.cursorRow = -1;
    screen.cursorVisible = -1;
    screen.attribute = -1;
}

bool screenShowsPage(const TerminalScreen& screen) {
    return showsPage({screen.cols, screen.rows});
}

std::string attributeSgr(uint8_t attribute, const FrameOptions& options) {
    std::string out;
    appendSgrChange(out, -1, attribute, options);
    return out;
}

void encodeFrame(TerminalScreen& screen, const Frame& frame, const FrameOptions& options,
                 std::string& out) {
    const size_t start = out.size();
    if (frame.repaint) resetScreen(screen, screen.cols, screen.rows);
    // The rows a shift brought down from the row the terminal hides: the terminal never had
    // them, so they are written whole.
    uint32_t broughtDown = 0;
    for (const RowShift& shift : frame.shifts) {
        applyShift(out, screen, shift);
        if (screen.pageTop + shift.top - 1 < 0 && shift.delta > 0)
            broughtDown |=
                rowsBetween(shift.top, std::min(shift.top + shift.delta, shift.bottom) - 1);
    }
    if (!screen.surroundShown) showSurround(out, screen, options);
    const std::array<Utf8Glyph, 256>& utf8Glyphs = utf8GlyphsOf(options.codePage);
    for (uint32_t rows = frame.changedRows | broughtDown; rows != 0; rows &= rows - 1) {
        const int row = std::countr_zero(rows);
        writeRow(out, screen, frame, row, options, utf8Glyphs,
                 (broughtDown & (uint32_t{1} << row)) != 0);
    }
    const int cursorCol = screen.pageLeft + frame.cursor.col - 1;
    const int cursorRow = std::max(screen.pageTop + frame.cursor.row - 1, 0);
    // A hidden cursor stands where the program put it too: where a screen reader or a braille
    // display that follows it reads.
    if (frame.cursor.visible) {
        moveCursor(out, screen, cursorCol, cursorRow);
        if (screen.cursorVisible != 1) {
            out += "\x1b[?25h";
            screen.cursorVisible = 1;
        }
    } else {
        hideCursor(out, screen);
        moveCursor(out, screen, cursorCol, cursorRow);
    }
    if (options.synchronized && out.size() > start) {
        out.insert(start, "\x1b[?2026h");
        out += "\x1b[?2026l";
    }
}

RepeatProbe encodeRepeatProbe(TerminalScreen& screen, const uint8_t* page,
                              const FrameOptions& options) {
    const int row = screen.pageTop + pageRows - 1, col = screen.pageLeft;
    const uint8_t attribute = page[2 * (pageRows - 1) * pageCols + 1];
    std::string out;
    moveCursor(out, screen, col, row);
    out += attributeSgr(attribute, options);
    out += " \x1b[b\x1b[6n";
    screen.cursorCol = screen.cursorRow = -1;
    screen.attribute = attribute;
    return {out, col + 1};
}

std::string encodeSizeNotice(TerminalScreen& screen, const std::vector<std::string>& lines) {
    const int cols = screen.cols, rows = screen.rows;
    resetScreen(screen, cols, rows);
    screen.cursorVisible = 0;
    std::string out = "\x1b[0m\x1b[?25l\x1b[2J";
    for (int row = 0; row < static_cast<int>(lines.size()) && row < rows; ++row) {
        out += row == 0 ? "\x1b[H" : "\r\n";
        out += lines[static_cast<size_t>(row)].substr(0, static_cast<size_t>(cols > 0 ? cols : 0));
    }
    return out;
}

std::string encodeFinalText(const std::vector<FinalRow>& rows, const FrameOptions& options) {
    std::string out;
    for (const FinalRow& row : rows) {
        int attribute = -1;
        for (size_t col = 0; col < row.glyphs.size(); ++col) {
            if (row.attributes[col] != attribute) {
                attribute = row.attributes[col];
                out += attributeSgr(row.attributes[col], options);
            }
            out += glyphUtf8(options.codePage, row.glyphs[col]);
        }
        out += "\x1b[0m\r\n";
    }
    return out;
}
