#include "app/mainflow.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/document.h"
#include "app/viewer.h"
#include "platform/console.h"
#include "platform/scripted/scripted.h"
#include "tests/support/fixtures.h"
#include "tests/support/goldenscreen.h"
#include "tools/docpack/textconverter.h"
#include "window/textwindow.h"

namespace {

const std::string up("\0H", 2), down("\0P", 2), f1("\0;", 2);

// Runs the whole program on the scripted machine, with the lines as its document.
int runWholeProgram(const std::vector<std::string>& lines = {}) {
    static std::vector<uint8_t> blob;
    blob = buildBlob(lines);
    documentBlob = blob.data();
    screenWindow = TextWindow(0, 0, 80, 25, 0, 1);
    mousePresent = 0;
    machine.recordScreens = true;
    try {
        runProgram();
    } catch (const ProgramEnded& ended) {
        return ended.status;
    }
    return -1;
}

// The selected option in its colours; the other one's visible cells in theirs (its blank
// cells may keep the picture's black on black).
void expectHighlight(const ScreenRecord& screen, int selected) {
    for (int option = 0; option < 2; ++option) {
        const int row = 17 + option;
        const bool on = option == selected;
        for (int col = 27; col <= 54; ++col) {
            const bool text = col >= 30 && col <= 51;
            const uint8_t glyph = screen.page[static_cast<size_t>(2 * ((row - 1) * 80 + col - 1))];
            if (!on && glyph == ' ') continue;
            const uint8_t want = on ? (text ? 0x1F : 0x01) : (text ? 0x0C : 0x00);
            EXPECT_EQ(recordedAttribute(screen, col, row), want)
                << "option " << option << " column " << col;
        }
    }
}

}  // namespace

TEST(MainFlow, FromStartToTheFarewellWithoutAMouse) {
    resetMachine();
    scriptKeys(down + down + up + "a" + f1 + "\x1b" + "q");
    EXPECT_EQ(runWholeProgram(), 0);
    EXPECT_EQ(machine.standardOutput, "Mouse Autodetection - Please wait...");
    EXPECT_TRUE(machine.sensitivities.empty());
    // The menu at each key: first option, second, first, second; letters and F1 do nothing.
    ASSERT_EQ(machine.screens.size(), 7u);
    expectScreen("menu", machine.screens[0].page.data());
    expectHighlight(machine.screens[0], 0);
    expectHighlight(machine.screens[1], 1);
    expectHighlight(machine.screens[2], 0);
    expectHighlight(machine.screens[3], 1);
    EXPECT_EQ(machine.screens[4].page, machine.screens[3].page);
    EXPECT_EQ(machine.screens[5].page, machine.screens[3].page);
    EXPECT_FALSE(machine.screens[0].cursorVisible);
    expectScreen("exit", machine.screens[6].page.data());
    // The farewell on row 1 from column 1, the rest cleared, the cursor normal at 1,1.
    EXPECT_EQ(screenRow(1).substr(0, 40), "Thanks for choosing ZOR/Morvenhal!      ");
    EXPECT_EQ(attributeAt(1, 1), 0x0E);
    EXPECT_EQ(attributeAt(21, 1), 0x0C);
    EXPECT_EQ(attributeAt(22, 1), 0x0F);
    EXPECT_EQ(attributeAt(23, 1), 0x09);
    EXPECT_EQ(attributeAt(24, 1), 0x07);
    EXPECT_EQ(attributeAt(25, 1), 0x0B);
    EXPECT_EQ(attributeAt(35, 1), 0x07);
    EXPECT_EQ(screenRow(2), std::string(80, ' '));
    EXPECT_EQ(console.cursorShape, CursorShape::normal);
    EXPECT_EQ(console.cursorCol, 1);
    EXPECT_EQ(console.cursorRow, 1);
}

TEST(MainFlow, TheViewerAndTheExportReturnToTheMenuAsItWas) {
    const std::filesystem::path home = std::filesystem::current_path();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("docviewer-flow-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    resetMachine();
    scriptKeys("\r" + down + "\x1b" + down + "\r" + "k" + "\x1b" + " ");
    EXPECT_EQ(runWholeProgram({"exported"}), 0);
    std::filesystem::current_path(home);
    std::ifstream in(dir / "ASCII.DOX", std::ios::binary);
    std::string exported((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);
    EXPECT_EQ(exported, "exported\r\n");
    // menu, viewer, viewer after Down, menu again, menu on option 2, the export's prompt (its
    // one line takes no time), the menu after it, the exit picture
    ASSERT_EQ(machine.screens.size(), 8u);
    EXPECT_EQ(recordedRow(machine.screens[1], 2).substr(0, 9), " Quit ESC");
    EXPECT_EQ(machine.screens[3].page, machine.screens[0].page);
    expectHighlight(machine.screens[4], 1);
    EXPECT_EQ(recordedRow(machine.screens[5], 15).substr(19, 9), "All done,");
    EXPECT_EQ(machine.screens[6].page, machine.screens[4].page);
    // What the program says each screen is, for the back-ends that do not read it off the
    // cells: the menu with its choice, the viewer, neither.
    const std::pair<Scene, int> said[] = {
        {Scene::menu, 0}, {Scene::viewer, -1}, {Scene::viewer, -1}, {Scene::menu, 0},
        {Scene::menu, 1}, {Scene::other, -1},  {Scene::menu, 1},    {Scene::other, -1}};
    for (size_t i = 0; i < std::size(said); ++i) {
        EXPECT_EQ(machine.screens[i].meaning.scene, said[i].first) << "screen " << i;
        EXPECT_EQ(machine.screens[i].meaning.choice, said[i].second) << "screen " << i;
    }
}

TEST(MainFlow, WithAMouseItsMotionInTheMenuScrollsTheViewerOnceAtItsStart) {
    resetMachine();
    machine.mouseAttached = true;
    scriptMotion(4);  // moved while the menu waited
    scriptKeys("\r");
    scriptMotion(1);
    scriptKeys("\x1b\x1b ");
    EXPECT_EQ(runWholeProgram(numberedLines(100)), 0);
    EXPECT_EQ(machine.sensitivities, (std::vector<int16_t>{17, 17, 50, 50}));
    EXPECT_EQ(topLine, 2);
}
