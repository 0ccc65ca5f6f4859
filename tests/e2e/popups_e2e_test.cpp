// Printing through a real spooler and exporting to real files, in a real terminal.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/cups.h"
#include "tests/e2e/tmux.h"
#include "tests/support/files.h"
#include "tools/docpack/textconverter.h"

namespace fs = std::filesystem;

namespace {

// The expected text goes through the converter that docpack_test.cpp checks, with its default
// options, so the lines are code page 437 bytes with tabs already spread to spaces. Print and
// export tests add only their own line ends.
std::vector<std::string> sampleLines() {
    return convertText(readFile(std::string(DATA_DIR) + "/walkthrough-long.txt")).lines;
}

// A folder of spooler commands that stand in for the real ones: a printer "fake" that is
// ready, and whatever lp or lpstat the test asks for.
struct FakeSpooler {
    TempDir dir;
    // An empty lpstat picks the ready printer, whose script answers by its first argument alone:
    // -d names the default, -p its state, -a whether it takes jobs. An empty lp leaves a script of
    // just its first line, which ends at once with status 0.
    explicit FakeSpooler(const std::string& lp, const std::string& lpstat = "") {
        const std::string ready =
            "case \"$1\" in\n"
            "-d) echo 'system default destination: fake';;\n"
            "-p) echo 'printer fake is idle.  enabled since today';;\n"
            "-a) echo 'fake accepting requests since today';;\n"
            "esac\n";
        script("lp", lp);
        script("lpstat", lpstat.empty() ? ready : lpstat);
    }
    // Writing the same name again replaces the script. The stream is a temporary, closed at the
    // end of its statement, so the file is complete and no longer open for writing before it is
    // made executable and run.
    void script(const std::string& name, const std::string& body) const {
        const std::string path = dir.path + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        fs::permissions(path, fs::perms::owner_all);
    }
    // The viewer as shipped, its spooler's bounds its own: a silent spooler costs its 3 s.
    std::string viewer() const { return "env PATH=" + dir.path + ":/usr/bin:/bin " VIEWER; }
};

bool running(const std::string& pidFile) {
    const std::string pid = readFile(pidFile);
    // The shell creates the file before echo fills it, so an empty read means not started yet; it
    // would also make stoi throw.
    if (pid.empty()) return false;
    const std::string stat = readFile("/proc/" + std::to_string(std::stoi(pid)) + "/stat");
    // A process that has ended but has not been waited for keeps its entry in /proc with state Z.
    // It counts as ended here; the closing bracket of the command name anchors the match to the
    // state field.
    return !stat.empty() && stat.find(") Z ") == std::string::npos;
}

// Rows count from 1, as on the terminal, while a Screen is indexed from 0: row 12 is screen[11].
bool rowHolds(const Screen& screen, int row, const std::string& text) {
    return rowText(screen, row).find(text) != std::string::npos;
}

}  // namespace

// A client that takes the job and never ends: the notice stays up and the keys stay live, and
// Ctrl+X ends the client, so nothing is printed, and the viewer goes on.
TEST(PrintingInTmux, CtrlXEndsAClientThatNeverFinishes) {
    FakeSpooler spooler("");
    // The script needs the folder's path, known only once the spooler exists, hence the second
    // write. cat takes the whole job first; exec then keeps the shell's process number, so the
    // number in lp.pid is that of the sleep that Ctrl+X must end.
    spooler.script("lp",
                   "cat > /dev/null; echo $$ > " + spooler.dir.path + "/lp.pid; exec sleep 1000\n");
    Tmux tmux(80, 25);
    ASSERT_TRUE(tmux.openViewer(spooler.viewer()));
    const std::string row12 = tmux.row(12);
    tmux.keys({"F2"});
    ASSERT_TRUE(tmux.waitFor([](const Screen& s) {
        return rowHolds(s, 12, "  Now Printing... Press [^X] to Abort  ");
    }));
    const std::string pidFile = spooler.dir.path + "/lp.pid";
    // The notice can be up before the client has started. Waiting for its process makes sure that
    // Ctrl+X meets a client that is really running.
    ASSERT_TRUE(tmux.waitFor([&](const Screen&) { return running(pidFile); }));
    tmux.keys({"C-x"});
    EXPECT_TRUE(tmux.waitFor([&](const Screen& s) { return rowText(s, 12) == row12; }));
    // Asked once, without waiting: by the time the row is restored the client must already be
    // gone.
    EXPECT_FALSE(running(pidFile));
    EXPECT_EQ(tmux.quitFromViewer(), 0);
}

