#include "app/export.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/pictures.h"
#include "app/printing.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/scripted/scripted.h"
#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/goldenscreen.h"

namespace fs = std::filesystem;

namespace {

// Each test exports in a directory of its own.
class ExportTest : public testing::Test {
protected:
    fs::path dir, home;
    void SetUp() override {
        home = fs::current_path();
        dir = fs::temp_directory_path() /
              ("docviewer-export-" + std::to_string(getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(home);
        fs::remove_all(dir);
    }
    std::vector<std::string> filesHere() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

std::string cells(const ScreenRecord& screen, int col, int row, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text +=
            static_cast<char>(screen.page[static_cast<size_t>(2 * ((row - 1) * 80 + col - 1 + i))]);
    return text;
}

// How many bar cells are painted (blue on blue) on a screen.
int barCells(const ScreenRecord& screen) {
    int painted = 0;
    for (int col = 21; col <= 60; ++col)
        painted += screen.page[static_cast<size_t>(2 * (12 * 80 + col - 1) + 1)] == 0x11;
    return painted;
}

void runExport(const std::vector<std::string>& lines) {
    startWithDocument(lines);
    machine.recordScreens = true;
    machine.clockStepMs = 16;  // each line takes a frame's time: every step is shown
    scriptKeys(" ");
    exportAscii();
}

// An export of 50 lines onto a file system that refuses anything past 100 bytes, as a full
// disk would.
void exportOnAFullDisk() {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 100;
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    runExport(numberedLines(50));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
}

}  // namespace

TEST_F(ExportTest, FigureAndBarFollowTheLines) {
    struct Case {
        int lines;
        std::vector<std::string> figures;  // at each line
        std::vector<int> bars;
    };
    // clang-format off
    const Case cases[] = {
        {0, {}, {}},
        {1, {"100"}, {40}},
        {2, {"  0", "100"}, {0, 40}},
        {3, {"  0", " 50", "100"}, {0, 20, 40}},
    };
    // clang-format on
    for (const Case& c : cases) {
        runExport(numberedLines(c.lines));
        ASSERT_EQ(machine.screens.size(), static_cast<size_t>(c.lines + 1)) << c.lines;
        for (int i = 0; i < c.lines; ++i) {
            EXPECT_EQ(cells(machine.screens[static_cast<size_t>(i)], 56, 12, 3),
                      c.figures[static_cast<size_t>(i)])
                << c.lines << " at " << i;
            EXPECT_EQ(barCells(machine.screens[static_cast<size_t>(i)]),
                      c.bars[static_cast<size_t>(i)])
                << c.lines << " at " << i;
        }
        const ScreenRecord& prompt = machine.screens.back();
        EXPECT_EQ(cells(prompt, 20, 15, 43), "All done, ASCII.DOX Created in current dir.");
        EXPECT_EQ(cells(prompt, 26, 16, 29), "[ Press any key to continue ]");
        EXPECT_EQ(cells(prompt, 60, 12, 1), "%");
        if (c.lines == 0) {
            EXPECT_EQ(cells(prompt, 21, 13, 40), std::string(40, '\xB0'));
            EXPECT_EQ(cells(prompt, 56, 12, 3), "   ");
        }
    }
    runExport(numberedLines(81));
    EXPECT_EQ(cells(machine.screens[1], 56, 12, 3), "  1");
    EXPECT_EQ(barCells(machine.screens[1]), 0);
    EXPECT_EQ(cells(machine.screens[2], 56, 12, 3), "  2");
    EXPECT_EQ(barCells(machine.screens[2]), 1);
    expectScreen("export-done", machine.screens.back().page.data());
}

TEST_F(ExportTest, TheFileHoldsEachLineWithCrLfAndReplacesAnOlderOneWhole) {
    std::ofstream("ASCII.DOX") << std::string(5000, 'o');
    startWithDocument({"first", "", "\xDA\xC4\xBF box"});
    for (int i = 0; i < pageCells; ++i) textPage[2 * i] = static_cast<uint8_t>('a' + i % 26);
    const std::vector<uint8_t> before(textPage, textPage + pageBytes);
    scriptKeys(" ");
    exportAscii();
    EXPECT_EQ(readFile("ASCII.DOX"), "first\r\n\r\n\xDA\xC4\xBF box\r\n");
    EXPECT_EQ(filesHere(), std::vector<std::string>{"ASCII.DOX"});
    // Only a complete file goes to the user (a web page's download).
    EXPECT_EQ(machine.handedOver, std::vector<std::string>{"ASCII.DOX"});
    // The box gave back what it covered.
    EXPECT_EQ(std::vector<uint8_t>(textPage, textPage + pageBytes), before);
    runExport({});
    EXPECT_EQ(readFile("ASCII.DOX"), "");
}

TEST_F(ExportTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
    std::ofstream("ASCII.DOX") << "the old export\r\n";
    exportOnAFullDisk();
    EXPECT_EQ(readFile("ASCII.DOX"), "the old export\r\n");
    EXPECT_EQ(filesHere(), std::vector<std::string>{"ASCII.DOX"});
    EXPECT_TRUE(machine.handedOver.empty());
    const ScreenRecord& prompt = machine.screens.back();
    EXPECT_EQ(cells(prompt, 20, 15, 43), "ERROR: Could not write ASCII.DOX!          ");
    EXPECT_EQ(cells(prompt, 26, 16, 29), "[ Press any key to continue ]");
}

TEST_F(ExportTest, AFileThatCannotBeCreatedEndsTheProgram) {
    fs::create_directories(dir / "gone");
    fs::current_path(dir / "gone");
    fs::remove(dir / "gone");  // a current directory that no longer exists takes no file
    startWithDocument({"line"});
    try {
        exportAscii();
        FAIL() << "the export went on";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 255);
    }
    EXPECT_EQ(machine.standardOutput, "ERROR: Could not create ASCII.DOX!");
    EXPECT_EQ(console.cursorShape, CursorShape::normal);
    fs::current_path(dir);
}

namespace {

int exportEnding(const std::vector<std::string>& lines) {
    startWithDocument(lines);
    machine.recordScreens = true;
    scriptKeys(" ");
    try {
        exportAscii();
    } catch (const ProgramEnded& ended) {
        return ended.status;
    }
    return 0;
}

struct stat statOf(const char* path) {
    struct stat st {};
    lstat(path, &st);
    return st;
}

}  // namespace

// Replacing ASCII.DOX keeps what belongs to the file there: its mode, an own link to it, its
// other links.
TEST_F(ExportTest, AReplacedExportKeepsItsModeLinksAndOwner) {
    std::ofstream("ASCII.DOX") << "old";
    chmod("ASCII.DOX", 0600);
    EXPECT_EQ(exportEnding({"new"}), 0);
    EXPECT_EQ(statOf("ASCII.DOX").st_mode & 07777, 0600u);
    EXPECT_EQ(readFile("ASCII.DOX"), "new\r\n");

    fs::remove("ASCII.DOX");
    fs::create_directory("keep");
    std::ofstream("keep/export.txt") << "old";
    fs::create_symlink("keep/export.txt", "ASCII.DOX");
    EXPECT_EQ(exportEnding({"through the link"}), 0);
    EXPECT_TRUE(fs::is_symlink("ASCII.DOX"));
    EXPECT_EQ(readFile("keep/export.txt"), "through the link\r\n");

    fs::remove("ASCII.DOX");
    std::ofstream("ASCII.DOX") << "old";
    fs::create_hard_link("ASCII.DOX", "other-name");
    const ino_t inode = statOf("ASCII.DOX").st_ino;
    EXPECT_EQ(exportEnding({"linked"}), 0);
    EXPECT_EQ(statOf("ASCII.DOX").st_ino, inode);
    EXPECT_EQ(readFile("other-name"), "linked\r\n");
    EXPECT_EQ(filesHere(), (std::vector<std::string>{"ASCII.DOX", "keep", "other-name"}));

    if (geteuid() == 0) {  // only root may give a file to another user and back
        fs::remove("ASCII.DOX");
        fs::remove("other-name");
        std::ofstream("ASCII.DOX") << "old";
        ASSERT_EQ(chown("ASCII.DOX", 65534, 65534), 0);
        EXPECT_EQ(exportEnding({"new"}), 0);
        EXPECT_EQ(statOf("ASCII.DOX").st_uid, 65534u);
        EXPECT_EQ(statOf("ASCII.DOX").st_gid, 65534u);
    }
}

// What the export may not replace is a file it cannot create: the program ends on its fatal
// path before the progress box opens, and the file is left as it was.
TEST_F(ExportTest, WhatMayNotBeReplacedEndsTheProgramUntouched) {
    struct Case {
        const char* what;
        void (*make)();
        bool needsRoot;  // to give a file or link to another user
    };
    const Case cases[] = {
        {"a read-only file",
         [] {
             std::ofstream("ASCII.DOX") << "old";
             chmod("ASCII.DOX", 0444);
         },
         false},
        {"a folder", [] { fs::create_directory("ASCII.DOX"); }, false},
        {"another user's link",
         [] {
             std::ofstream("target") << "old";
             fs::create_symlink("target", "ASCII.DOX");
             ASSERT_EQ(lchown("ASCII.DOX", 65534, 65534), 0);
         },
         true},
        {"another user's file with other links",
         [] {
             std::ofstream("ASCII.DOX") << "old";
             fs::create_hard_link("ASCII.DOX", "target");
             ASSERT_EQ(chown("ASCII.DOX", 65534, 65534), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && geteuid() != 0) {
            std::cout << "skipped " << c.what << ": only root can give a file to another user\n";
            continue;
        }
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
        c.make();
        const std::vector<std::string> before = filesHere();
        EXPECT_EQ(exportEnding({"new"}), 255) << c.what;
        EXPECT_EQ(machine.standardOutput, "ERROR: Could not create ASCII.DOX!") << c.what;
        EXPECT_TRUE(machine.screens.empty()) << c.what << ": the box was shown";
        EXPECT_EQ(filesHere(), before) << c.what;
        if (fs::is_regular_file("target")) {
            EXPECT_EQ(readFile("target"), "old") << c.what;
        }
        releaseSaveSlots();
    }
}

TEST_F(ExportTest, AFullDiskLeavesAHardLinkedExportWhole) {
    std::ofstream("ASCII.DOX") << "the old export\r\n";
    fs::create_hard_link("ASCII.DOX", "other-name");
    exportOnAFullDisk();
    EXPECT_EQ(readFile("other-name"), "the old export\r\n");
    EXPECT_EQ(filesHere(), (std::vector<std::string>{"ASCII.DOX", "other-name"}));
}

// On a disk that holds the finished export but not a second copy of it, the copy into a file
// with other links finds no room before it writes anything: the old content stays whole.
TEST_F(ExportTest, AHardLinkedExportOnADiskWithoutRoomForTheCopyStaysWhole) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: mounting a small tmpfs as a full disk";
    fs::current_path(home);
    const SmallDisk disk(dir.string(), "12k");
    ASSERT_TRUE(disk.mounted) << disk.error;
    fs::current_path(dir);
    const std::string old = std::string(3000, 'o') + "\r\n";
    std::ofstream("ASCII.DOX") << old;
    fs::create_hard_link("ASCII.DOX", "other-name");
    // 8,000 bytes: the temporary file takes two of the disk's three pages, the old file one.
    startWithDocument(std::vector<std::string>(100, std::string(78, 'n')));
    machine.recordScreens = true;
    scriptKeys(" ");
    exportAscii();
    const ScreenRecord& prompt = machine.screens.back();
    EXPECT_EQ(cells(prompt, 20, 15, 33), "ERROR: Could not write ASCII.DOX!");
    EXPECT_EQ(readFile("other-name"), old);
    EXPECT_EQ(readFile("ASCII.DOX"), old);
    EXPECT_EQ(filesHere(), (std::vector<std::string>{"ASCII.DOX", "other-name"}));
    fs::current_path(home);
}

// A signal that ends the program mid-export takes the unfinished file with it.
TEST_F(ExportTest, TheUnfinishedFileCanBeRemovedFromASignalHandler) {
    ReplacingFile file;
    ASSERT_TRUE(beginReplacing(file, "ASCII.DOX"));
    writeToFile(file, "part", 4);
    ASSERT_EQ(filesHere().size(), 1u);
    removeUnfinishedFiles();
    EXPECT_TRUE(filesHere().empty());
    EXPECT_FALSE(finishReplacing(file));
    EXPECT_TRUE(filesHere().empty());
}

// A set replaced whole or not at all (docpack's split) is completed before any of it is put in
// place: a signal then takes every temporary file still beside its place.
TEST_F(ExportTest, EveryUnfinishedFileOfASetCanBeRemovedFromASignalHandler) {
    std::array<ReplacingFile, 3> files;
    for (size_t i = 0; i < files.size(); ++i) {
        ASSERT_TRUE(beginReplacing(files[i], ("part-" + std::to_string(i + 1)).c_str()));
        writeToFile(files[i], "part", 4);
        ASSERT_TRUE(completeReplacing(files[i]));
    }
    ASSERT_TRUE(putInPlace(files[0]));
    ASSERT_EQ(filesHere().size(), 3u);
    removeUnfinishedFiles();
    EXPECT_EQ(filesHere(), std::vector<std::string>{"part-1"});
    EXPECT_EQ(readFile("part-1"), "part");
}

namespace {

// Text in a code page as the C library's converter reads it.
std::string iconvToUtf8(const std::string& bytes, const char* page) {
    const iconv_t converter = iconv_open("UTF-8", page);
    EXPECT_NE(reinterpret_cast<intptr_t>(converter), -1);
    std::string out(4 * bytes.size(), '\0');
    std::string in = bytes;
    char* from = in.data();
    char* to = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    EXPECT_NE(iconv(converter, &from, &inLeft, &to, &outLeft), static_cast<size_t>(-1));
    iconv_close(converter);
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

// ASCII.DOX is the text in the viewer's code page with CR LF, as DOS wrote it, or UTF-8 where
// the author chose it; the printer gets the same text.
TEST_F(ExportTest, TheFileAndThePrinterGetTheTextInTheViewersPageOrInUtf8) {
    const std::vector<std::string> utf8 = {"Ёлка и ёж", "", "Щи - да"};
    for (const bool inUtf8 : {false, true}) {
        std::vector<std::string> lines(utf8.size());
        std::transform(utf8.begin(), utf8.end(), lines.begin(),
                       [](const std::string& line) { return codedText(CodePage::cp866, line); });
        startWithDocument(lines);
        adapterCodePage = CodePage::cp866;
        exportsUtf8 = inUtf8;
        scriptKeys(" ");
        exportAscii();
        const std::string file = readFile("ASCII.DOX");
        const std::string text = "Ёлка и ёж\r\n\r\nЩи - да\r\n";
        EXPECT_EQ(inUtf8 ? file : iconvToUtf8(file, "CP866"), text) << inUtf8;
        EXPECT_EQ(file.size(), inUtf8 ? text.size() : 22u);
        printDocument();
        std::string printed = "\r";
        for (const char* line : {"Ёлка и ёж", "", "Щи - да"}) printed += std::string(line) + "\n\r";
        printed += "\f";
        EXPECT_EQ(inUtf8 ? machine.printed : iconvToUtf8(machine.printed, "CP866"), printed);
    }
}
