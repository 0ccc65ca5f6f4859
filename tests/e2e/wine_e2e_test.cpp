// The Windows viewer, made by make windows, under wine in a real terminal: the same screens,
// keys, search, export and farewell as the Linux viewer's.

#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/e2e/cups.h"
#include "tests/e2e/tmux.h"
#include "tests/support/files.h"
#include "tools/docpack/textconverter.h"

namespace fs = std::filesystem;

namespace {

const char wine[] = "/usr/lib/wine/wine64";
const char wineServer[] = "/usr/lib/wine/wineserver";

// wine, quiet and reproducible, in a prefix of the build tree's that is made once (about four
// seconds) and kept.
std::string wineEnvironment() {
    return "env LANG=C.UTF-8 WINEPREFIX=" WINE_PREFIX
           " WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= ";
}

// The prefix's server, kept running for the test so that every wine start finds it warm, and
// ended with everything it runs when the test ends, however it ends (a timeout that kills the
// test is tests/leftovers' to clean up).
struct WineServer {
    bool ready = false;
    WineServer() {
        if (access(wine, X_OK) != 0 || !fs::exists(WINDOWS_VIEWER)) return;
        const int lock = open(WINE_PREFIX ".lock", O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        flock(lock, LOCK_EX);
        if (!fs::exists(WINE_PREFIX "/system.reg")) {
            const Ran boot =
                run({"sh", "-c", wineEnvironment() + wine + " wineboot -i >/dev/null 2>&1"});
            EXPECT_EQ(boot.status, 0) << boot.err;
        }
        // The server outlives this call: its output must not hold the call's pipes open.
        run({"sh", "-c", wineEnvironment() + wineServer + " -p >/dev/null 2>&1"});
        close(lock);
        ready = true;
    }
    ~WineServer() {
        if (!ready) return;
        run({"sh", "-c", wineEnvironment() + wineServer + " -k; " + wineServer + " -w"});
        // Debian's wine keeps its server's socket in a folder of its own in TMPDIR, which it
        // leaves when the server ends. Only the test run's own TMPDIR is tidied: the machine's
        // may hold the folders of wine servers that are not the tests'.
        const char* tmp = std::getenv("TMPDIR");
        if (tmp == nullptr || *tmp == '\0') return;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(tmp, ignored))
            if (entry.path().filename().string().rfind("wine-", 0) == 0)
                fs::remove_all(entry.path(), ignored);
    }
    WineServer(const WineServer&) = delete;
    WineServer& operator=(const WineServer&) = delete;
};

#define NEEDS_WINE()                 \
    const WineServer wineForTheTest; \
    if (!wineForTheTest.ready)       \
    GTEST_SKIP() << "needs wine (wine, wine64) and " WINDOWS_VIEWER " (make windows)"

std::string windowsViewer(const std::string& dir) {
    return "cd " + dir + " && " + wineEnvironment() + wine + " " WINDOWS_VIEWER;
}

// The glyphs of every row, for screens compared between the two viewers; wine's console leaves
// out the blanks at the end of a row.
std::vector<std::string> rowsOf(const Screen& screen) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) {
        std::string text = rowText(screen, row);
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    return rows;
}

bool holds(Tmux& tmux, int row, const std::string& text) {
    return tmux.waitFor(
        [&](const Screen& s) { return rowText(s, row).find(text) != std::string::npos; });
}

// Both viewers' screens, once they show the same text: each draws in its own time, and a
// screen caught halfway is not yet what it will show.
void expectSameText(Tmux& linux, Tmux& windows) {
    const bool same = windows.waitFor(
        [&](const Screen& shown) { return rowsOf(shown) == rowsOf(linux.capture()); });
    if (!same) {
        EXPECT_EQ(rowsOf(windows.capture()), rowsOf(linux.capture()));
    }
}

// Started by wine straight from a terminal, the viewer is the only program on its console,
// as one that Explorer starts is (and one that cmd's start does): what it leaves on the
// screen stays until a key, which closes the window.
void closeTheWindow(Tmux& windows) {
    ASSERT_TRUE(windows.waitFor([](const Screen& s) {
        for (int row = 1; row <= 25; ++row)
            if (rowText(s, row).rfind("Press any key to close this window.", 0) == 0) return true;
        return false;
    }));
    EXPECT_FALSE(windows.exitStatus(std::chrono::milliseconds(0)).has_value());
    windows.keys({"x"});
}