// A spooler that never answers is a printer that is not ready, within its bound.
TEST(PrintingInTmux, ASilentSpoolerIsNotReady) {
    // This lp would take any job, so the notice can come only from the lpstat that gives no
    // answer.
    FakeSpooler spooler("cat > /dev/null\n", "exec sleep 1000\n");
    Tmux tmux(80, 25);
    ASSERT_TRUE(tmux.openViewer(spooler.viewer()));
    tmux.keys({"F2"});
    EXPECT_TRUE(
        tmux.waitFor([](const Screen& s) { return rowHolds(s, 12, "  Printer not ready!  "); }));
    EXPECT_EQ(tmux.quitFromViewer(), 0);
}

TEST(PrintingInTmux, TheSpoolerGetsTheDocumentByteForByte) {
    PrivateCups cups;
    Tmux tmux(80, 25);
    ASSERT_TRUE(tmux.openViewer("env CUPS_SERVER=" + cups.socket + " " VIEWER));
    const Screen before = tmux.capture();
    tmux.keys({"F2"});
    // The printed form is a carriage return, each line followed by LF CR, and a form feed at the
    // end. Lines "a" and "b" give \r a \n\r b \n\r \f, the reverse order of the export's CR LF.
    std::string want = "\r";
    for (const std::string& line : sampleLines()) want += line + "\n\r";
    want += "\f";
    EXPECT_EQ(cups.waitForPrinted(want), "");
    // The notice has gone and the page is back as it was.
    ASSERT_TRUE(
        tmux.waitFor([&](const Screen& s) { return rowText(s, 12) == rowText(before, 12); }));
    EXPECT_EQ(rowText(tmux.capture(), 2), rowText(before, 2));
    EXPECT_EQ(tmux.quitFromViewer(), 0);
}

TEST(PrintingInTmux, NoSpoolerMeansPrinterNotReadyForAMoment) {
    Tmux tmux(80, 25);
    ASSERT_TRUE(tmux.openViewer("env CUPS_SERVER=/nonexistent/cups.sock " VIEWER));
    const std::string row12 = tmux.row(12);
    tmux.keys({"F2"});
    ASSERT_TRUE(tmux.waitFor([](const Screen& s) {
        return rowText(s, 12).find("  Printer not ready!  ") != std::string::npos;
    }));
    // The notice stays only for a moment, so one capture is taken at once and examined afterwards.
    const Screen shown = tmux.capture();
    // Columns 29 to 50: 28 cells of the page before it.
    std::string before;
    // A cell's glyph may take several bytes in UTF-8, so column 28 is not byte 28. Adding up the
    // first 28 glyphs gives the byte offset at which the 22 characters of the notice begin.
    for (int col = 1; col <= 28; ++col) before += shown[11][static_cast<size_t>(col - 1)].glyph;
    EXPECT_EQ(rowText(shown, 12).substr(before.size(), 22), "  Printer not ready!  ");
    EXPECT_TRUE(tmux.waitFor([&](const Screen& s) { return rowText(s, 12) == row12; }));
    EXPECT_EQ(tmux.quitFromViewer(), 0);
}

TEST(PrintingInTmux, AStoppedOrRefusingQueueIsNotReady) {
    PrivateCups cups;
    Tmux tmux(80, 25);
    ASSERT_TRUE(tmux.openViewer("env CUPS_SERVER=" + cups.socket + " " VIEWER));
    const auto notReadyShows = [&tmux] {
        return tmux.waitFor([](const Screen& s) {
            return rowText(s, 12).find("  Printer not ready!  ") != std::string::npos;
        });
    };
    const auto notReadyGoes = [&tmux] {
        return tmux.waitFor([](const Screen& s) {
            return rowText(s, 12).find("Printer not ready") == std::string::npos;
        });
    };
    // An ASSERT returns only from the function it stands in, here the lambda, so a failed command
    // is reported but the test goes on. The status starts at -1 so that one never set counts as a
    // failure.
    const auto queue = [](const std::string& command) {
        int status = -1;
        runCommand({cupsAdminCommand(command), "textq"}, &status);
        ASSERT_EQ(status, 0) << command;
    };
    queue("cupsdisable");
    tmux.keys({"F2"});
    EXPECT_TRUE(notReadyShows());
    // The first notice must be gone before the next F2, or the second wait would be met by the old
    // one.
    EXPECT_TRUE(notReadyGoes());
    // The queue is started again before it is told to reject, so that the second refusal has one
    // cause only.
    queue("cupsenable");
    queue("cupsreject");
    tmux.keys({"F2"});
    EXPECT_TRUE(notReadyShows());
    EXPECT_TRUE(notReadyGoes());
    // The queue's output file appears with its first job, so its absence shows that neither F2
    // sent one.
    EXPECT_FALSE(fs::exists(cups.printed));
    EXPECT_EQ(tmux.quitFromViewer(), 0);
}

