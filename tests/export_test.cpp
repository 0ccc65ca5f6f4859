#include "app/export.h"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/console.h"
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
    scriptKeys(" ");
    exportAscii();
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
    const std::vector<uint8_t> before(textPage, textPage + pageBytes);
    runExport({"first", "", "\xDA\xC4\xBF box"});
    EXPECT_EQ(readFile("ASCII.DOX"), "first\r\n\r\n\xDA\xC4\xBF box\r\n");
    EXPECT_EQ(filesHere(), std::vector<std::string>{"ASCII.DOX"});
    EXPECT_EQ(std::vector<uint8_t>(textPage, textPage + pageBytes),
              std::vector<uint8_t>(secondPage - 4096, secondPage - 4096 + pageBytes));
    runExport({});
    EXPECT_EQ(readFile("ASCII.DOX"), "");
}

TEST_F(ExportTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
    std::ofstream("ASCII.DOX") << "the old export\r\n";
    // The file system refuses anything past 100 bytes, as a full disk would.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 100;
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    runExport(numberedLines(50));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(readFile("ASCII.DOX"), "the old export\r\n");
    EXPECT_EQ(filesHere(), std::vector<std::string>{"ASCII.DOX"});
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
