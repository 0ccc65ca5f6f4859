#include "platform/terminal/framewriter.h"

#include <gtest/gtest.h>

#include <vector>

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
    PageView view(bool cursor = false) const { return {cells.data(), 1, 1, cursor}; }
};

// A terminal that already shows the page, so that a test sees only its own change.
TerminalScreen showing(const Page& page, int cols = 80, int rows = 25) {
    TerminalScreen screen;
    resetScreen(screen, cols, rows);
    encodeFrame(screen, page.view(), {}, FrameOptions{});
    return screen;
}

}  // namespace

TEST(FrameWriter, AnUnchangedPageCostsNothing) {
    Page page;
    TerminalScreen screen = showing(page);
    EXPECT_EQ(encodeFrame(screen, page.view(), {}, FrameOptions{}), "");
}

TEST(FrameWriter, OneChangedCellIsAMoveAColourAndAGlyph) {
    Page page;
    TerminalScreen screen = showing(page);
    page.set(10, 3, 0xB3, 0x1E);
    EXPECT_EQ(encodeFrame(screen, page.view(), {}, FrameOptions{}),
              "\x1b[3;10H\x1b[38;2;255;255;85;48;2;0;0;170m│");
    page.set(11, 3, 'x', 0x9E);
    EXPECT_EQ(encodeFrame(screen, page.view(), {}, FrameOptions{}), "\x1b[5mx");  // blink only
}

TEST(FrameWriter, NearbyChangesShareOneSpanAndDistantOnesMove) {
    Page page;
    TerminalScreen screen = showing(page);
    page.write(1, 5, "a", 0x07);
    page.write(4, 5, "b", 0x07);
    page.write(30, 5, "c", 0x07);
    EXPECT_EQ(encodeFrame(screen, page.view(), {}, FrameOptions{}), "\x1b[5Ha  b\x1b[25Cc");
}

TEST(FrameWriter, RunsOfEqualCellsUseRepeatWhereTheTerminalHasIt) {
    Page page;
    TerminalScreen screen = showing(page);
    page.write(1, 1, std::string(40, '='), 0x07);
    EXPECT_EQ(encodeFrame(screen, page.view(), {}, FrameOptions{}), "\x1b[H=\x1b[39b");
    page.write(1, 2, std::string(40, '-'), 0x07);
    FrameOptions linux;
    linux.repeat = false;
    EXPECT_EQ(encodeFrame(screen, page.view(), {}, linux), "\r\n" + std::string(40, '-'));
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
    TerminalScreen screen = showing(page);
    // The viewer's line down: rows 5 to 25 up to row 4, a new row 25.
    Page next = page;
    for (int row = 4; row <= 24; ++row) next.write(1, row, "row " + std::to_string(row + 1), 0x1E);
    next.write(1, 25, "row 26", 0x1E);
    const std::string frame = encodeFrame(screen, next.view(), {{4, 25, -1}}, FrameOptions{});
    EXPECT_EQ(frame.substr(0, 7), "\x1b[4H\x1b[M");
    EXPECT_NE(frame.find("row 26"), std::string::npos);
    EXPECT_EQ(frame.find("row 2\x1b"), std::string::npos);  // nothing else was redrawn
    EXPECT_LT(frame.size(), 140u);
    EXPECT_EQ(encodeFrame(screen, next.view(), {}, FrameOptions{}), "");
    // A row the scroll carried along that also changed is still written.
    Page after = next;
    for (int row = 4; row <= 24; ++row) after.write(1, row, "row " + std::to_string(row + 2), 0x1E);
    after.write(1, 25, "row 27", 0x1E);
    after.write(1, 10, "changed", 0x1E);
    const std::string again = encodeFrame(screen, after.view(), {{4, 25, -1}}, FrameOptions{});
    EXPECT_NE(again.find("changed"), std::string::npos);
    EXPECT_NE(again.find("row 27"), std::string::npos);
    EXPECT_EQ(encodeFrame(screen, after.view(), {}, FrameOptions{}), "");

    // In a taller terminal the page does not reach the bottom: the scroll needs a region.
    TerminalScreen tall = showing(page, 80, 27);
    const std::string inRegion = encodeFrame(tall, next.view(), {{4, 25, 1}}, FrameOptions{});
    EXPECT_EQ(inRegion.substr(0, 17), "\x1b[5;26r\x1b[5H\x1b[L\x1b[r");
}