TEST(ExportInTmux, WritesTheDocumentWithCrLfAndReturnsToTheMenu) {
    TempDir dir;
    Tmux tmux(80, 25);
    // The export goes to the current directory, so the viewer is started from inside the temporary
    // folder.
    tmux.start("cd " + dir.path + " && " VIEWER);
    ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
    tmux.keys({"Down", "Enter"});
    ASSERT_TRUE(tmux.waitForText(15, "All done, ASCII.DOX Created in current dir."));
    EXPECT_NE(tmux.row(16).find("[ Press any key to continue ]"), std::string::npos);
    EXPECT_NE(tmux.row(12).find("100 %"), std::string::npos);
    std::string want;
    for (const std::string& line : sampleLines()) want += line + "\r\n";
    EXPECT_EQ(readFile(dir.path + "/ASCII.DOX"), want);
    tmux.keys({"x"});
    ASSERT_TRUE(tmux.waitForText(15, "or create an ASCII file of the DoX"));
    tmux.escape();
    tmux.keys({"q"});
    EXPECT_EQ(tmux.exitStatus(), 0);
}

TEST(ExportInTmux, AnAuthorsViewerExportsItsOwnText) {
    TempDir dir;
    std::ofstream(dir.path + "/mine.txt")
        << "My own notes\n\n\tindented by a tab\ncaf\xC3\xA9 \xE2\x94\x80\xE2\x94\x80\n";
    const Ran made = run({DOCPACK, dir.path + "/mine.txt", "-o", dir.path + "/mine"});
    ASSERT_EQ(made.status, 0) << made.err;
    Tmux tmux(80, 25);
    tmux.start("cd " + dir.path + " && ./mine");
    ASSERT_TRUE(tmux.waitForText(17, "Read it here"));
    tmux.keys({"Down", "Enter"});
    ASSERT_TRUE(tmux.waitForText(15, "All done"));
    // The tab has become eight spaces, and the accented letter and the line-drawing characters are
    // single code page 437 bytes: 0x82 and 0xC4.
    EXPECT_EQ(readFile(dir.path + "/ASCII.DOX"),
              "My own notes\r\n\r\n        indented by a tab\r\ncaf\x82 \xC4\xC4\r\n");
    tmux.keys({"x"});
    ASSERT_TRUE(tmux.waitForText(18, "Save it as ASCII.DOX"));
    tmux.keys({"Up", "Enter"});
    ASSERT_TRUE(tmux.waitForText(4, "My own notes"));
    // The document starts on row 4, so its fourth line is on row 7. The 9 counts bytes: three for
    // "caf", two for the accented letter, one space, three for the first line-drawing character.
    EXPECT_EQ(tmux.row(7).substr(0, 9), "caf\xC3\xA9 \xE2\x94\x80");
    EXPECT_EQ(tmux.quitFromViewer(), 0);
}

// A book's parts export to names of their own, so that saving part 2 keeps part 1's file.
TEST(ExportInTmux, APartOfABookExportsToItsOwnFile) {
    TempDir dir;
    {
        // The block closes the stream, so the whole book is on disk before docpack reads it.
        std::ofstream large(dir.path + "/book.txt");
        // Each turn makes a line of text and an empty one, 6,000 lines in all. With 5 bytes a line
        // on top of the 85,890 characters, that is about 115,900 bytes, more than the 65,536 one
        // viewer carries, so the text must be split.
        for (int i = 0; i < 3000; ++i) large << "Line " << i << " of a book in parts.\n\n";
    }
    const Ran made = run({DOCPACK, "--split", dir.path + "/book.txt", "-o", dir.path + "/book"});
    ASSERT_EQ(made.status, 0) << made.err;
    std::ofstream(dir.path + "/ASCII-1.DOX") << "part 1, saved before";
    Tmux tmux(80, 25);
    tmux.start("cd " + dir.path + " && ./book-2");
    ASSERT_TRUE(tmux.waitForText(18, "Save it as ASCII-2.DOX"));
    tmux.keys({"Down", "Enter"});
    ASSERT_TRUE(tmux.waitForText(15, "All done, ASCII-2.DOX Created."));
    std::string want;
    // The expected text is read back from the second viewer itself, so the test does not depend on
    // where the split falls. getline drops each line's end and the loop puts CR LF in its place.
    std::istringstream part(run({DOCPACK, "--extract", dir.path + "/book-2"}).out);
    for (std::string line; std::getline(part, line);) want += line + "\r\n";
    EXPECT_EQ(readFile(dir.path + "/ASCII-2.DOX"), want);
    EXPECT_EQ(readFile(dir.path + "/ASCII-1.DOX"), "part 1, saved before");
    EXPECT_FALSE(fs::exists(dir.path + "/ASCII.DOX"));
    tmux.keys({"x"});
    ASSERT_TRUE(tmux.waitForText(18, "Save it as ASCII-2.DOX"));
    tmux.escape();
    tmux.keys({"q"});
    EXPECT_EQ(tmux.exitStatus(), 0);
}