// The Linux viewer and the Windows one under wine, each in an 80 x 25 terminal, both at their
// menu (the Windows one in dir, where its export would go).
void startSideBySide(Tmux& linux, Tmux& windows, const TempDir& dir) {
    linux.start(VIEWER);
    windows.start(windowsViewer(dir.path));
    ASSERT_TRUE(holds(linux, 17, "Use our own viewer"));
    ASSERT_TRUE(holds(windows, 17, "Use our own viewer"));
}

// From the menu: ESC to the closing picture, a key to the farewell, a key to close the window.
void endFromTheMenu(Tmux& windows) {
    windows.escape();
    windows.keys({"q"});
    closeTheWindow(windows);
    EXPECT_EQ(windows.exitStatus(), 0);
}

}  // namespace

TEST(WindowsViewerUnderWine, ShowsTheSameScreensAndEndsWithTheFarewell) {
    NEEDS_WINE();
    TempDir dir;
    Tmux linux(80, 25), windows(80, 25);
    startSideBySide(linux, windows, dir);
    if (HasFatalFailure()) return;
    expectSameText(linux, windows);
    for (Tmux* tmux : {&linux, &windows}) tmux->keys({"Enter"});
    ASSERT_TRUE(holds(linux, 2, "% Read"));
    ASSERT_TRUE(holds(windows, 2, "% Read"));
    expectSameText(linux, windows);
    // wine shows 16 colours; the page is yellow on blue, the status bar black on light grey
    // (light grey as the default colour).
    EXPECT_TRUE(windows.waitFor([](const Screen& page) {
        return page[3][0].fg == 0xFFFF55u && page[3][0].bg == 0x0000AAu &&
               page[1][1].fg == 0x000000u;
    }));
    windows.keys({"Down"});
    EXPECT_TRUE(
        windows.waitFor([](const Screen& s) { return rowText(s, 5).rfind("Written", 0) == 0; }));
    windows.keys({"NPage"});
    EXPECT_TRUE(holds(windows, 2, "% Read   8"));
    windows.literal("\x1b[F");  // End: wine takes the cursor form of it
    EXPECT_TRUE(holds(windows, 2, "% Read 100"));
    windows.keys({"F1"});
    ASSERT_TRUE(holds(windows, 11, "Enter text string to search for:"));
    windows.keys({"-l", "ember"});
    windows.keys({"Enter"});
    ASSERT_TRUE(holds(windows, 15, "yes  NO"));
    windows.keys({"Enter"});
    ASSERT_TRUE(holds(windows, 2, "SEARCH MODE"));
    EXPECT_TRUE(windows.waitFor([](const Screen& hits) {
        for (const auto& row : hits)
            for (const Cell& cell : row)
                if (cell.bg == 0xAA0000u) return true;
        return false;
    })) << "no hit painted red";
    windows.escape();
    ASSERT_TRUE(holds(windows, 2, "% Read"));
    windows.escape();
    ASSERT_TRUE(holds(windows, 17, "Use our own viewer"));
    windows.escape();
    ASSERT_TRUE(holds(windows, 12, "Varrow"));
    windows.keys({"q"});
    ASSERT_TRUE(holds(windows, 2, "Press any key to close this window."));
    EXPECT_EQ(windows.row(1).substr(0, 30), "Thanks for choosing ZOR/Morven");
    closeTheWindow(windows);
    EXPECT_EQ(windows.exitStatus(), 0);
}

