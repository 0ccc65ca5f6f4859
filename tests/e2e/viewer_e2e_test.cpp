// The built viewer in a real terminal.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/tmux.h"
#include "tests/support/files.h"

namespace {

// Written as 0xRRGGBB, the form Cell keeps. Cell's colours are optionals, so a cell left at the
// terminal's default colour equals none of these and fails the comparison.
constexpr uint32_t yellow = 0xFFFF55, blue = 0x0000AA, red = 0xAA0000, lightGrey = 0xAAAAAA,
                   black = 0x000000, white = 0xFFFFFF, lightRed = 0xFF5555, lightCyan = 0x55FFFF;

// Takes column and row counted from 1, as a terminal does: column 32 of row 17 is screen[16][31].
// A place outside the screen, 0 included, makes at() throw instead of reading past the end. The
// reference points into the screen passed in, which must outlive it.
const Cell& cellAt(const Screen& screen, int col, int row) {
    return screen.at(static_cast<size_t>(row - 1)).at(static_cast<size_t>(col - 1));
}

}  // namespace

TEST(ViewerInTmux, MenuViewerExitAndTheTerminalGivenBack) {
    Tmux tmux(80, 25);
    tmux.start(VIEWER);
    ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer")) << tmux.row(17);
    Screen screen = tmux.capture();
    // substr counts bytes, not columns: offset 26 is column 27 as long as the glyphs before it
    // take one byte apiece.
    EXPECT_EQ(rowText(screen, 12).substr(26, 5), "D O X");
    EXPECT_EQ(cellAt(screen, 32, 17).fg, white);
    EXPECT_EQ(cellAt(screen, 32, 17).bg, blue);
    EXPECT_EQ(cellAt(screen, 33, 18).fg, lightRed);
    // Any-motion mouse reports, their SGR form and the alternate screen are all on while the
    // viewer runs; the same flags are read again after it has ended.
    EXPECT_EQ(tmux.format("#{mouse_any_flag} #{mouse_sgr_flag} #{alternate_on}"), "1 1 1");

    tmux.keys({"Down"});
    // The blue background marks the selected option, so its arrival on row 18 shows that Down was
    // taken. Sending the next key without this wait would leave the two moves indistinguishable.
    ASSERT_TRUE(tmux.waitFor([](const Screen& s) { return cellAt(s, 33, 18).bg == blue; }));
    tmux.keys({"Down"});  // wraps to the first option
    ASSERT_TRUE(tmux.waitFor([](const Screen& s) { return cellAt(s, 32, 17).bg == blue; }));

    tmux.keys({"Enter"});
    // The figure is padded to three places, so the 4 here and the 100 at the end of the text
    // finish in the same column.
    ASSERT_TRUE(tmux.waitForText(2, "% Read   4")) << tmux.row(2);
    screen = tmux.capture();
    EXPECT_EQ(rowText(screen, 4).substr(0, 18), "EMBERS OF KALDRITH");
    EXPECT_EQ(cellAt(screen, 1, 4).fg, yellow);
    EXPECT_EQ(cellAt(screen, 80, 4).bg, blue);
    EXPECT_EQ(cellAt(screen, 7, 2).glyph, "E");
    EXPECT_EQ(cellAt(screen, 7, 2).fg, red);
    EXPECT_EQ(cellAt(screen, 7, 2).bg, lightGrey);
    EXPECT_EQ(cellAt(screen, 2, 2).fg, black);
    EXPECT_EQ(cellAt(screen, 10, 2).glyph, "│");
    EXPECT_EQ(cellAt(screen, 40, 1).glyph, "▀");
    EXPECT_EQ(cellAt(screen, 40, 3).glyph, "▄");

    tmux.keys({"Down"});
    ASSERT_TRUE(
        tmux.waitFor([](const Screen& s) { return rowText(s, 5).rfind("Written", 0) == 0; }));
    tmux.keys({"NPage"});
    ASSERT_TRUE(tmux.waitForText(5, "  7. The Bindery"));
    tmux.keys({"End"});
    ASSERT_TRUE(tmux.waitForText(2, "% Read 100"));
    EXPECT_EQ(tmux.row(25).substr(0, 12), "a coincidenc");
    tmux.keys({"Home"});
    ASSERT_TRUE(tmux.waitForText(2, "% Read   4"));
    // The pointer moving down three rows: one line on, however far it went.
    tmux.literal("\x1b[<35;10;5M");
    // In an SGR report 35 is motion (32) with no button held (3), then come column and row. The
    // first report gives a place to move from, the second is 8 - 5 = 3 rows below it.
    tmux.literal("\x1b[<35;10;8M");
    ASSERT_TRUE(tmux.waitFor([](const Screen& s) {
        // "Written" stands on row 5 after a move of one line, as after the Down above; a line for
        // each of the three rows would have carried it past.
        return rowText(s, 4).rfind("Written", 0) != 0 && rowText(s, 5).rfind("Written", 0) == 0;
    }));
    tmux.literal("\x1b[<64;10;8M");  // a wheel notch up
    ASSERT_TRUE(tmux.waitForText(4, "EMBERS OF KALDRITH"));

    tmux.escape();
    ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
    tmux.escape();
    ASSERT_TRUE(tmux.waitForText(17, "Kit Farrel [ghosts]")) << tmux.row(17);
    tmux.keys({"x"});
    // An exit status that never came is an empty optional, which does not equal 0, so a viewer
    // that hangs fails here too.
    ASSERT_EQ(tmux.exitStatus(), 0);
    screen = tmux.capture();
    EXPECT_EQ(rowText(screen, 1).substr(0, 34), "Thanks for choosing ZOR/Morvenhal!");
    EXPECT_EQ(cellAt(screen, 1, 1).fg, yellow);
    // "Thanks for choosing " fills 20 columns, so column 21 is the Z of ZOR and column 25 the M
    // after the slash.
    EXPECT_EQ(cellAt(screen, 21, 1).fg, lightRed);
    EXPECT_EQ(cellAt(screen, 25, 1).fg, lightCyan);
    // The terminal is given back: main screen, cursor visible, both mouse modes off.
    EXPECT_EQ(tmux.format("#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag}"),
              "0 1 0 0");
}