TEST(ExportInTmux, AFileThatCannotBeCreatedEndsWithTheErrorOnTheMainScreen) {
    TempDir dir;
    Tmux tmux(80, 25);
    // A current directory that has been removed takes no new file.
    tmux.start("mkdir " + dir.path + "/gone && cd " + dir.path + "/gone && rmdir " + dir.path +
               "/gone && " VIEWER);
    ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
    tmux.keys({"Down", "Enter"});
    // An exit status is a single byte, so a program that returns -1 is seen to end with 255.
    EXPECT_EQ(tmux.exitStatus(), 255);
    EXPECT_EQ(tmux.row(1).substr(0, 34), "ERROR: Could not create ASCII.DOX!");
    // The terminal is handed back as it was found: the alternate screen left, the cursor visible,
    // the mouse no longer reported. Otherwise the error would vanish with the viewer's screen.
    EXPECT_EQ(tmux.format("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0");
}

namespace {

// The export that cannot be written whole, started by the given shell command before the
// viewer: the old file stays, nothing is left beside it, and the reader is told.
void expectAnExportThatCannotBeWrittenSaysSo(const TempDir& dir, const std::string& setUp) {
    std::ofstream(dir.path + "/ASCII.DOX") << "the old export\r\n";
    {
        Tmux tmux(80, 25);
        // setUp runs in the same shell before the viewer, so a limit set there is inherited by it.
        // It must end with its own separator, as "ulimit -f 4; " does.
        tmux.start(setUp + "cd " + dir.path + " && " VIEWER);
        ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
        tmux.keys({"Down", "Enter"});
        EXPECT_TRUE(tmux.waitForText(15, "ERROR: Could not write ASCII.DOX!")) << tmux.row(15);
        tmux.keys({"x"});
        EXPECT_TRUE(tmux.waitForText(15, "or create an ASCII file of the DoX"));
        tmux.escape();
        tmux.keys({"q"});
        EXPECT_EQ(tmux.exitStatus(), 0);
    }
    EXPECT_EQ(readFile(dir.path + "/ASCII.DOX"), "the old export\r\n");
    std::vector<std::string> files;
    // The folder must hold just the old file; a partial or temporary one left by the failed export
    // would show up as a second name.
    for (const auto& entry : fs::directory_iterator(dir.path))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"ASCII.DOX"});
}

}  // namespace

TEST(ExportInTmux, AFullDiskKeepsTheOldFileAndSaysSo) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: mounting a small tmpfs as a full disk";
    TempDir dir;
    // Declared after dir and so destroyed before it: the disk is done with before its folder goes.
    const SmallDisk disk(dir.path, "8k");
    ASSERT_TRUE(disk.mounted) << disk.error;
    expectAnExportThatCannotBeWrittenSaysSo(dir, "");
}

// A file-size limit (ulimit -f) stops the export's write as a full disk does.
TEST(ExportInTmux, AFileSizeLimitKeepsTheOldFileAndSaysSo) {
    TempDir dir;
    // The limit counts blocks, so 4 is 2 or 4 KiB depending on the shell: room for the 16 bytes of
    // the old file but not for the sample. Passing the limit raises SIGXFSZ, which by default ends
    // a process, yet the viewer must live on to show its message.
    expectAnExportThatCannotBeWrittenSaysSo(dir, "ulimit -f 4; ");
}