// Every way through the document shows on wine's console what the terminal shows: the lines
// moved down by Up and PgUp as well as up, the pages of a search with their hits in the same
// cells, and the menu again.
TEST(WindowsViewerUnderWine, EveryMoveShowsWhatLinuxShows) {
    NEEDS_WINE();
    TempDir dir;
    Tmux linux(80, 25), windows(80, 25);
    startSideBySide(linux, windows, dir);
    if (HasFatalFailure()) return;
    const auto hitCells = [](const Screen& screen) {
        std::vector<std::pair<size_t, size_t>> cells;
        for (size_t row = 0; row < screen.size(); ++row)
            for (size_t col = 0; col < screen[row].size(); ++col)
                if (screen[row][col].bg == 0xAA0000u) cells.emplace_back(row + 1, col + 1);
        return cells;
    };
    // Both get the keys; once the terminal's screen has changed, wine's must come to the same.
    // Each step changes the screen: the text to search for goes with its Enter, which moves
    // the dialog on to its question without a change that shows.
    const auto step = [&](const std::string& what, const std::vector<std::string>& keys) {
        const Screen before = linux.capture();
        for (Tmux* tmux : {&linux, &windows}) tmux->keys(keys);
        ASSERT_TRUE(linux.waitFor([&](const Screen& now) { return now != before; })) << what;
        const bool same = windows.waitFor([&](const Screen& shown) {
            const Screen want = linux.capture();
            return rowsOf(shown) == rowsOf(want) && hitCells(shown) == hitCells(want);
        });
        if (!same) {
            EXPECT_EQ(rowsOf(windows.capture()), rowsOf(linux.capture())) << "after " << what;
            EXPECT_EQ(hitCells(windows.capture()), hitCells(linux.capture())) << "after " << what;
        }
    };
    // Home and End as raw sequences: wine takes only the cursor forms of them.
    const std::vector<std::pair<std::string, std::vector<std::string>>> moves = {
        {"Enter", {"Enter"}},
        {"Down", {"Down"}},
        {"Up", {"Up"}},
        {"Down", {"Down"}},
        {"Down", {"Down"}},
        {"PgDn", {"NPage"}},
        {"Up", {"Up"}},
        {"PgUp", {"PPage"}},
        {"Up", {"Up"}},
        {"End", {"-l", "\x1b[F"}},
        {"Up", {"Up"}},
        {"PgUp", {"PPage"}},
        {"Home", {"-l", "\x1b[H"}},
        {"Down", {"Down"}},
        {"F1", {"F1"}},
        {"the text", {"-l", "ember\r"}},
        {"no case", {"Enter"}},
        {"the next hit", {"Space"}},
        {"the viewer", {"Escape"}},
        {"Up", {"Up"}},
        {"End", {"-l", "\x1b[F"}},
        {"the menu", {"Escape"}},
    };
    for (const auto& [what, keys] : moves) {
        step(what, keys);
        if (HasFatalFailure()) return;
    }
    endFromTheMenu(windows);
}