// Hidden, the cursor stands where a reader's eyes would be, for a screen reader or a braille
// display that follows it: on the selected choice, on the first line shown after every move, at
// the start of a box's text.
TEST(ViewerInTmux, TheHiddenCursorStandsWhereTheReaderReads) {
    // Declared before the Tmux, so it is destroyed after it, and the viewer's working folder
    // outlasts the session.
    TempDir dir;  // where the export writes
    Tmux tmux(80, 25);
    tmux.start("cd " + dir.path + " && " + VIEWER);
    ASSERT_TRUE(tmux.waitFor(menuShown));
    // Polls, because the cursor may be placed after the text a test has already seen. The leading
    // 0 demands a hidden cursor. tmux counts cursor places from 0, so "29,16" is column 30 of row
    // 17.
    const auto cursorAt = [&](const std::string& place) {
        return tmux.waitFor([&](const Screen&) {
            return tmux.format("#{cursor_flag} #{cursor_x},#{cursor_y}") == "0 " + place;
        });
    };
    EXPECT_TRUE(cursorAt("29,16")) << tmux.format("#{cursor_x},#{cursor_y}");
    tmux.keys({"Down"});
    EXPECT_TRUE(cursorAt("29,17"));
    tmux.keys({"Up", "Enter"});
    ASSERT_TRUE(tmux.waitForText(2, "% Read"));
    // Row 4, the first below the three rows of the status bar.
    EXPECT_TRUE(cursorAt("0,3"));
    const std::string top = tmux.row(4);
    tmux.keys({"PgDn"});
    ASSERT_TRUE(tmux.waitFor([&](const Screen& s) { return rowText(s, 4) != top; }));
    EXPECT_TRUE(cursorAt("0,3"));
    // A line's move: on the line that came into view, below after Down, at the top after Up.
    tmux.keys({"Down"});
    EXPECT_TRUE(cursorAt("0,24"));
    tmux.keys({"Up"});
    EXPECT_TRUE(cursorAt("0,3"));
    tmux.escape();
    ASSERT_TRUE(tmux.waitFor(menuShown));
    tmux.keys({"Down", "Enter"});
    ASSERT_TRUE(tmux.waitForText(15, "All done"));
    EXPECT_TRUE(cursorAt("19,14")) << tmux.format("#{cursor_x},#{cursor_y}");  // "All done"
    tmux.keys({"x"});
    ASSERT_TRUE(tmux.waitFor(menuShown));
    tmux.escape();
    tmux.keys({"q"});
    EXPECT_EQ(tmux.exitStatus(), 0);
}

