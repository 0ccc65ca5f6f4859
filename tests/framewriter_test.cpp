#include "platform/vt/framewriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "data/codepages.h"
#include "platform/console.h"
#include "platform/core/finaltext.h"
#include "platform/core/shown.h"
#include "platform/core/sizenotice.h"
#include "tests/support/terminalmodel.h"

namespace {

struct Page {
    std::vector<uint8_t> cells = std::vector<uint8_t>(4000);
    Page() {
        for (int i = 0; i < 2000; ++i) set(i % 80 + 1, i / 80 + 1, ' ', 0x07);
    }
    void set(int col, int row, uint8_t ch, uint8_t attribute) {
        cells[static_cast<size_t>(2 * ((row - 1) * 80 + col - 1))] = ch;
        cells[static_cast<size_t>(2 * ((row - 1) * 80 + col - 1) + 1)] = attribute;
    }
    void write(int col, int row, const std::string& text, uint8_t attribute) {
        for (size_t i = 0; i < text.size(); ++i)
            set(col + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), attribute);
    }
};

// A terminal as the program's screen: the frame writer's state, and the core's copy of what it
// shows, of which the frames are made.
struct Shown {
    TerminalScreen screen;
    ShownCopy copy;
    explicit Shown(int cols = 80, int rows = 25) { resize(cols, rows); }
    void resize(int cols, int rows) {
        resetScreen(screen, cols, rows);
        forgetShown(copy);
    }
    // The bytes that bring the terminal to show the page, after the program moved rows.
    std::string frame(const Page& page, const std::vector<RowShift>& shifts = {},
                      const FrameCursor& cursor = {}, const FrameOptions& options = {}) {
        for (const RowShift& shift : shifts) noteShift(copy, shift);
        const Frame next = nextFrame(copy, page.cells.data(), cursor, allRows);
        if (frameIsEmpty(next)) return "";
        std::string out = encodeFrame(screen, next, options);
        frameShown(copy, next);
        return out;
    }
};

// A terminal that already shows the page, so that a test sees only its own change.
Shown showing(const Page& page, int cols = 80, int rows = 25) {
    Shown shown(cols, rows);
    shown.frame(page);
    return shown;
}

}  // namespace

TEST(FrameWriter, AnUnchangedPageCostsNothing) {
    Page page;
    Shown screen = showing(page);
    EXPECT_EQ(screen.frame(page), "");
}

TEST(FrameWriter, OneChangedCellIsAMoveAColourAndAGlyph) {
    Page page;
    Shown screen = showing(page);
    page.set(10, 3, 0xB3, 0x1E);
    // The hidden cursor goes back where the program has it, home here, after every frame.
    EXPECT_EQ(screen.frame(page), "\x1b[3;10H\x1b[38;2;255;255;85;48;2;0;0;170m│\x1b[H");
    page.set(11, 3, 'x', 0x9E);
    EXPECT_EQ(screen.frame(page), "\x1b[3;11H\x1b[5mx\x1b[H");  // blink only
}

TEST(FrameWriter, NearbyChangesShareOneSpanAndDistantOnesMove) {
    Page page;
    Shown screen = showing(page);
    page.write(1, 5, "a", 0x07);
    page.write(4, 5, "b", 0x07);
    page.write(30, 5, "c", 0x07);
    EXPECT_EQ(screen.frame(page), "\x1b[5Ha  b\x1b[25Cc\x1b[H");
}

TEST(FrameWriter, RunsOfEqualCellsUseRepeatWhereTheTerminalHasIt) {
    Page page;
    Shown screen = showing(page);
    page.write(1, 1, std::string(40, '='), 0x07);
    EXPECT_EQ(screen.frame(page), "=\x1b[39b\r");  // from home, and back
    page.write(1, 2, std::string(40, '-'), 0x07);
    FrameOptions linux;
    linux.repeat = false;
    EXPECT_EQ(screen.frame(page, {}, {}, linux), "\r\n" + std::string(40, '-') + "\x1b[H");
}