// From a shell (cmd here, PowerShell or a Windows Terminal tab alike) the console is the
// shell's: the viewer ends at once and leaves the farewell to it.
TEST(WindowsViewerUnderWine, StartedFromAShellItEndsAtOnce) {
    NEEDS_WINE();
    TempDir dir;
    std::string viewer = "Z:" WINDOWS_VIEWER;
    std::replace(viewer.begin(), viewer.end(), '/', '\\');
    Tmux windows(80, 25);
    windows.start("cd " + dir.path + " && " + wineEnvironment() + wine + " cmd /c '" + viewer +
                  "'");
    ASSERT_TRUE(holds(windows, 17, "Use our own viewer"));
    windows.escape();
    ASSERT_TRUE(holds(windows, 12, "Varrow"));
    windows.keys({"q"});
    EXPECT_EQ(windows.exitStatus(), 0);
    const std::string screen = windows.row(1) + windows.row(2) + windows.row(3);
    EXPECT_NE(screen.find("Thanks for choosing ZOR/Morvenhal!"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Press any key"), std::string::npos) << screen;
}

namespace {

// The CPU time (in clock ticks) that the program started in the pane has used: the pane's
// shell's child, which wine runs the program as.
long cpuTicksOfThePanesProgram(Tmux& tmux) {
    const std::string shell = tmux.format("#{pane_pid}");
    std::istringstream children(readFile("/proc/" + shell + "/task/" + shell + "/children"));
    std::string child;
    children >> child;
    std::istringstream stat(readFile("/proc/" + child + "/stat"));
    std::string field;
    long ticks = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stol(field);
    return ticks;
}

}  // namespace

// A console window smaller than the page gets the notice the terminal gets, not a page cut
// short, and waits for the console to change without using the processor; Ctrl+C ends the
// program as the console's interrupt does. (wine's console in a terminal does not hear of the
// terminal's resizing: the page's return in a larger window is the console's
// WINDOW_BUFFER_SIZE_EVENT, which wine does not send.)
TEST(WindowsViewerUnderWine, ASmallConsoleGetsTheSizeNotice) {
    NEEDS_WINE();
    TempDir dir;
    Tmux windows(60, 20);
    windows.start(windowsViewer(dir.path));
    EXPECT_TRUE(windows.waitFor([](const Screen& s) {
        // Wrapped to the console's width; wine leaves out the blanks that end a row.
        return rowText(s, 1).find("needs a terminal of at least 80 x 25; this one is") !=
                   std::string::npos &&
               rowText(s, 2).find("60 x 20.") == 0;
    }));
    EXPECT_TRUE(windows.waitFor([](const Screen& s) {
        for (int row = 1; row <= 4; ++row)
            if (rowText(s, row).find("Enlarge it, or press Ctrl+C to end the program.") !=
                std::string::npos)
                return true;
        return false;
    }));
    // A wait that set the console's size over and over, each setting raising the event it
    // answered, took 85 of every 300 ticks; one that sleeps takes next to none, however loaded
    // the machine.
    const long before = cpuTicksOfThePanesProgram(windows);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LT(cpuTicksOfThePanesProgram(windows) - before, 10) << "the notice's wait spins";
    windows.keys({"C-c"});
    EXPECT_EQ(windows.exitStatus(), 0xC000013A & 0xFF);  // STATUS_CONTROL_C_EXIT, as wine gives it
}

// An ASCII.DOX that another program holds open cannot be replaced: the viewer finds out before
// it writes a line and ends as the Linux viewer does, the file untouched.
TEST(WindowsViewerUnderWine, AnExportThatCannotReplaceItsFileEndsAsOnLinux) {
    NEEDS_WINE();
    TempDir dir;
    std::ofstream(dir.path + "/ASCII.DOX") << "kept";
    // Its standard input is this test's pipe, which no other program may inherit: it holds the
    // file until the pipe closes.
    const std::unique_ptr<FILE, int (*)(FILE*)> holder(
        popen(("cd " + dir.path + " && " + wineEnvironment() + wine + " " WINDOWS_HOLDOPEN +
               " ASCII.DOX >held")
                  .c_str(),
              "we"),
        pclose);
    ASSERT_NE(holder, nullptr);
    const auto until = std::chrono::steady_clock::now() + patience;
    while (readFile(dir.path + "/held").rfind("held", 0) != 0 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(readFile(dir.path + "/held").rfind("held", 0), 0u);
    Tmux windows(80, 25);
    windows.start(windowsViewer(dir.path));
    ASSERT_TRUE(holds(windows, 17, "Use our own viewer"));
    windows.keys({"Down", "Enter"});
    EXPECT_TRUE(holds(windows, 1, "ERROR: Could not create ASCII.DOX!"));
    closeTheWindow(windows);
    EXPECT_EQ(windows.exitStatus(), 255);
    EXPECT_EQ(readFile(dir.path + "/ASCII.DOX"), "kept");
}

// wine traces every console call and every library it loads: a line scroll is the console's
// own, and writes only the new row and the cells that changed; a page is one write; start-up
// leaves the printer's library to the first print.
TEST(WindowsViewerUnderWine, AKeyWritesOnlyWhatChangedAndNoPrinterLibraryIsLoadedUnasked) {
    NEEDS_WINE();
    TempDir dir;
    const std::string trace = dir.path + "/trace";
    std::string command = windowsViewer(dir.path) + " 2>" + trace;
    command.replace(command.find("WINEDEBUG=-all"), 14, "WINEDEBUG=-all,trace+console,+loaddll");
    Tmux windows(80, 25);
    windows.start(command);
    ASSERT_TRUE(holds(windows, 17, "Use our own viewer"));
    windows.keys({"Enter"});
    ASSERT_TRUE(holds(windows, 2, "% Read"));
    // The program's console calls since the log's offset from, frame by frame (a frame ends
    // where the program reads its input again): its writes' cells (the size of the block
    // written) and its scrolls.
    struct Calls {
        std::vector<int> writes;
        int scrolls = 0;
    };
    const auto framesFrom = [&](size_t from) {
        const std::string log = readFile(trace);
        std::vector<Calls> frames(1);
        for (size_t at = log.find("trace:console:", from); at != std::string::npos;
             at = log.find("trace:console:", at + 1)) {
            const std::string call = log.substr(at + 14, log.find('\n', at) - at - 14);
            int width = 0, height = 0;
            if (std::sscanf(call.c_str(), "WriteConsoleOutputW (%*[^,],%*[^,],(%d,%d)", &width,
                            &height) == 2)
                frames.back().writes.push_back(width * height);
            if (call.rfind("ScrollConsoleScreenBufferW", 0) == 0) ++frames.back().scrolls;
            if (call.rfind("read_console_input", 0) == 0 &&
                (!frames.back().writes.empty() || frames.back().scrolls > 0))
                frames.emplace_back();
        }
        return frames;
    };
    // Each Down waited for, so that the next one finds the frame of the last one written.
    const auto down = [&] {
        const std::string below = windows.row(6);
        windows.keys({"Down"});
        ASSERT_TRUE(windows.waitFor([&](const Screen& s) { return rowText(s, 5) == below; }));
    };
    down();
    const size_t before = readFile(trace).size();
    for (int key = 0; key < 5; ++key) down();
    windows.literal("\x1b[F");  // End, after which no Down's write can still be on its way
    ASSERT_TRUE(holds(windows, 2, "% Read 100"));
    const std::vector<Calls> frames = framesFrom(before);
    int downs = 0;
    for (const Calls& frame : frames) {
        if (frame.scrolls == 0) continue;
        ++downs;
        SCOPED_TRACE("cells written: " + testing::PrintToString(frame.writes));
        EXPECT_EQ(frame.scrolls, 1);
        EXPECT_LE(frame.writes.size(), 2u);  // the new row, and the figure where it changed
        int cells = 0;
        for (const int written : frame.writes) cells += written;
        EXPECT_LT(cells, 100);
    }
    EXPECT_EQ(downs, 5);
    EXPECT_EQ(readFile(trace).find("winspool"), std::string::npos);
    windows.escape();
    ASSERT_TRUE(holds(windows, 17, "Use our own viewer"));
    endFromTheMenu(windows);
}

TEST(WindowsViewerUnderWine, ExportsTheLinuxBytesAndReplacesItsOwnExport) {
    NEEDS_WINE();
    TempDir linuxDir, windowsDir;
    Tmux linux(80, 25);
    linux.start("cd " + linuxDir.path + " && " VIEWER);
    ASSERT_TRUE(holds(linux, 17, "Use our own viewer"));
    linux.keys({"Down", "Enter"});
    ASSERT_TRUE(holds(linux, 15, "All done"));
    Tmux windows(80, 25);
    windows.start(windowsViewer(windowsDir.path));
    ASSERT_TRUE(holds(windows, 17, "Use our own viewer"));
    std::ofstream(windowsDir.path + "/ASCII.DOX") << std::string(100000, 'o');
    windows.keys({"Down"});
    for (int time = 0; time < 2; ++time) {  // the second export replaces the first
        windows.keys({"Enter"});
        ASSERT_TRUE(holds(windows, 15, "All done, ASCII.DOX Created in current dir."));
        EXPECT_EQ(readFile(windowsDir.path + "/ASCII.DOX"), readFile(linuxDir.path + "/ASCII.DOX"));
        std::ofstream(windowsDir.path + "/ASCII.DOX") << "changed";
        windows.keys({"x"});
        ASSERT_TRUE(holds(windows, 15, "or create an ASCII file"));
    }
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(windowsDir.path))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"ASCII.DOX"});
    endFromTheMenu(windows);
}

