#include "app/search.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/document.h"
#include "app/mainflow.h"
#include "app/viewer.h"
#include "data/codepages.h"
#include "input/keys.h"
#include "platform/console.h"
#include "platform/scripted/scripted.h"
#include "tests/support/fixtures.h"
#include "tests/support/goldenscreen.h"
#include "window/textwindow.h"

namespace {

const std::string up("\0H", 2), f1("\0;", 2);

// The screens on which the search showed a page and waited for Space or ESC.
std::vector<const ScreenRecord*> pagesShown() {
    std::vector<const ScreenRecord*> pages;
    for (const ScreenRecord& screen : machine.screens)
        if (recordedRow(screen, 2).find("[ SEARCH MODE ]") != std::string::npos &&
            recordedRow(screen, 12).find("End of Search") == std::string::npos)
            pages.push_back(&screen);
    return pages;
}

void searchFor(const std::vector<std::string>& lines, const std::string& keys, int16_t from = 0) {
    startWithDocument(lines);
    searchText[0] = '\0';
    caseSensitive = 0;
    topLine = from;
    showPage(topLine);
    scriptKeys(keys);
    machine.recordScreens = true;
    runSearchMode();
}

// Which columns of a document row have the red background of a hit.
std::string hitsOnRow(int row) {
    std::string marks;
    for (int col = 1; col <= 80; ++col) marks += attributeAt(col, row + 3) == 0x4E ? '^' : '.';
    while (!marks.empty() && marks.back() == '.') marks.pop_back();
    return marks;
}

// Which columns of a document row the program says are hits.
std::string saidHitsOnRow(int row) {
    std::string marks;
    for (size_t col = 0; col < 80; ++col)
        marks += pageMeaning.hits[static_cast<size_t>(row + 2)].test(col) ? '^' : '.';
    while (!marks.empty() && marks.back() == '.') marks.pop_back();
    return marks;
}

}  // namespace

TEST(Search, VisibleCharacters) {
    for (const auto& [text, want] : std::vector<std::pair<std::string, int16_t>>{
             {"", 0}, {"   ", 0}, {" a ", 1}, {"~", 1}, {"!", 1}}) {
        std::strcpy(searchText, text.c_str());
        EXPECT_EQ(hasVisibleChar(), want) << '"' << text << '"';
    }
}