TEST(FrameWriter, EachColourDepthGetsItsOwnColours) {
    struct Case {
        ColourDepth depth;
        uint8_t attribute;
        std::string sgr;
    };
    // clang-format off
    const Case cases[] = {
        {ColourDepth::sixteen, 0x1E, "\x1b[0;93;44m"},
        {ColourDepth::sixteen, 0x70, "\x1b[0;30;47m"},
        {ColourDepth::sixteen, 0x8C, "\x1b[0;91;40;5m"},
        {ColourDepth::trueColor, 0x06, "\x1b[0;38;2;170;85;0;48;2;0;0;0m"},
        // The nearest of the 256: yellow on blue, light grey and dark grey on the grey ramp,
        // brown in the cube.
        {ColourDepth::cube256, 0x1E, "\x1b[0;38;5;227;48;5;19m"},
        {ColourDepth::cube256, 0x87, "\x1b[0;38;5;248;48;5;16;5m"},
        {ColourDepth::cube256, 0x08, "\x1b[0;38;5;240;48;5;16m"},
        {ColourDepth::cube256, 0x06, "\x1b[0;38;5;130;48;5;16m"},
        {ColourDepth::cube256, 0x0F, "\x1b[0;38;5;231;48;5;16m"},
    };
    // clang-format on
    for (const Case& c : cases) {
        FrameOptions options;
        options.colours = c.depth;
        EXPECT_EQ(attributeSgr(c.attribute, options), c.sgr) << int(c.attribute);
    }
}

TEST(FrameWriter, RowShiftsBecomeLineDeletesAndInserts) {
    Page page;
    for (int row = 4; row <= 25; ++row) page.write(1, row, "row " + std::to_string(row), 0x1E);
    Shown screen = showing(page);
    // The viewer's line down: rows 5 to 25 up to row 4, a new row 25.
    Page next = page;
    for (int row = 4; row <= 24; ++row) next.write(1, row, "row " + std::to_string(row + 1), 0x1E);
    next.write(1, 25, "row 26", 0x1E);
    const std::string frame = screen.frame(next, {{4, 25, -1}});
    EXPECT_EQ(frame.substr(0, 7), "\x1b[4H\x1b[M");
    EXPECT_NE(frame.find("row 26"), std::string::npos);
    EXPECT_EQ(frame.find("row 2\x1b"), std::string::npos);  // nothing else was redrawn
    EXPECT_LT(frame.size(), 140u);
    EXPECT_EQ(screen.frame(next), "");
    // A row the scroll carried along that also changed is still written.
    Page after = next;
    for (int row = 4; row <= 24; ++row) after.write(1, row, "row " + std::to_string(row + 2), 0x1E);
    after.write(1, 25, "row 27", 0x1E);
    after.write(1, 10, "changed", 0x1E);
    const std::string again = screen.frame(after, {{4, 25, -1}});
    EXPECT_NE(again.find("changed"), std::string::npos);
    EXPECT_NE(again.find("row 27"), std::string::npos);
    EXPECT_EQ(screen.frame(after), "");

    // In a taller terminal the page does not reach the bottom: the scroll needs a region.
    Shown tall = showing(page, 80, 27);
    const std::string inRegion = tall.frame(next, {{4, 25, 1}});
    EXPECT_EQ(inRegion.substr(0, 17), "\x1b[5;26r\x1b[5H\x1b[L\x1b[r");
}

TEST(FrameWriter, TheCursorShowsOnlyWhereAndWhenTheProgramShowsIt) {
    Page page;
    Shown screen = showing(page);
    EXPECT_EQ(screen.frame(page, {}, {true, 25, 12}), "\x1b[12;25H\x1b[?25h");
    page.set(1, 1, 'q', 0x07);
    // Drawing with a visible cursor hides it first, so that it never flickers across.
    EXPECT_EQ(screen.frame(page, {}, {true, 25, 12}), "\x1b[?25l\x1b[Hq\x1b[12;25H\x1b[?25h");
    EXPECT_EQ(screen.frame(page, {}, {false, 25, 12}), "\x1b[?25l");
    // Hidden, it stands where the program put it, for a screen reader: back there after a
    // write, and moved when the program moves it.
    page.set(2, 1, 'r', 0x07);
    EXPECT_EQ(screen.frame(page, {}, {false, 25, 12}), "\x1b[1;2Hr\x1b[12;25H");
    EXPECT_EQ(screen.frame(page, {}, {false, 1, 4}), "\x1b[4H");
}

TEST(FrameWriter, ALargerTerminalShowsThePageCentredOnBlack) {
    Page page;
    page.set(1, 1, 'A', 0x1E);
    Shown screen(100, 31);
    const std::string frame = screen.frame(page);
    EXPECT_NE(frame.find("\x1b[38;2;255;255;85;48;2;0;0;170mA"), std::string::npos);
    TerminalModel terminal(100, 31);
    terminal.feed(frame);
    for (int row = 0; row < 31; ++row)
        for (int col = 0; col < 100; ++col) {
            const bool inPage = row >= 3 && row < 28 && col >= 10 && col < 90;
            const ModelCell& cell = terminal.at(col, row);
            if (!inPage) {
                ASSERT_TRUE(cell.glyph == " " && cell.bg == 0) << row << "," << col;
            }
        }
    EXPECT_EQ(terminal.at(10, 3).glyph, "A");
    EXPECT_EQ(screen.frame(page), "");
}