// wine maps the CUPS queues to Windows printers: the private scheduler's default queue gets
// the RAW job, byte for byte the Linux viewer's.
TEST(WindowsViewerUnderWine, PrintsTheLinuxBytesThroughWinspool) {
    NEEDS_WINE();
    PrivateCups cups;
    TempDir dir;
    Tmux windows(80, 25);
    windows.start("CUPS_SERVER=" + cups.socket + " " + windowsViewer(dir.path));
    ASSERT_TRUE(holds(windows, 17, "Use our own viewer"));
    windows.keys({"Enter"});
    ASSERT_TRUE(holds(windows, 2, "% Read"));
    const std::string row12 = windows.row(12);
    windows.keys({"F2"});
    std::string want = "\r";
    for (const std::string& line :
         convertText(readFile(std::string(DATA_DIR) + "/walkthrough-long.txt")).lines)
        want += line + "\n\r";
    want += "\f";
    EXPECT_EQ(cups.waitForPrinted(want), "");
    EXPECT_TRUE(windows.waitFor([&](const Screen& s) { return rowText(s, 12) == row12; }));
    windows.escape();
    ASSERT_TRUE(holds(windows, 17, "Use our own viewer"));
    endFromTheMenu(windows);
}

// A Windows viewer docpack makes of an author's text wears the title page made for it.
TEST(WindowsViewerUnderWine, AnAuthorsViewerNamesItsText) {
    NEEDS_WINE();
    TempDir dir;
    std::ofstream(dir.path + "/notes.txt") << "Field Notes\n\nThe heron came back.\n";
    const Ran made = run({DOCPACK, dir.path + "/notes.txt", "-o", dir.path + "/notes.exe"});
    ASSERT_EQ(made.status, 0) << made.err;
    Tmux windows(80, 25);
    windows.start("cd " + dir.path + " && " + wineEnvironment() + wine + " notes.exe");
    ASSERT_TRUE(holds(windows, 17, "Read it here"));
    EXPECT_TRUE(windows.waitFor([](const Screen& s) {
        for (int row = 1; row <= 25; ++row)
            if (rowText(s, row).find("Field Notes") != std::string::npos) return true;
        return false;
    }));
    windows.escape();
    ASSERT_TRUE(windows.waitFor([](const Screen& s) {
        for (int row = 1; row <= 25; ++row)
            if (rowText(s, row).find("made with docpack") != std::string::npos) return true;
        return false;
    }));
    windows.keys({"q"});
    ASSERT_TRUE(holds(windows, 1, "Thank you for reading Field Notes."));
    closeTheWindow(windows);
    EXPECT_EQ(windows.exitStatus(), 0);
}

