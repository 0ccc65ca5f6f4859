#include "app/viewer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/document.h"
#include "app/mainflow.h"
#include "input/messagebox.h"
#include "platform/console.h"
#include "platform/core/core.h"
#include "platform/scripted/scripted.h"
#include "tests/support/fixtures.h"
#include "tests/support/goldenscreen.h"

namespace {

// Scan codes, queued behind a zero byte as extended keys. The announcement tests spell the same
// keys as characters: 80 is 'P', 81 'Q' and 72 'H'.
constexpr uint8_t scanHome = 71, scanUp = 72, scanPageUp = 73, scanEnd = 79, scanDown = 80,
                  scanPageDown = 81;

// The figure is right-aligned in columns 77 to 79 of row 2. Rows count from 1 but substr from 0,
// hence 76.
std::string figureOf(const ScreenRecord& screen) {
    return recordedRow(screen, 2).substr(76, 3);
}

std::vector<std::string> figures() {
    std::vector<std::string> seen;
    for (const ScreenRecord& screen : machine.screens) seen.push_back(figureOf(screen));
    return seen;
}

// Recording has to be on before the viewer starts: without the first page, the indexes into
// machine.screens would be off by one.
void runScripted() {
    machine.recordScreens = true;
    runViewer();
}

}  // namespace

// Lines are numbered 0 to 306 and 22 fit on rows 4 to 25, so the last top line is 307 - 22 = 285.
// From 263 a page down lands there exactly; from 284 it would reach 306 and is held at 285.
// Likewise 23 goes up to 1, while 10 stops at 0.
TEST(Viewer, PageMovesLandWhereTheyShould) {
    startWithDocument(numberedLines(307));
    struct Case {
        int16_t from;
        void (*move)();
        int16_t want;
    };
    // clang-format off
    const Case cases[] = {
        {0, pageDown, 22},   {262, pageDown, 284}, {263, pageDown, 285}, {284, pageDown, 285},
        {10, pageUp, 0},     {22, pageUp, 0},      {23, pageUp, 1},      {50, pageUp, 28},
        {0, lineDown, 1},    {285, lineUp, 284},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The move is called straight, not through a key, so the test itself first brings topLine
        // and the screen into agreement.
        topLine = c.from;
        showPage(topLine);
        c.move();
        EXPECT_EQ(topLine, c.want) << "from " << c.from;
        EXPECT_EQ(
            screenRow(4).substr(0, 9),
            "line " + std::to_string(c.want) + std::string(4 - std::to_string(c.want).size(), ' '));
        EXPECT_EQ(screenRow(25).substr(0, 9),
                  "line " + std::to_string(c.want + 21) +
                      std::string(4 - std::to_string(c.want + 21).size(), ' '));
    }
}

TEST(Viewer, KeysMoveWithinTheirGuardsAndTheFigureFollowsEveryKey) {
    startWithDocument(numberedLines(307));
    for (const uint8_t scan :
         {scanDown, scanEnd, scanDown, scanPageDown, scanUp, scanHome, scanUp, scanPageUp})
        scriptExtendedKey(scan);
    scriptKeys("x\x1b");
    runScripted();
    const std::vector<std::string> want = {"  7", "  7", "100", "100", "100",
                                           "100", "  7", "  7", "  7", "  7"};
    EXPECT_EQ(figures(), want);
    auto firstRow = [](size_t i) { return recordedRow(machine.screens[i], 4).substr(0, 8); };
    EXPECT_EQ(firstRow(1), "line 1  ");
    EXPECT_EQ(firstRow(2), "line 285");
    EXPECT_EQ(firstRow(5), "line 284");
    // Keys whose guard fails and unknown keys leave the screen as it was.
    EXPECT_EQ(machine.screens[3].page, machine.screens[2].page);
    EXPECT_EQ(machine.screens[4].page, machine.screens[2].page);
    // Screen 6 is the page after Home; the Up, PgUp and 'x' that follow must not change it.
    for (size_t i = 7; i < machine.screens.size(); ++i)
        EXPECT_EQ(machine.screens[i].page, machine.screens[6].page) << i;
}

TEST(Viewer, FigureRoundsHalvesToEven) {
    startWithDocument(numberedLines(201));  // first page: 21 * 100 / 200 = 10.5
    scriptExtendedKey(scanDown);
    scriptKeys("\x1b");
    runScripted();
    EXPECT_EQ(figures(), (std::vector<std::string>{" 10", " 11"}));
    // These halves are exact in binary, so the tie is real: 0.5 goes to 0, 2.5 to 2 and 3.5 to 4.
    for (const double figure : {0.5, 2.5, 3.5, 99.5}) {
        showPercentRead(figure);
        char want[8];
        std::snprintf(want, sizeof want, "%3.0f", figure);
        EXPECT_EQ(screenRow(2).substr(76, 3), want);
    }
    EXPECT_EQ(screenRow(2).substr(76, 3), "100");  // 99.5 goes to the even 100
    EXPECT_EQ(attributeAt(77, 2), 0x70);
}