// The size most terminals open at shows the viewer: every screen as an 80 x 25 terminal shows
// it but the first row, a bevel of the status bar or the pictures' top row.
TEST(ViewerInTmux, EightyByTwentyFourShowsThePageWithoutItsFirstRow) {
    Tmux whole(80, 25), short24(80, 24);
    for (Tmux* tmux : {&whole, &short24}) tmux->start(VIEWER);
    ASSERT_TRUE(whole.waitForText(17, "Use our own viewer"));
    ASSERT_TRUE(short24.waitForText(16, "Use our own viewer")) << short24.row(1);
    const auto sameBelowTheFirstRow = [&](const std::string& what) {
        const bool same = short24.waitFor([&](const Screen& shown) {
            const Screen want = whole.capture();
            // Compares glyphs, colours and blink of the short screen's 24 rows with rows 2 to 25
            // of the whole one. The whole screen is captured afresh at each poll, since it may
            // still be drawing.
            return std::equal(shown.begin(), shown.end(), want.begin() + 1);
        });
        EXPECT_TRUE(same) << what << ":\n" << short24.row(1) << "\n" << whole.row(2);
    };
    sameBelowTheFirstRow("the menu");
    EXPECT_EQ(short24.format("#{alternate_on}"), "1");
    // The order matters: each step must change the screen, or the wait for a change runs out.
    // Escape closes what F1 opened, leaving both viewers on the page.
    const std::vector<std::vector<std::string>> steps = {
        {"Enter"}, {"Down"}, {"Down"}, {"Up"}, {"NPage"}, {"PPage"}, {"F1"}, {"Escape"}};
    for (const std::vector<std::string>& keys : steps) {
        // Taken before the keys go out; a capture made after them could already hold the new
        // screen, and the wait would then see no change. Without that wait, two screens that had
        // not yet reacted would pass as equal.
        const Screen before = whole.capture();
        for (Tmux* tmux : {&whole, &short24}) tmux->keys(keys);
        ASSERT_TRUE(whole.waitFor([&](const Screen& now) { return now != before; })) << keys[0];
        sameBelowTheFirstRow(keys[0]);
    }
    // The line a Down brought in, where the cursor stands for a screen reader: the last row.
    for (Tmux* tmux : {&whole, &short24}) tmux->keys({"Down"});
    EXPECT_TRUE(short24.waitFor([&](const Screen&) {
        return short24.format("#{cursor_x},#{cursor_y}") == "0,23";
    })) << short24.format("#{cursor_x},#{cursor_y}");
    sameBelowTheFirstRow("Down");
    for (Tmux* tmux : {&whole, &short24}) {
        tmux->escape();
        tmux->escape();
        tmux->keys({"q"});
        EXPECT_EQ(tmux->exitStatus(), 0);
    }
}

TEST(ViewerWithoutTerminal, SaysSoAndEndsAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal, so no /dev/tty either
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        execl(VIEWER, VIEWER, nullptr);
        // Reached when execl fails. _exit leaves the test process's copied buffers and exit
        // handlers alone, and 127 cannot be mistaken for the expected 1.
        _exit(127);
    }
    // The parent's own copy of the write end has to go, or read would never report the end of the
    // child's output.
    close(err[1]);
    std::string message;
    char buffer[256];
    // Reads to the end before waitpid, so the child cannot block on a full pipe while the parent
    // waits for it.
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<size_t>(n));
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(message.find("docviewer: no terminal"), std::string::npos) << message;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The 64-bit ARM viewer, made by make arm64, through its whole flow under qemu-aarch64.
TEST(Arm64ViewerInTmux, RunsTheWholeFlowUnderQemu) {
    int status = 0;
    runCommand({"qemu-aarch64", "--version"}, &status);
    if (status != 0 || !std::filesystem::exists(ARM64_VIEWER))
        GTEST_SKIP() << "needs qemu-aarch64 (qemu-user) and " ARM64_VIEWER " (make arm64)";
    TempDir arm, native;
    // Under the emulator the viewer takes longer to start.
    const auto slowText = [](Tmux& tmux, int row, const std::string& text) {
        return tmux.waitFor(
            [&](const Screen& s) { return rowText(s, row).find(text) != std::string::npos; });
    };
    // Gives a bool because gtest's ASSERT macros need a function returning void. It waits for the
    // menu to come back after the box, then drops the session with the viewer still running.
    const auto exported = [](const std::string& viewer, const std::string& dir) {
        Tmux tmux(80, 25);
        tmux.start("cd " + dir + " && " + viewer);
        if (!tmux.waitForText(17, "Use our own viewer")) return false;
        tmux.keys({"Down", "Enter"});
        if (!tmux.waitForText(15, "All done")) return false;
        tmux.keys({"x"});
        return tmux.waitForText(15, "or create an ASCII file");
    };
    Tmux tmux(80, 25);
    tmux.start("cd " + arm.path + " && qemu-aarch64 " ARM64_VIEWER);
    ASSERT_TRUE(slowText(tmux, 17, "Use our own viewer"));
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitForText(2, "% Read"));
    tmux.keys({"End"});
    ASSERT_TRUE(tmux.waitForText(2, "% Read 100"));
    tmux.escape();
    ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
    // Down reaches the export because the menu comes back with its first option selected; from the
    // second, Down would wrap to the first.
    tmux.keys({"Down", "Enter"});
    ASSERT_TRUE(tmux.waitForText(15, "All done"));
    tmux.keys({"x"});
    ASSERT_TRUE(tmux.waitForText(15, "or create an ASCII file"));
    tmux.escape();
    tmux.keys({"q"});
    EXPECT_EQ(tmux.exitStatus(), 0);
    EXPECT_NE(tmux.row(1).find("Thanks for choosing"), std::string::npos);
    ASSERT_TRUE(exported(VIEWER, native.path));
    EXPECT_EQ(readFile(arm.path + "/ASCII.DOX"), readFile(native.path + "/ASCII.DOX"));
    // Two empty results would also compare equal, so the export must hold something.
    EXPECT_FALSE(readFile(arm.path + "/ASCII.DOX").empty());
}