// A Windows viewer of another script shows its letters in the console, through its code page.
TEST(WindowsViewerUnderWine, AViewerInAnotherScriptShowsItsOwnLetters) {
    NEEDS_WINE();
    TempDir dir;
    const std::string text = std::string(LANGUAGES_DIR) + "/greek.txt";
    const Ran made = run({DOCPACK, text, "-o", dir.path + "/greek.exe"});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string written = readFile(text);
    const std::string firstLine = written.substr(0, written.find('\n'));
    Tmux windows(80, 25);
    windows.start("cd " + dir.path + " && " + wineEnvironment() + wine + " greek.exe");
    ASSERT_TRUE(holds(windows, 17, "Read it here"));
    windows.keys({"Enter"});
    ASSERT_TRUE(windows.waitFor([&](const Screen& s) {
        return rowText(s, 4).find(firstLine) != std::string::npos;
    })) << windows.row(4);
    windows.escape();
    ASSERT_TRUE(holds(windows, 17, "Read it here"));
    windows.escape();
    windows.keys({"q"});
    ASSERT_TRUE(holds(windows, 1, "Thank you for reading"));
    closeTheWindow(windows);
    EXPECT_EQ(windows.exitStatus(), 0);
    // And its text for a screen reader or a pipe, as Windows ends lines.
    const TempDir output;
    const Ran asText = run({"sh", "-c",
                            "cd " + dir.path + " && " + wineEnvironment() + wine +
                                " greek.exe --text >" + output.path + "/text </dev/null"});
    EXPECT_EQ(asText.status, 0);
    std::string shown = readFile(output.path + "/text");
    shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
    EXPECT_EQ(shown, written);
}

namespace {

// docpack run in dir, on Linux or as docpack.exe under wine, with input on its standard input.
// Its messages are compared as lines. Its input and output go through files: the services wine
// starts with a program keep its descriptors, and would hold a pipe open after it ends, or share
// its standard input with it.
Ran docpackIn(const std::string& dir, bool windows, const std::string& arguments,
              const std::string& input = "", const std::string& windowsDocpack = WINDOWS_DOCPACK) {
    const std::string docpack =
        windows ? wineEnvironment() + wine + " " + windowsDocpack : std::string(DOCPACK);
    const TempDir output;
    std::ofstream(output.path + "/in", std::ios::binary) << input;
    Ran ran = run({"sh", "-c",
                   "cd " + dir + " && " + docpack + " " + arguments + " <" + output.path + "/in >" +
                       output.path + "/out 2>" + output.path + "/err"});
    ran.out = readFile(output.path + "/out");
    // What the shell itself said (a redirection it could not make) stays in what is told.
    ran.err = readFile(output.path + "/err") + ran.err;
    // A console's messages end their lines as Windows does.
    for (size_t at; (at = ran.err.find("\r\n")) != std::string::npos;) ran.err.erase(at, 1);
    return ran;
}

}  // namespace