// The figure is written without printf, exactly as "%3.0f" writes it, for every figure a viewer
// of up to 1,500 lines shows, and the first, middle and last ones of every longer document.
TEST(Viewer, TheFigureIsWhatPrintfWouldWrite) {
    // Returns whether the two agree, so that the loops can stop at the first mismatch instead of
    // reporting it again for thousands of others. The four chars of the result are three for the
    // figure and a closing zero.
    const auto check = [](int16_t lastShown, int16_t last) {
        const double figure = percentShown(lastShown, last);
        char want[8];
        std::snprintf(want, sizeof want, "%3.0f", figure);
        const std::array<char, 4> got = percentFigure(figure);
        if (std::string(got.data()) != want)
            ADD_FAILURE() << lastShown << " of " << last << ": " << got.data() << " for " << want;
        return std::string(got.data()) == want;
    };
    // Over a million pairs are tried here, so longer documents get only four each. Those are
    // counted in int and narrowed at the call, which is lossless up to 32766.
    for (int16_t last = 1; last <= 1500; ++last)
        for (int16_t lastShown = 0; lastShown <= last; ++lastShown)
            if (!check(lastShown, last)) return;
    for (int last = 1501; last <= 32766; ++last)
        for (const int lastShown : {21, last / 2, last - 1, last})
            if (!check(static_cast<int16_t>(lastShown), static_cast<int16_t>(last))) return;
}

// A document of 22 lines just fills the page, so its top line can only be 0. An empty one must
// show 100 as well, though it has no last line to take a share of.
TEST(Viewer, ShortDocumentsNeverMoveAndShowOneHundred) {
    for (const int lines : {22, 5, 1, 0}) {
        startWithDocument(numberedLines(lines));
        for (const uint8_t scan : {scanDown, scanPageDown, scanEnd, scanUp, scanPageUp, scanHome})
            scriptExtendedKey(scan);
        scriptKeys("\x1b");
        runScripted();
        for (const ScreenRecord& screen : machine.screens) {
            EXPECT_EQ(figureOf(screen), "100") << lines;
            EXPECT_EQ(screen.page, machine.screens[0].page) << lines;
        }
        // With 22 lines the loop starts at row 26 and checks nothing; with none it covers all of
        // rows 4 to 25. The colour is sampled in each row's first cell.
        const ScreenRecord& screen = machine.screens[0];
        // Rows below the last line are blank document rows.
        for (int row = 4 + lines; row <= 25; ++row) {
            EXPECT_EQ(recordedRow(screen, row), std::string(80, ' ')) << lines << " row " << row;
            EXPECT_EQ(screen.page[2 * ((row - 1) * 80) + 1], 0x1E) << lines << " row " << row;
        }
    }
}