// An author's viewer shows the author's menu picture, closing picture and farewell; made, as
// the package ships it, from a stripped viewer.
TEST(AuthorInTmux, OwnPicturesAndFarewellAreWhatTheViewerShows) {
    TempDir dir;
    // The copy has no symbols left, so docpack can find the regions to fill only by what the bytes
    // themselves hold.
    ASSERT_EQ(run({"strip", "-o", dir.path + "/base", VIEWER}).status, 0);
    ASSERT_EQ(run({DOCPACK, "--pictures", dir.path + "/base", dir.path}).status, 0);
    std::string menu = readFile(dir.path + "/menu.txt");
    // Both headings are 29 characters, so nothing to the right of them in the picture shifts. If
    // the heading is not found, replace throws and the test fails instead of going on with an
    // unchanged picture.
    menu.replace(menu.find("D O X   D E P A R T M E N T !"), 29, "  M Y   O W N   N O T E S    ");
    std::ofstream(dir.path + "/menu.txt") << menu;
    std::string closing = readFile(dir.path + "/closing.txt");
    closing.replace(closing.find("Kit Farrel"), 10, "Ann Author");
    std::ofstream(dir.path + "/closing.txt") << closing;
    std::ofstream(dir.path + "/notes.txt")
        << "My notes \xE2\x80\x94 with \xE2\x80\x9Cquotes\xE2\x80\x9D\n";
    const Ran made = run({DOCPACK, dir.path + "/notes.txt", "-o", dir.path + "/notes", "--base",
                          dir.path + "/base", "--menu", dir.path + "/menu.txt", "--closing",
                          dir.path + "/closing.txt", "--farewell", "|10Goodbye from |15Ann"});
    ASSERT_EQ(made.status, 0) << made.err;
    Tmux tmux(80, 25);
    tmux.start(dir.path + "/notes");
    ASSERT_TRUE(tmux.waitForText(12, "M Y   O W N   N O T E S"));
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitForText(4, "My notes - with \"quotes\""));
    tmux.escape();
    ASSERT_TRUE(tmux.waitForText(17, "Use our own viewer"));
    // The first Escape left the text for the menu; this one leaves the menu for the closing
    // picture, and q then ends the viewer.
    tmux.escape();
    ASSERT_TRUE(tmux.waitFor([](const Screen& s) {
        for (int row = 1; row <= 25; ++row)
            if (rowText(s, row).find("Ann Author") != std::string::npos) return true;
        return false;
    }));
    tmux.keys({"q"});
    EXPECT_EQ(tmux.exitStatus(), 0);
    // The colour codes |10 and |15 take no cells, so the farewell's text starts in column 1 and is
    // 16 characters long.
    EXPECT_EQ(tmux.row(1).substr(0, 16), "Goodbye from Ann");
    EXPECT_EQ(tmux.capture()[0][0].fg, 0x55FF55u);  // light green, as |10 says
}

// A viewer made for an author's text names it on its menu, its closing picture and in its
// farewell, and speaks no word of the sample.
TEST(AuthorInTmux, ATitledViewerNamesItsTextFromMenuToFarewell) {
    TempDir dir;
    std::ofstream(dir.path + "/notes.txt") << "ignored first line\n\nThe heron came back.\n";
    const Ran made = run({DOCPACK, dir.path + "/notes.txt", "--title", "Field Notes", "--author",
                          "Ann Author", "-o", dir.path + "/notes"});
    ASSERT_EQ(made.status, 0) << made.err;
    Tmux tmux(80, 25);
    tmux.start(dir.path + "/notes");
    ASSERT_TRUE(tmux.waitForText(17, "Read it here"));
    const auto holds = [](const Screen& s, const std::string& text) {
        for (int row = 1; row <= 25; ++row)
            if (rowText(s, row).find(text) != std::string::npos) return true;
        return false;
    };
    const Screen menu = tmux.capture();
    EXPECT_TRUE(holds(menu, "Field Notes")) << "the title as text";
    EXPECT_TRUE(holds(menu, "by Ann Author"));
    EXPECT_TRUE(holds(menu, "Save it as ASCII.DOX"));
    // These words belong to the sample's own menu, so any of them here would mean that its picture
    // was carried over.
    for (const char* sample : {"DoX", "ZOR", "Use our own viewer"})
        EXPECT_FALSE(holds(menu, sample)) << sample;
    tmux.keys({"Enter"});
    // The third line of the text stands on row 6, two below row 4 where the document begins: the
    // title comes from the option, and the file's first line still counts as text.
    ASSERT_TRUE(tmux.waitForText(6, "The heron came back."));
    tmux.escape();
    ASSERT_TRUE(tmux.waitForText(17, "Read it here"));
    tmux.escape();
    ASSERT_TRUE(tmux.waitFor([&](const Screen& s) { return holds(s, "made with docpack"); }));
    EXPECT_TRUE(holds(tmux.capture(), "Field Notes"));
    tmux.keys({"q"});
    EXPECT_EQ(tmux.exitStatus(), 0);
    EXPECT_EQ(tmux.row(1).substr(0, 34), "Thank you for reading Field Notes.");
}