TEST(FrameWriter, TheCursorShowsOnlyWhereAndWhenTheProgramShowsIt) {
    Page page;
    TerminalScreen screen = showing(page);
    EXPECT_EQ(encodeFrame(screen, {page.cells.data(), 25, 12, true}, {}, FrameOptions{}),
              "\x1b[12;25H\x1b[?25h");
    page.set(1, 1, 'q', 0x07);
    // Drawing with a visible cursor hides it first, so that it never flickers across.
    EXPECT_EQ(encodeFrame(screen, {page.cells.data(), 25, 12, true}, {}, FrameOptions{}),
              "\x1b[?25l\x1b[Hq\x1b[12;25H\x1b[?25h");
    EXPECT_EQ(encodeFrame(screen, page.view(false), {}, FrameOptions{}), "\x1b[?25l");
}

// A terminal that keeps what a frame writes, enough to see where the page and the black went.
struct TinyTerminal {
    int cols, rows, col = 0, row = 0;
    std::vector<std::string> cells;  // the glyph, "" where nothing was written
    std::vector<bool> black;         // written or erased black on black
    bool penBlack = false;
    int fg = -1, bg = -1;  // 0xRRGGBB; -1 the default
    TinyTerminal(int c, int r)
        : cols(c), rows(r), cells(static_cast<size_t>(c * r)), black(static_cast<size_t>(c * r)) {}
    void put(const std::string& glyph) {
        const size_t at = static_cast<size_t>(row * cols + col);
        cells[at] = glyph;
        black[at] = penBlack;
        if (col < cols - 1) ++col;
    }
    void feed(const std::string& bytes) {
        std::string last;
        for (size_t i = 0; i < bytes.size();) {
            if (bytes[i] == '\r')
                col = 0, ++i;
            else if (bytes[i] == '\n')
                ++row, ++i;
            else if (bytes[i] == '\x1b') {
                size_t end = i + 2;
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
                const std::string params = bytes.substr(i + 2, end - i - 2);
                const char final = bytes[end];
                const int n = params.empty() ? 1 : std::atoi(params.c_str());
                if (final == 'H') {
                    const size_t semi = params.find(';');
                    row = (params.empty() ? 1 : std::atoi(params.c_str())) - 1;
                    col = semi == std::string::npos ? 0 : std::atoi(params.c_str() + semi + 1) - 1;
                } else if (final == 'b') {
                    for (int k = 0; k < n; ++k) put(last);
                } else if (final == 'm') {
                    std::vector<int> values;
                    for (size_t at = 0; at <= params.size();) {
                        const size_t next = std::min(params.find(';', at), params.size());
                        values.push_back(std::atoi(params.substr(at, next - at).c_str()));
                        at = next + 1;
                    }
                    for (size_t k = 0; k < values.size(); ++k) {
                        if (values[k] == 0) fg = bg = -1;
                        if ((values[k] == 38 || values[k] == 48) && k + 4 < values.size()) {
                            (values[k] == 38 ? fg : bg) =
                                values[k + 2] << 16 | values[k + 3] << 8 | values[k + 4];
                            k += 4;
                        }
                    }
                    penBlack = fg == 0 && bg == 0;
                } else if (final == 'J') {
                    std::fill(black.begin(), black.end(), penBlack);
                } else if (final == 'C') {
                    col += n;
                }
                i = end + 1;
            } else {
                size_t len = 1;
                while (i + len < bytes.size() && (bytes[i + len] & 0xC0) == 0x80) ++len;
                last = bytes.substr(i, len);
                put(last);
                i += len;
            }
        }
    }
};

TEST(FrameWriter, ALargerTerminalShowsThePageCentredOnBlack) {
    Page page;
    page.set(1, 1, 'A', 0x1E);
    TerminalScreen screen;
    resetScreen(screen, 100, 31);
    const std::string frame = encodeFrame(screen, page.view(), {}, FrameOptions{});
    EXPECT_NE(frame.find("\x1b[38;2;255;255;85;48;2;0;0;170mA"), std::string::npos);
    TinyTerminal terminal(100, 31);
    terminal.feed(frame);
    for (int row = 0; row < 31; ++row)
        for (int col = 0; col < 100; ++col) {
            const bool inPage = row >= 3 && row < 28 && col >= 10 && col < 90;
            const size_t at = static_cast<size_t>(row * 100 + col);
            if (!inPage) {
                ASSERT_TRUE(terminal.black[at] && terminal.cells[at] == " ") << row << "," << col;
            }
        }
    EXPECT_EQ(terminal.cells[3 * 100 + 10], "A");
    EXPECT_EQ(screen.cells[0], 'A' | 0x1E << 8);
    EXPECT_EQ(encodeFrame(screen, page.view(), {}, FrameOptions{}), "");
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
            TerminalScreen screen;
            resetScreen(screen, cols, rows);
            const std::string frame = encodeFrame(screen, page.view(), {}, options);
            EXPECT_LT(frame.size(), 200000u) << cols << " x " << rows;
            EXPECT_EQ(screen.cells.size(), 2000u);
            EXPECT_NE(frame.find("\x1b[2J"), std::string::npos);
        }
    }
    TerminalScreen screen;
    resetScreen(screen, 10000, 10000);
    encodeFrame(screen, page.view(), {}, FrameOptions{});
    resetScreen(screen, 80, 25);
    EXPECT_LE(screen.cells.capacity(), 2000u);
}