TEST(Viewer, EscapeGivesTheScreenBackAndLeavesTheSecondPageCopy) {
    startWithDocument(numberedLines(100));
    // The pattern is written after the document is loaded and before the viewer starts, so it is
    // what the viewer finds on entry and has to put back. The two moves make sure the page was
    // really drawn over in between.
    for (int i = 0; i < pageBytes; ++i) textPage[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> before(textPage, textPage + pageBytes);
    scriptExtendedKey(scanPageDown);
    scriptExtendedKey(scanDown);
    scriptKeys("\x1b");
    runViewer();
    EXPECT_EQ(std::vector<uint8_t>(textPage, textPage + pageBytes), before);
    EXPECT_EQ(std::vector<uint8_t>(secondPage, secondPage + pageBytes), before);
}

// Down moves the text up, -1, and Up moves it down, 1. PgDn replaces the whole page and adds no
// shift.
TEST(Viewer, LineScrollsAreAnnouncedAsRowShifts) {
    startWithDocument(numberedLines(100));
    scriptExtendedKey(scanDown);
    scriptExtendedKey(scanDown);
    scriptExtendedKey(scanUp);
    scriptExtendedKey(scanPageDown);
    scriptKeys("\x1b");
    runViewer();
    EXPECT_EQ(machine.rowShifts, (std::vector<int16_t>{-1, -1, 1}));
}

// Lines moved with no frame between them (a long job) still end on the screen as on the page,
// however many moves the screen is handed before it: the scripted screen checks each frame
// against the page, and a move it was not handed would leave a row behind.
TEST(Viewer, ManyLineMovesBetweenTwoFramesShowThePage) {
    startWithDocument(numberedLines(100));
    topLine = 0;
    showPage(0);
    presentNow();
    for (int i = 0; i < 20; ++i) lineDown();
    presentNow();
    EXPECT_EQ(topLine, 20);
    EXPECT_EQ(recordedRow(machine.display, 4).substr(0, 8), "line 20 ");
    EXPECT_EQ(recordedRow(machine.display, 25).substr(0, 8), "line 41 ");
    EXPECT_FALSE(machine.rowShifts.empty()) << "the moves the room kept go to the screen";
}

TEST(Viewer, CharactersWithCommandCodesActAsTheCommands) {
    startWithDocument(numberedLines(307));
    // Each code is the key's scan code plus 100: 80 becomes 180, 79 becomes 179 and 71 becomes
    // 171.
    scriptKeys("\xB4\xB3\xAB\x1b");  // 180 Down, 179 End, 171 Home as ordinary characters
    runScripted();
    EXPECT_EQ(recordedRow(machine.screens[1], 4).substr(0, 8), "line 1  ");
    EXPECT_EQ(recordedRow(machine.screens[2], 4).substr(0, 8), "line 285");
    EXPECT_EQ(recordedRow(machine.screens[3], 4).substr(0, 8), "line 0  ");
}

TEST(Viewer, MouseMotionScrollsOneLinePerPollBeforeAWaitingKey) {
    startWithDocument(numberedLines(307));
    mousePresent = 1;
    // Only a motion's direction counts, not its size: +1, +1, -1 and +1 take the top line through
    // 1, 2 and 1 to 2.
    scriptMotion(5);  // made before the viewer started: one line down at once
    scriptMotion(2);
    scriptMotion(-9);
    scriptMotion(1);
    scriptKeys("\x1b");  // waits behind the motion
    runViewer();
    EXPECT_EQ(topLine, 2);
}

TEST(Viewer, WithoutAMouseTheMouseIsNeverAsked) {
    startWithDocument(numberedLines(307));
    scriptMotion(5);
    scriptExtendedKey(scanDown);
    scriptKeys("\x1b");
    runViewer();
    EXPECT_EQ(topLine, 1);
}

TEST(Viewer, FirstAndLastPagesOfTheLongSample) {
    startWithDocument(sampleLines("walkthrough-long.txt"));
    ASSERT_EQ(lineCount, 584);
    scriptExtendedKey(scanEnd);
    scriptKeys("\x1b");
    runScripted();
    // A fatal check, because the lines below index both screens: the first page and the one after
    // End.
    ASSERT_EQ(machine.screens.size(), 2u);
    expectScreen("viewer-first-page", machine.screens[0].page.data());
    expectScreen("viewer-last-page", machine.screens[1].page.data());
    EXPECT_FALSE(machine.screens[0].cursorVisible);
}

// A reader who does not see the screen is told what changed: the line come into view after a
// line's move, the first line after a page's, with the share read; the menu's choice; a box.
TEST(Viewer, AReaderWhoDoesNotSeeTheScreenIsToldWhatChanged) {
    startWithDocument(numberedLines(100));
    scriptKeys(std::string("\0P", 2) + std::string("\0Q", 2) + std::string("\0H", 2) + "\x1b");
    runScripted();
    // The hidden cursor, which a terminal's screen reader follows, on the same line: the first
    // shown, the one come in below after Down.
    std::vector<int> cursorRows;
    for (const ScreenRecord& screen : machine.screens) cursorRows.push_back(screen.cursorRow);
    EXPECT_EQ(cursorRows, (std::vector<int>{4, 25, 4, 4}));
    using Told = ScriptedMachine::Announcement;
    EXPECT_EQ(machine.announcements,
              (std::vector<Told>{{"line 0, 21%", false},      // the first page
                                 {"line 22, 22%", false},     // Down: the line come in below
                                 {"line 23, 44%", false},     // PgDn: the page's first line
                                 {"line 22, 43%", false}}));  // Up: the line come in above
}

TEST(Viewer, TheMenusChoiceAndAMessageBoxAreToldToo) {
    startWithDocument(numberedLines(3));
    scriptKeys(std::string("\0P", 2) + "\x1b");
    runMainMenu();
    using Told = ScriptedMachine::Announcement;
    ASSERT_EQ(machine.announcements.size(), 2u);
    EXPECT_FALSE(machine.announcements[0].alert);
    EXPECT_NE(machine.announcements[0].text, machine.announcements[1].text);  // the other choice
    // Cleared so that the comparison below sees the box alone, whose text is marked as an alert.
    machine.announcements.clear();
    messageBox("  End of Search!  ", 0, 12, 0, 7, 1500);
    EXPECT_EQ(machine.announcements, (std::vector<Told>{{"  End of Search!  ", true}}));
}