// However large the terminal says it is, what is kept of it and what a frame sends stay small:
// the surround is one erase, not cells.
TEST(FrameWriter, AnyTerminalSizeCostsBoundedMemoryAndBytes) {
    Page page;
    for (const auto& [cols, rows] : {std::pair{65535, 65535}, std::pair{10000, 10000},
                                     std::pair{65535, 25}, std::pair{80, 65535}}) {
        for (const bool repeat : {true, false}) {
            FrameOptions options;
            options.repeat = repeat;
            Shown screen(cols, rows);
            const std::string frame = screen.frame(page, {}, {}, options);
            EXPECT_LT(frame.size(), 200000u) << cols << " x " << rows;
            EXPECT_NE(frame.find("\x1b[2J"), std::string::npos);
        }
    }
}

TEST(FrameWriter, TheFinalTextIsTheRowsThatHoldTextInTheirColours) {
    Page page;
    for (int i = 0; i < 2000; ++i) page.set(i % 80 + 1, i / 80 + 1, ' ', 0x00);
    EXPECT_EQ(encodeFinalText(finalTextOf(page.cells.data()), FrameOptions{}), "");
    page.write(1, 1, "Bye", 0x0E);
    page.write(5, 1, "!", 0x0C);
    page.write(1, 3, "x", 0x07);
    FrameOptions sixteen;
    sixteen.colours = ColourDepth::sixteen;
    EXPECT_EQ(encodeFinalText(finalTextOf(page.cells.data()), sixteen),
              "\x1b[0;93;40mBye\x1b[0;30;40m \x1b[0;91;40m!\x1b[0m\r\n"
              "\x1b[0m\r\n"
              "\x1b[0;37;40mx\x1b[0m\r\n");
}

// A narrow terminal gets every word of the notice, the lines broken at spaces to its width.
TEST(FrameWriter, TheNoticeIsWrappedToANarrowTerminal) {
    const std::vector<std::string> lines = sizeNoticeLines("docviewer", 30, 20);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "docviewer needs a terminal of", "at least 80 x 25; this one is",
                         "30 x 20.", "Enlarge it, or press Ctrl+C to", "end the program."}));
    Shown screen(30, 20);
    EXPECT_EQ(encodeSizeNotice(screen.screen, lines),
              "\x1b[0m\x1b[?25l\x1b[2J\x1b[Hdocviewer needs a terminal of\r\nat least 80 x 25; "
              "this one is\r\n30 x 20.\r\nEnlarge it, or press Ctrl+C to\r\nend the program.");
    EXPECT_EQ(sizeNoticeLines("x", 4, 2).front(), "x");  // a word too long is cut, none lost
}

TEST(FrameWriter, ASmallTerminalGetsANoticeAndAFullRedrawAfterwards) {
    Shown screen(70, 20);
    EXPECT_FALSE(screenShowsPage(screen.screen));
    const std::string notice = encodeSizeNotice(screen.screen, sizeNoticeLines("notes", 70, 20));
    EXPECT_NE(notice.find("\x1b[Hnotes needs a terminal of at least 80 x 25; this one is 70 x 20"),
              std::string::npos);
    EXPECT_NE(notice.find("\r\nEnlarge it, or press Ctrl+C to end the program."),
              std::string::npos);
    screen.resize(80, 25);
    Page page;
    const std::string frame = screen.frame(page);
    EXPECT_EQ(screen.frame(page), "");                    // all of it is known
    EXPECT_EQ(frame.find("\x1b[2J"), std::string::npos);  // no surround to erase
    EXPECT_LT(frame.size(), 400u);                        // 25 rows of spaces, one repeat each
}

TEST(FrameWriter, SynchronizedOutputWrapsAFrameThatSaysSomething) {
    Page page;
    Shown screen = showing(page);
    FrameOptions sync;
    sync.synchronized = true;
    EXPECT_EQ(screen.frame(page, {}, {}, sync), "");
    page.set(2, 1, 'z', 0x07);
    EXPECT_EQ(screen.frame(page, {}, {}, sync), "\x1b[?2026h\x1b[Cz\r\x1b[?2026l");
}