TEST(Search, HitsArePaintedLeftToRightWithoutOverlapping) {
    struct Case {
        std::vector<std::string> lines;
        std::string pattern;
        int16_t caseMatters;
        std::vector<std::string> marks;  // per row
    };
    // clang-format off
    const Case cases[] = {
        {{"AAAA", "AAA"}, "AA", 1, {"^^^^", "^^"}},
        {{"a Dragon, a DRAGON", "dragonfly"}, "DRAGON", 0, {"..^^^^^^....^^^^^^", "^^^^^^"}},
        {{"a Dragon, a dragon"}, "Dragon", 1, {"..^^^^^^"}},
        {{"box x  x ax"}, " x", 1, {"...^^.^^"}},
        {{"", "ends with it "}, "it ", 1, {"", "likewise"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        startWithDocument(c.lines);
        caseSensitive = c.caseMatters;
        std::strcpy(searchPattern, c.pattern.c_str());
        showPage(0);
        EXPECT_EQ(pageHasMatch(0), 1) << c.pattern;
        pageMeaning = PageMeaning{Scene::searchPage};
        highlightMatches(0);
        for (size_t row = 0; row < c.marks.size(); ++row) {
            if (c.marks[row] == "likewise") continue;
            EXPECT_EQ(hitsOnRow(static_cast<int>(row + 1)), c.marks[row])
                << c.pattern << " row " << row + 1;
            EXPECT_EQ(saidHitsOnRow(static_cast<int>(row + 1)), c.marks[row])
                << c.pattern << " row " << row + 1 << ", as the program says it";
        }
    }
    // The painted cells keep the document's own characters and their yellow.
    startWithDocument({"a Dragon, a DRAGON"});
    std::strcpy(searchPattern, "DRAGON");
    showPage(0);
    highlightMatches(0);
    EXPECT_EQ(screenRow(4).substr(0, 18), "a Dragon, a DRAGON");
    caseSensitive = 1;
    std::strcpy(searchPattern, "dragon");
    EXPECT_EQ(pageHasMatch(0), 0);
}

TEST(Search, PagesFromTheOneOnViewToTheEndThenTheMessage) {
    searchFor(numberedLines(307), "line\r\r" + std::string(14, ' '));
    const std::vector<const ScreenRecord*> pages = pagesShown();
    std::vector<std::string> firstLines;
    firstLines.reserve(pages.size());
    for (const ScreenRecord* page : pages) firstLines.push_back(recordedRow(*page, 4).substr(0, 8));
    std::vector<std::string> want;
    for (int start = 0; start <= 264; start += 22)
        want.push_back(("line " + std::to_string(start) + "   ").substr(0, 8));
    want.push_back("line 285");
    EXPECT_EQ(firstLines, want);
    // Line 285 ends one page and begins the next: its hit shows on both.
    EXPECT_EQ(recordedRow(*pages[pages.size() - 2], 25).substr(0, 8), "line 285");
    EXPECT_EQ(recordedAttribute(*pages.back(), 1, 4), 0x4E);
    EXPECT_EQ(recordedAttribute(*pages.back(), 5, 4), 0x1E);
    expectScreen("search-page", pages[1]->page.data());
    // Then the end message, and the viewer's top line as it was.
    EXPECT_EQ(recordedRow(machine.screens.back(), 12).substr(30, 18), "  End of Search!  ");
    EXPECT_EQ(machine.clockMs, 1500u);
    EXPECT_EQ(topLine, 0);
}

TEST(Search, EscapeLeavesTheViewerOnThePageShown) {
    searchFor(numberedLines(307), "line\r\r  \x1b");
    EXPECT_EQ(topLine, 44);
    searchFor(numberedLines(307), "line 300\r\r\x1b");
    EXPECT_EQ(topLine, 285);
}

TEST(Search, OnlySpaceAndEscapeActOnAShownPage) {
    searchFor(numberedLines(60), "line\r\rx" + up + f1 + "\r\x1b");
    EXPECT_EQ(pagesShown().size(), 5u);  // the same first page at every dropped key
    EXPECT_EQ(topLine, 0);
}

TEST(Search, ASearchFromTheLastPageLooksAtItOnce) {
    searchFor(numberedLines(307), "line\r\r ", 285);
    EXPECT_EQ(pagesShown().size(), 1u);
    EXPECT_EQ(recordedRow(machine.screens.back(), 12).substr(30, 18), "  End of Search!  ");
    searchFor(numberedLines(10), "line\r\r ");
    EXPECT_EQ(pagesShown().size(), 1u);
    EXPECT_EQ(topLine, 0);
}

TEST(Search, NothingFoundOrNothingToSearch) {
    searchFor(numberedLines(100), std::string(32, 'z') + "\r\r");
    EXPECT_TRUE(pagesShown().empty());
    EXPECT_EQ(recordedRow(machine.screens.back(), 12).substr(30, 18), "  End of Search!  ");
    searchFor({}, "x\r\r");
    EXPECT_TRUE(pagesShown().empty());
    EXPECT_EQ(machine.clockMs, 1500u);
}

TEST(Search, TheDialogRefusesBlankTextsAndGoesBackFromTheQuestion) {
    // Enter on an empty field and on spaces: the field again; ESC in the question: the
    // field again with its text; then ESC leaves.
    searchFor(numberedLines(30), "\r   \rab\r\x1b\x1b");
    EXPECT_STREQ(searchText, "ab");
    EXPECT_TRUE(pagesShown().empty());
    EXPECT_EQ(machine.clockMs, 0u);
}

TEST(Search, TheCaseQuestionTogglesOnEveryKeyButEnterAndEscape) {
    startWithDocument(numberedLines(30));
    caseSensitive = 0;
    searchDialog = makeWindow(0, 10, 38, 5, 0, 7);
    searchDialog->open(1);
    machine.recordScreens = true;
    scriptKeys("y" + up + "n\r");
    EXPECT_EQ(askYesNo(16, 5), 1);
    EXPECT_EQ(caseSensitive, 0);            // y, then the arrow's two characters, then n
    ASSERT_EQ(machine.screens.size(), 4u);  // the arrow's second character is no new key
    const ScreenRecord& no = machine.screens[0];
    const ScreenRecord& yes = machine.screens[1];
    EXPECT_EQ(recordedRow(no, 15).substr(36, 8), "yes  NO ");
    EXPECT_EQ(recordedAttribute(no, 37, 15), 0x70);
    EXPECT_EQ(recordedAttribute(no, 42, 15), 0x1E);
    EXPECT_EQ(recordedAttribute(no, 44, 15), 0x7E);
    EXPECT_EQ(recordedRow(yes, 15).substr(36, 8), "YES  no ");
    EXPECT_EQ(recordedAttribute(yes, 37, 15), 0x1E);
    EXPECT_EQ(recordedAttribute(yes, 42, 15), 0x70);
    EXPECT_EQ(yes.cursorCol, 44);
    EXPECT_EQ(yes.cursorRow, 15);
    EXPECT_TRUE(yes.cursorVisible);
    EXPECT_EQ(console.cursorShape, CursorShape::hidden);
    searchDialog->close();
    delete searchDialog;
    searchDialog = nullptr;
}

TEST(Search, TheDialogRemembersWithinAVisitAndForgetsBetweenVisits) {
    startWithDocument(numberedLines(30));
    for (int i = 0; i < pageBytes; ++i) textPage[i] = static_cast<uint8_t>(i * 3);
    machine.recordScreens = true;
    // F1, "ab", Enter, YES, Enter, nothing found; F1 again shows "ab" and YES; ESC; ESC.
    scriptKeys(f1 + "ab\ry\r" + f1 + "\x1b" + "\x1b");
    runViewer();
    const ScreenRecord& second = machine.screens[machine.screens.size() - 2];
    EXPECT_EQ(recordedRow(second, 12).substr(24, 4), "ab\xB0\xB0");
    EXPECT_EQ(recordedRow(second, 15).substr(36, 3), "YES");
    expectScreen("search-dialog", second.page.data());
    // The viewer's own legend and page are back after each search.
    EXPECT_EQ(recordedRow(machine.screens.back(), 2).substr(0, 9), " Quit ESC");
    EXPECT_EQ(recordedRow(machine.screens.back(), 12).substr(0, 8), "line 8  ");

    machine.screens.clear();
    scriptKeys(f1 + "\x1b\x1b");
    runViewer();
    EXPECT_EQ(recordedRow(machine.screens[1], 12).substr(24, 4), "\xB0\xB0\xB0\xB0");
    EXPECT_EQ(recordedRow(machine.screens[1], 15).substr(36, 7), "yes  NO");
    EXPECT_EQ(machine.screens[2].page, machine.screens[0].page);  // ESC in the field: as before
}

// A reader types in the script of the viewer's page, and the search folds case by its letters:
// those above 127 are text in the field, never keys of the same value, and the Turkish page
// folds i to İ. A code page 437 viewer keeps the PC's rule: such a byte is no text there.
TEST(Search, ReadersTypeAndFoldCaseInTheScriptOfTheViewersPage) {
    struct Case {
        CodePage page;
        std::string line, typed, marks;
    };
    // clang-format off
    const Case cases[] = {
        {CodePage::cp852, "Łódź, ŁÓDŹ, lodz", "łódź", "^^^^..^^^^"},
        {CodePage::cp852, "Říjen, ŘÍJEN", "ŘÍJEN", "^^^^^..^^^^^"},
        {CodePage::cp866, "Ёлка, ЁЛКА, елка", "ёлка", "^^^^..^^^^"},
        {CodePage::cp737, "Ωκεανός, ΩΚΕΑΝΌΣ", "ωκεανός", "^^^^^^^..^^^^^^^"},
        {CodePage::cp857, "İstanbul ISTANBUL istanbul", "istanbul", "^^^^^^^^..........^^^^^^^^"},
        {CodePage::cp857, "ılık ILIK", "ılık", "^^^^.^^^^"},
        {CodePage::cp850, "Ærø, ÆRØ", "ærø", "^^^..^^^"},
    };
    // clang-format on
    for (const Case& c : cases) {
        startWithDocument({codedText(c.page, c.line)});
        adapterCodePage = c.page;
        showPage(0);
        scriptKeys(codedText(c.page, c.typed) + "\r\r\x1b");
        machine.recordScreens = true;
        runSearchMode();
        EXPECT_EQ(std::string(searchText), codedText(c.page, c.typed)) << c.line;
        ASSERT_FALSE(pagesShown().empty()) << c.line;
        EXPECT_EQ(hitsOnRow(1), c.marks) << c.line;
    }
    // In code page 437, 0x82 (é) typed in the field is dropped, and 0xAC (¼) in the viewer is Up.
    searchFor({"caf\x82"}, "caf\x82\r\r\x1b");
    EXPECT_STREQ(searchText, "caf");
    adapterCodePage = CodePage::cp852;
    scriptKeys("\xAC");
    EXPECT_EQ(readViewerKey(), typedTextBase + 0xAC);  // Č in code page 852: no command
    adapterCodePage = CodePage::cp437;
    scriptKeys("\xAC");
    EXPECT_EQ(readViewerKey(), keyUp);
}