// A present point with nothing new makes no frame: one Down encodes one frame, not three.
TEST(FrameWriter, AFrameIsNeededOnlyWhenSomethingChanged) {
    Page page;
    TerminalScreen screen = showing(page);
    EXPECT_FALSE(frameNeeded(screen, page.view(), {}));
    EXPECT_TRUE(frameNeeded(screen, page.view(), {{1, 25, -1}}));
    EXPECT_TRUE(frameNeeded(screen, page.view(true), {}));
    page.set(80, 25, 'x', 0x07);
    EXPECT_TRUE(frameNeeded(screen, page.view(), {}));
    encodeFrame(screen, page.view(), {}, FrameOptions{});
    EXPECT_FALSE(frameNeeded(screen, page.view(), {}));
    resetScreen(screen, 80, 25);
    EXPECT_TRUE(frameNeeded(screen, page.view(), {}));
}

TEST(FrameWriter, TheFinalTextIsTheRowsThatHoldTextInTheirColours) {
    Page page;
    for (int i = 0; i < 2000; ++i) page.set(i % 80 + 1, i / 80 + 1, ' ', 0x00);
    EXPECT_EQ(encodeFinalText(page.cells.data(), FrameOptions{}), "");
    page.write(1, 1, "Bye", 0x0E);
    page.write(5, 1, "!", 0x0C);
    page.write(1, 3, "x", 0x07);
    FrameOptions sixteen;
    sixteen.colours = ColourDepth::sixteen;
    EXPECT_EQ(encodeFinalText(page.cells.data(), sixteen),
              "\x1b[0;93;40mBye\x1b[0;30;40m \x1b[0;91;40m!\x1b[0m\r\n"
              "\x1b[0m\r\n"
              "\x1b[0;37;40mx\x1b[0m\r\n");
}

TEST(FrameWriter, ASmallTerminalGetsANoticeAndAFullRedrawAfterwards) {
    TerminalScreen screen;
    resetScreen(screen, 70, 20);
    EXPECT_FALSE(screenFitsPage(screen));
    const std::string notice = encodeSizeNotice(screen);
    EXPECT_NE(notice.find("at least 80 x 25; this one is 70 x 20"), std::string::npos);
    EXPECT_NE(notice.find("\r\nEnlarge it, or press Ctrl+C to end the program."),
              std::string::npos);
    EXPECT_TRUE(screen.noticeShown);
    resetScreen(screen, 80, 25);
    Page page;
    const std::string frame = encodeFrame(screen, page.view(), {}, FrameOptions{});
    EXPECT_EQ(std::count(screen.cells.begin(), screen.cells.end(), unknownCell), 0);
    EXPECT_EQ(frame.find("\x1b[2J"), std::string::npos);  // no surround to erase
    EXPECT_LT(frame.size(), 400u);                        // 25 rows of spaces, one repeat each
}

TEST(FrameWriter, SynchronizedOutputWrapsAFrameThatSaysSomething) {
    Page page;
    TerminalScreen screen = showing(page);
    FrameOptions sync;
    sync.synchronized = true;
    EXPECT_EQ(encodeFrame(screen, page.view(), {}, sync), "");
    page.set(2, 1, 'z', 0x07);
    EXPECT_EQ(encodeFrame(screen, page.view(), {}, sync), "\x1b[?2026h\x1b[1;2Hz\x1b[?2026l");
}

TEST(FrameWriter, TheRepeatProbeLeavesItsCellsToTheNextFrame) {
    Page page;
    page.set(1, 25, ' ', 0x07);
    TerminalScreen screen = showing(page, 100, 31);
    const RepeatProbe probe = encodeRepeatProbe(screen, page.cells.data(), FrameOptions{});
    EXPECT_EQ(probe.col, 11);
    EXPECT_EQ(probe.bytes, "\x1b[89D\x1b[0;38;2;170;170;170;48;2;0;0;0m \x1b[b\x1b[6n");
    // Whatever the terminal made of the probe, the next frame writes both cells again.
    const std::string frame = encodeFrame(screen, page.view(), {}, FrameOptions{});
    EXPECT_EQ(frame, "\x1b[28;11H  ");
}
