// The search in a real terminal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "tests/e2e/tmux.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

// Both are 0xRRGGBB values compared exactly with a Cell: red as the background of a hit, yellow as
// the foreground of the viewer's text.
constexpr uint32_t red = 0xAA0000, yellow = 0xFFFF55;

// The text of the red cells of each document row, joined per row by "|".
std::string redText(const Screen& screen) {
    std::string text;
    // The document fills rows 4 to 25, below the three rows of the bar. A screen with fewer rows
    // makes at() throw instead of passing as one without hits.
    for (int row = 4; row <= 25; ++row) {
        for (const Cell& cell : screen.at(static_cast<size_t>(row - 1)))
            if (cell.bg == red) text += cell.glyph;
        // Rows without red cells add no separator, since the text is then empty or already ends in
        // one. Two hits on rows 5 and 9 give "lantern|lantern|", but two on the same row run
        // together.
        if (!text.empty() && text.back() != '|') text += '|';
    }
    return text;
}

}  // namespace

TEST(SearchInTmux, PagesWithHitsInRedThenTheViewerOnThePageLeft) {
    Tmux tmux(80, 25);
    ASSERT_TRUE(tmux.openViewer(VIEWER));
    tmux.keys({"F1"});
    ASSERT_TRUE(tmux.waitForText(11, "Enter text string to search for:"));
    // tmux counts the cursor from 0, so this is a visible cursor in column 25 of row 12, just
    // under the prompt.
    EXPECT_EQ(tmux.format("#{cursor_flag} #{cursor_x} #{cursor_y}"), "1 24 11");
    // With -l tmux types the word as it is instead of looking it up as a key name. The flag holds
    // for the whole call, so Enter needs a call of its own.
    tmux.keys({"-l", "lantern"});
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitFor(
        [](const Screen& s) { return rowText(s, 15).find("yes  NO") != std::string::npos; }));
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitForText(2, "[ SEARCH MODE ]"));
    Screen first = tmux.capture();
    // The check keeps every screen it looks at, so first ends up as the very screen in which the
    // hits were seen.
    ASSERT_TRUE(tmux.waitFor([&](const Screen& s) {
        first = s;
        return !redText(s).empty();
    }));
    std::string hits = redText(first);
    // The case question was answered with the choice offered, so a hit may have capitals. The cast
    // to unsigned char matters because tolower is undefined for negative values.
    std::transform(hits.begin(), hits.end(), hits.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // Seven letters and the separator: the first row with a hit has exactly one.
    EXPECT_EQ(hits.substr(0, 8), "lantern|");
    EXPECT_EQ(tmux.format("#{cursor_flag}"), "0");

    tmux.keys({"Space"});
    // The hits of the first page are red too, so only a changed top row tells that the next page
    // has come.
    ASSERT_TRUE(tmux.waitFor([&](const Screen& s) {
        return rowText(s, 4) != rowText(first, 4) && !redText(s).empty();
    }));
    const Screen second = tmux.capture();
    tmux.escape();
    ASSERT_TRUE(tmux.waitForText(2, "% Read"));
    const Screen viewer = tmux.capture();
    // Equal top and bottom rows show that the viewer opened on the page where the search was left,
    // not where it began.
    EXPECT_EQ(rowText(viewer, 4), rowText(second, 4));
    EXPECT_EQ(rowText(viewer, 25), rowText(second, 25));
    EXPECT_TRUE(redText(viewer).empty());
    for (int row = 4; row <= 25; ++row)
        EXPECT_EQ(viewer[static_cast<size_t>(row - 1)][0].fg, yellow);
    EXPECT_EQ(tmux.quitFromViewer(), 0);
}

