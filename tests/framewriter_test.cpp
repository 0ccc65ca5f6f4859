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

TEST(FrameWriter, SixteenColoursWhereThereIsNoTrueColour) {
    Page page;
    FrameOptions linux;
    linux.trueColor = false;
    linux.repeat = false;
    EXPECT_EQ(attributeSgr(0x1E, linux), "\x1b[0;93;44m");
    EXPECT_EQ(attributeSgr(0x70, linux), "\x1b[0;30;47m");
    EXPECT_EQ(attributeSgr(0x8C, linux), "\x1b[0;91;40;5m");
    EXPECT_EQ(attributeSgr(0x06, FrameOptions{}), "\x1b[0;38;2;170;85;0;48;2;0;0;0m");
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

TEST(FrameWriter, ALargerTerminalShowsThePageCentredOnBlack) {
    Page page;
    page.set(1, 1, 'A', 0x1E);
    TerminalScreen screen;
    resetScreen(screen, 100, 31);
    const std::string frame = encodeFrame(screen, page.view(), {}, FrameOptions{});
    EXPECT_NE(frame.find("\x1b[38;2;255;255;85;48;2;0;0;170mA"), std::string::npos);
    for (int row = 0; row < 31; ++row)
        for (int col = 0; col < 100; ++col) {
            const uint16_t cell = screen.cells[static_cast<size_t>(row * 100 + col)];
            const bool inPage = row >= 3 && row < 28 && col >= 10 && col < 90;
            if (!inPage) {
                ASSERT_EQ(cell, ' ') << row << "," << col;
            }
        }
    EXPECT_EQ(screen.cells[3 * 100 + 10], 'A' | 0x1E << 8);
}

TEST(FrameWriter, ASmallTerminalGetsANoticeAndAFullRedrawAfterwards) {
    TerminalScreen screen;
    resetScreen(screen, 70, 20);
    EXPECT_FALSE(screenFitsPage(screen));
    const std::string notice = encodeSizeNotice(screen);
    EXPECT_NE(notice.find("at least 80 x 25; this one is 70 x 20"), std::string::npos);
    EXPECT_TRUE(screen.noticeShown);
    resetScreen(screen, 80, 25);
    Page page;
    const std::string frame = encodeFrame(screen, page.view(), {}, FrameOptions{});
    EXPECT_EQ(std::count(screen.cells.begin(), screen.cells.end(), unknownCell), 0);
    EXPECT_LT(frame.size(), 400u);  // 25 rows of spaces, one repeat each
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
    EXPECT_EQ(probe.bytes, "\x1b[28;11H\x1b[0;38;2;170;170;170;48;2;0;0;0m \x1b[b\x1b[6n");
    // Whatever the terminal made of the probe, the next frame writes both cells again.
    const std::string frame = encodeFrame(screen, page.view(), {}, FrameOptions{});
    EXPECT_EQ(frame, "\x1b[28;11H  ");
}