TEST(FrameWriter, TheRepeatProbeGoesBeforeTheFirstFrame) {
    Page page;
    page.set(1, 25, 'x', 0x1E);
    Shown screen(100, 31);
    const RepeatProbe probe = encodeRepeatProbe(screen.screen, page.cells.data(), FrameOptions{});
    EXPECT_EQ(probe.col, 11);
    EXPECT_EQ(probe.bytes, "\x1b[28;11H\x1b[0;38;2;255;255;85;48;2;0;0;170m \x1b[b\x1b[6n");
    // Whatever the terminal made of the probe, the first frame writes its row whole.
    TerminalModel terminal(100, 31);
    terminal.feed(probe.bytes + screen.frame(page));
    EXPECT_EQ(terminal.at(10, 27).glyph, "x");
    EXPECT_EQ(terminal.at(11, 27).glyph, " ");
}

namespace {

// Where what the terminal shows differs from the page: a cell's glyph, colours or blink, the
// black around the page, the cursor. Empty when they agree. A terminal of 24 rows shows the
// page without its first row.
std::string differences(const TerminalModel& terminal, const Page& page,
                        const FrameCursor& cursor) {
    const int left = (terminal.cols - 80) / 2;
    const int top = terminal.rows >= 25 ? (terminal.rows - 25) / 2 : terminal.rows - 25;
    for (int row = 0; row < terminal.rows; ++row)
        for (int col = 0; col < terminal.cols; ++col) {
            const ModelCell& shown = terminal.at(col, row);
            const auto where = [&] {
                return " at " + std::to_string(col) + "," + std::to_string(row);
            };
            const bool inPage = row >= top && row < top + 25 && col >= left && col < left + 80;
            if (!inPage) {
                if (shown.glyph != " " || shown.bg != 0) return "not black" + where();
                continue;
            }
            const size_t at = static_cast<size_t>(2 * ((row - top) * 80 + col - left));
            const uint8_t glyph = page.cells[at], attribute = page.cells[at + 1];
            if (shown.glyph != glyphUtf8(CodePage::cp437, glyph))
                return "glyph " + shown.glyph + where();
            if (shown.fg != vgaPalette[attribute & 0x0F]) return "foreground" + where();
            if (shown.bg != vgaPalette[(attribute >> 4) & 0x07]) return "background" + where();
            if (shown.blink != ((attribute & 0x80) != 0)) return "blink" + where();
        }
    if (terminal.cursorVisible != cursor.visible) return "cursor visibility";
    if (cursor.visible && (terminal.col != left + cursor.col - 1 ||
                           terminal.row != std::max(top + cursor.row - 1, 0)))
        return "cursor at " + std::to_string(terminal.col) + "," + std::to_string(terminal.row);
    if (!terminal.errors.empty()) return "unknown sequence: " + terminal.errors.front();
    return "";
}

// The program's edits, at random: cells, runs of one cell (a bar, a cleared row), rows of text
// in one colour as a document row is written (words, doubled letters, runs of blanks of every
// length), rows moved as the viewer's line and page scrolls move them, the cursor near where it
// was or anywhere, shown or hidden, and now and then a terminal of another size.
struct Editor {
    std::mt19937 random;
    Page page;
    int cursorCol = 1, cursorRow = 1;
    bool cursorVisible = false;
    std::vector<RowShift> shifts;

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    uint8_t anyAttribute() { return static_cast<uint8_t>(pick(0, 255)); }
    uint8_t anyGlyph() {
        return static_cast<uint8_t>(pick(0, 9) == 0 ? pick(1, 31) : pick(32, 255));
    }