// docpack.exe finds the bases beside it and makes the bytes docpack makes on Linux, a title
// page of the author's own and the archives included.
TEST(DocpackExeUnderWine, MakesTheLinuxBytesForEveryTarget) {
    NEEDS_WINE();
    TempDir linuxDir, windowsDir;
    const std::string text = "Field Notes\n\nThe heron came back at dusk, and the reeds.\n";
    const std::string polish = readFile(std::string(LANGUAGES_DIR) + "/polish.txt");
    for (const std::string* dir : {&linuxDir.path, &windowsDir.path}) {
        std::ofstream(*dir + "/notes.txt") << text;
        std::ofstream(*dir + "/polish.txt") << polish;
    }
    const std::vector<std::string> commands = {
        "notes.txt -o notes.exe",
        "polish.txt -o polish.exe",
        "polish.txt -o polish.html --language=pl",
        "notes.txt -o notes.html --author \"A. Walker\"",
        // The Linux docpack's base is the viewer of its own build (a sanitized one, say): both
        // are given that one.
        std::string("notes.txt --target linux-x86_64 --base ") + VIEWER + " -o notes",
        "notes.txt --target linux-arm64 -o notes-arm64",
        "- --title Heron -o stdin.exe",
        "notes.txt -o notes.zip",
        std::string("notes.txt --base ") + VIEWER + " -o notes.tar.gz",
    };
    for (const std::string& command : commands) {
        const Ran onLinux = docpackIn(linuxDir.path, false, command, text);
        const Ran onWindows = docpackIn(windowsDir.path, true, command, text);
        ASSERT_EQ(onLinux.status, 0) << command << ": " << onLinux.err;
        EXPECT_EQ(onWindows.status, 0) << command << ": " << onWindows.err << onWindows.out;
        EXPECT_EQ(onWindows.err, onLinux.err) << command;
    }
    // A Windows path, drive and backslashes, names the same text.
    std::string windowsPath = "Z:" + windowsDir.path + "/notes.txt";
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    const Ran byPath = docpackIn(windowsDir.path, true, "'" + windowsPath + "' -o path.exe");
    EXPECT_EQ(byPath.status, 0) << byPath.err;
    EXPECT_TRUE(readFile(windowsDir.path + "/path.exe") == readFile(linuxDir.path + "/notes.exe"));
    for (const char* made : {"notes.exe", "polish.exe", "polish.html", "notes.html", "notes",
                             "notes-arm64", "stdin.exe", "notes.zip", "notes.tar.gz"}) {
        const std::string want = readFile(linuxDir.path + "/" + made);
        EXPECT_FALSE(want.empty()) << made;
        EXPECT_TRUE(readFile(windowsDir.path + "/" + made) == want) << made << " differs";
    }
}

TEST(DocpackExeUnderWine, RefusesAsOnLinuxWithTheSameMessagesAndStatuses) {
    NEEDS_WINE();
    TempDir linuxDir, windowsDir;
    for (const std::string* dir : {&linuxDir.path, &windowsDir.path}) {
        std::ofstream(*dir + "/notes.txt") << "Field Notes\n\nThe heron.\n";
        std::ofstream(*dir + "/wide.txt") << "Wide\n\n" << std::string(120, 'w') << "\n";
        fs::create_directory(*dir + "/folder");
    }
    const std::vector<std::string> commands = {
        "missing.txt -o missing.exe",
        "folder -o folder.exe",
        "notes.txt -o notes.txt",
        "notes.txt --no-such-option",
        "wide.txt --strict -o wide.exe",
        "notes.txt --target web -o notes.exe",
        "--help",
    };
    for (const std::string& command : commands) {
        const Ran onLinux = docpackIn(linuxDir.path, false, command);
        const Ran onWindows = docpackIn(windowsDir.path, true, command);
        EXPECT_EQ(onWindows.status, onLinux.status) << command;
        EXPECT_EQ(onWindows.err, onLinux.err) << command;
        EXPECT_EQ(onWindows.out, onLinux.out) << command;
    }
    EXPECT_EQ(readFile(windowsDir.path + "/notes.txt"), "Field Notes\n\nThe heron.\n");
    EXPECT_FALSE(fs::exists(windowsDir.path + "/wide.exe"));
}