// A viewer of another script in a real terminal: its letters on the screen, typed in the search
// field as the terminal sends them (UTF-8), found whatever their case.
TEST(SearchInTmux, AViewerInAnotherScriptShowsAndFindsItsOwnLetters) {
    TempDir dir;
    const std::string text = std::string(LANGUAGES_DIR) + "/russian.txt";
    const Ran made = run({DOCPACK, text, "-o", dir.path + "/ru"});
    ASSERT_EQ(made.status, 0) << made.err;
    Tmux tmux(80, 25);
    ASSERT_TRUE(tmux.openViewer(dir.path + "/ru"));
    const std::string written = readFile(text);
    // The padding counts columns, not bytes: a first line of 33 letters and 47 spaces make 80. A
    // first line of another length needs another number here.
    EXPECT_EQ(tmux.row(4), written.substr(0, written.find('\n')) + std::string(47, ' '));
    tmux.keys({"F1"});
    ASSERT_TRUE(tmux.waitForText(11, "Enter text string to search for:"));
    tmux.keys({"-l", "ЁЛКА"});
    ASSERT_TRUE(tmux.waitForText(12, "ЁЛКА"));
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitFor(
        [](const Screen& s) { return rowText(s, 15).find("yes  NO") != std::string::npos; }));
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitFor([](const Screen& s) { return !redText(s).empty(); }));
    EXPECT_EQ(redText(tmux.capture()), "ёлка|Ёлка|");  // in Щёлкают, then the word itself
    tmux.escape();
    ASSERT_TRUE(tmux.waitForText(2, "% Read"));
    EXPECT_EQ(tmux.quitFromViewer(), 0);
}

// An author's words are the viewer's: its title page, legend, search box and farewell speak
// the author's language, in the places the English ones have.
TEST(SearchInTmux, AnAuthorsWordsAreTheViewersOwn) {
    TempDir dir;
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // docpack reads it.
    std::ofstream(dir.path + "/words.txt")
        << "viewer-legend 76 \" |00Wyjście |04ESC|00│|00Szukaj |04F1|00│Drukuj |04F2|00│% "
           "Czytano\"\n"
           "search-prompt 38 \"Wpisz szukany tekst:\"\n"
           "case-question 38 \"Rozróżniać wielkość liter?\"\n"
           "yes-offered 3 \"tak\"\nno-chosen 2 \"NI\"\n"
           "search-ended 18 \"Koniec szukania!\"\n"
           "read-choice 22 \"Czytaj tutaj\"\n"
           "farewell 80 \"|07Dziękujemy: |15%s|07.\"\n";
    const Ran made = run({DOCPACK, std::string(LANGUAGES_DIR) + "/polish.txt", "--words-from",
                          dir.path + "/words.txt", "-o", dir.path + "/pl"});
    ASSERT_EQ(made.status, 0) << made.err;
    Tmux tmux(80, 25);
    // openViewer and quitFromViewer wait for the English menu and legend, which this viewer does
    // not show, so the test takes each step itself.
    tmux.start(dir.path + "/pl");
    ASSERT_TRUE(tmux.waitForText(17, "Czytaj tutaj"));
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitForText(2, "% Czytano"));
    EXPECT_EQ(tmux.row(2),
              " Wyjście ESC│Szukaj F1│Drukuj F2│% Czytano                                  100 ");
    tmux.keys({"F1"});
    ASSERT_TRUE(tmux.waitForText(11, "Wpisz szukany tekst:"));
    tmux.keys({"-l", "zzz"});
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitForText(14, "Rozróżniać wielkość liter?"));
    EXPECT_NE(tmux.row(15).find("tak  NI"), std::string::npos);
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.waitForText(12, " Koniec szukania! "));
    // No key is sent between this wait and the one before it: the legend has to be there after the
    // message without one.
    ASSERT_TRUE(tmux.waitForText(2, "% Czytano"));
    tmux.escape();
    ASSERT_TRUE(tmux.waitForText(17, "Czytaj tutaj"));
    tmux.escape();
    tmux.keys({"q"});
    // The title of the text stands where the farewell has %s, and the colour marks around it do
    // not show.
    ASSERT_TRUE(tmux.waitForText(1, "Dziękujemy: Przewodnik po Podziemnym Archiwum."));
    EXPECT_EQ(tmux.exitStatus(), 0);
}