    void edit() {
        switch (pick(0, 7)) {
            case 0:
                page.set(pick(1, 80), pick(1, 25), anyGlyph(), anyAttribute());
                break;
            case 1: {
                const int col = pick(1, 80), row = pick(1, 25), length = pick(1, 81 - col);
                const uint8_t glyph = pick(0, 1) == 0 ? ' ' : anyGlyph(),
                              attribute = anyAttribute();
                for (int i = 0; i < length; ++i) page.set(col + i, row, glyph, attribute);
                break;
            }
            case 2: {
                const int top = pick(1, 24), bottom = pick(top + 1, 25);
                const int delta = pick(0, 1) == 0 ? -pick(1, bottom - top) : pick(1, bottom - top);
                moveRows(top, bottom, delta);
                break;
            }
            case 3:
                cursorCol = std::clamp(cursorCol + pick(-3, 3), 1, 80);
                cursorVisible = true;
                break;
            case 4:
                cursorCol = pick(1, 80);
                cursorRow = pick(1, 25);
                break;
            case 5:
                cursorVisible = !cursorVisible;
                break;
            case 7: {
                const int row = pick(1, 25);
                const uint8_t attribute = pick(0, 3) == 0 ? anyAttribute() : 0x1E;
                for (int col = 1; col <= 80;) {
                    const int length = pick(1, 9), repeated = pick(0, 4) == 0 ? pick(2, 9) : 1;
                    const uint8_t glyph =
                        pick(0, 2) == 0 ? ' ' : static_cast<uint8_t>(pick(33, 126));
                    for (int i = 0; i < length && col <= 80; ++i)
                        for (int k = 0; k < repeated && col <= 80; ++k)
                            page.set(col++, row,
                                     i == 0 ? glyph : static_cast<uint8_t>(pick(32, 127)),
                                     attribute);
                }
                break;
            }
            default:
                page.set(cursorCol, cursorRow, anyGlyph(), anyAttribute());
        }
    }
    // As the console's rectangle move does it: the rows that the move leaves keep their cells.
    void moveRows(int top, int bottom, int delta) {
        const int first = delta < 0 ? top - delta : top, last = delta < 0 ? bottom : bottom - delta;
        std::memmove(&page.cells[static_cast<size_t>(160 * (first - 1 + delta))],
                     &page.cells[static_cast<size_t>(160 * (first - 1))],
                     static_cast<size_t>(160 * (last - first + 1)));
        shifts.push_back({top, bottom, delta});
    }
    FrameCursor cursor() const { return {cursorVisible, cursorCol, cursorRow}; }
};

}  // namespace

// Plain text goes out many cells at a step; a cell that is not plain (a control's glyph, the
// first glyph past ASCII, a colour of its own) at any place of a step, its ends too, goes out as
// its glyph.
TEST(FrameWriter, AGlyphAtTheEdgeOfPlainTextIsWrittenAsItsGlyph) {
    for (const uint8_t odd : {0x00, 0x01, 0x1F, 0x7F, 0x80, 0xFF}) {
        for (const int col : {1, 2, 8, 9, 16, 17, 32, 33, 64, 65, 80}) {
            Page page;
            for (int c = 1; c <= 80; ++c) page.set(c, 5, static_cast<uint8_t>('a' + c % 26), 0x1E);
            page.set(col, 5, odd, 0x1E);
            page.set(81 - col, 6, 'x', 0x1F);  // and a colour of its own in a row of plain text
            for (int c = 1; c <= 80; ++c)
                if (c != 81 - col) page.set(c, 6, ' ', 0x1E);
            for (const bool repeat : {false, true}) {
                FrameOptions options;
                options.repeat = repeat;
                TerminalModel terminal(80, 25);
                Shown screen(80, 25);
                terminal.feed(screen.frame(page, {}, {}, options));
                EXPECT_EQ(differences(terminal, page, {}), "")
                    << "glyph " << int{odd} << " at column " << col << (repeat ? ", REP" : "");
            }
        }
    }
}

TEST(FrameWriter, AModelledTerminalShowsThePageAfterEveryFrameOfRandomEdits) {
    constexpr std::pair<int, int> sizes[] = {{80, 25},  {81, 25}, {80, 26}, {100, 31},
                                             {123, 40}, {80, 24}, {100, 24}};
    for (unsigned seed = 0; seed < 300; ++seed) {
        Editor editor;
        editor.random.seed(seed);
        FrameOptions options;
        options.colours = editor.pick(0, 1) == 0 ? ColourDepth::trueColor : ColourDepth::sixteen;
        options.repeat = editor.pick(0, 1) == 0;
        options.synchronized = editor.pick(0, 1) == 0;
        auto [cols, rows] = sizes[editor.pick(0, 6)];
        TerminalModel terminal(cols, rows);
        Shown screen(cols, rows);
        if (editor.pick(0, 1) == 0)
            terminal.feed(
                encodeRepeatProbe(screen.screen, editor.page.cells.data(), options).bytes);
        for (int frame = 0; frame < 40; ++frame) {
            for (int edits = editor.pick(0, 6); edits > 0; --edits) editor.edit();
            if (editor.pick(0, 29) == 0) {
                std::tie(cols, rows) = sizes[editor.pick(0, 6)];
                terminal = TerminalModel(cols, rows);
                screen.resize(cols, rows);
                editor.shifts.clear();
            }
            terminal.feed(screen.frame(editor.page, editor.shifts, editor.cursor(), options));
            editor.shifts.clear();
            const std::string wrong = differences(terminal, editor.page, editor.cursor());
            ASSERT_EQ(wrong, "") << "seed " << seed << ", frame " << frame << ", " << cols << " x "
                                 << rows;
        }
    }
}