// Windows reads a viewer's title and author from its version information, as Explorer shows
// them, whatever their letters, and finds its icon.
TEST(DocpackExeUnderWine, WindowsShowsAViewersTitleAuthorAndIcon) {
    NEEDS_WINE();
    TempDir dir;
    std::ofstream(dir.path + "/notes.txt") << "Field Notes\n\nThe heron came back at dusk.\n";
    const std::string title =
        "Field Notes \xE2\x80\x94 \xC3\x9C"
        "ber die Reiher";
    const std::string longTitle(80, 'T');  // the longest a title may be
    const Ran made = run({DOCPACK, dir.path + "/notes.txt", "--title", title, "--author",
                          "A. Walker", "-o", dir.path + "/notes.exe"});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(
        run({DOCPACK, dir.path + "/notes.txt", "--title", longTitle, "-o", dir.path + "/long.exe"})
            .status,
        0);
    // Through a file: the services wine starts keep a pipe open after the program ends.
    const auto versionInfo = [&](const std::string& program) {
        run({"sh", "-c",
             wineEnvironment() + wine + " " WINDOWS_VERSIONINFO " " + program + " >" + dir.path +
                 "/info 2>&1 </dev/null"});
        return readFile(dir.path + "/info");
    };
    EXPECT_EQ(versionInfo(dir.path + "/notes.exe"),
              "FileDescription=" + title + "\r\nProductName=" + title +
                  "\r\nCompanyName=A. Walker\r\nFileVersion=" DOCVIEWER_VERSION "\r\nicon\r\n");
    EXPECT_EQ(versionInfo(dir.path + "/long.exe"),
              "FileDescription=" + longTitle + "\r\nProductName=" + longTitle +
                  "\r\nCompanyName=\r\nFileVersion=" DOCVIEWER_VERSION "\r\nicon\r\n");
    // The viewer is whole: docpack reads its text back.
    EXPECT_EQ(run({DOCPACK, "--extract", dir.path + "/notes.exe"}).out,
              "Field Notes\n\nThe heron came back at dusk.\n");
}

// docpack.exe's own machine is Windows: a name without a suffix is a Windows program, and gets
// the .exe that Windows needs to run it; a document's suffix is refused on every machine.
TEST(DocpackExeUnderWine, ANameWithoutSuffixIsAWindowsProgramNamedForIt) {
    NEEDS_WINE();
    TempDir dir;
    std::ofstream(dir.path + "/notes.txt") << "Field Notes\n\nThe heron.\n";
    const Ran made = docpackIn(dir.path, true, "notes.txt -o notes");
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "docpack: writing notes.exe: a Windows program needs .exe\n");
    EXPECT_FALSE(fs::exists(dir.path + "/notes"));
    ASSERT_EQ(docpackIn(dir.path, false, "notes.txt -o linux.exe").status, 0);
    EXPECT_TRUE(readFile(dir.path + "/notes.exe") == readFile(dir.path + "/linux.exe"));
    const Ran document = docpackIn(dir.path, true, "notes.txt -o notes.pdf");
    EXPECT_EQ(document.status, 1);
    EXPECT_EQ(document.err,
              "docpack: notes.pdf names a document (.pdf); docpack writes a viewer: NAME (a Linux "
              "program), NAME.exe (a Windows program) or NAME.html (a web page)\n");
}

// An author on Windows unpacks the zip anywhere: docpack.exe finds every target's base in it.
TEST(DocpackExeUnderWine, TheZipCarriesEveryBaseWhereDocpackExeLooks) {
    NEEDS_WINE();
    TempDir unpacked, made;
    const Ran unzip = run({"sh", "-c", "cd " + unpacked.path + " && cmake -E tar xf " WINDOWS_ZIP});
    ASSERT_EQ(unzip.status, 0) << unzip.err;
    const std::string folder = unpacked.path + "/docviewer";
    std::ofstream(made.path + "/notes.txt") << "Field Notes\n\nThe heron.\n";
    const std::vector<std::pair<std::string, std::string>> bases = {
        {"linux-x86_64", "linux-x86_64/docviewer"},
        {"linux-arm64", "linux-arm64/docviewer"},
        {"windows", "docviewer.exe"},
        {"web", "docviewer.html"}};
    for (const auto& [target, base] : bases) {
        const std::string name = "notes-" + target +
                                 (target == "windows" ? ".exe"
                                  : target == "web"   ? ".html"
                                                      : "");
        const std::string arguments =
            std::string("--target ").append(target).append(" notes.txt -o ").append(name);
        const Ran onWindows = docpackIn(made.path, true, arguments, "", folder + "/docpack.exe");
        EXPECT_EQ(onWindows.status, 0) << target << ": " << onWindows.err;
        const std::string linuxMade = std::string(made.path).append("/linux-").append(name);
        const Ran onLinux =
            run({DOCPACK, "--target", target, "--base", (fs::path(folder) / base).string(),
                 made.path + "/notes.txt", "-o", linuxMade});
        ASSERT_EQ(onLinux.status, 0) << onLinux.err;
        EXPECT_TRUE(readFile(made.path + "/" + name) == readFile(linuxMade)) << target;
    }
    for (const char* licence : {"README.txt", "LICENSE.txt", "OFL.txt", "copyright.txt"})
        EXPECT_TRUE(fs::is_regular_file(folder + "/" + licence)) << licence;
}
