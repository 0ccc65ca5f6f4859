// What docpack makes of an author's text besides its lines: the stand-ins for what code page
// 437 lacks, the folds, the title page, and the parts of a text too large for one viewer.

#include <gtest/gtest.h>

#include "data/codepages.h"
#include "screenimage/screenimage.h"
#include "tests/support/goldenscreen.h"
#include "tools/docpack/blockletters.h"
#include "tools/docpack/packing.h"
#include "tools/docpack/split.h"
#include "tools/docpack/textconverter.h"
#include "tools/docpack/titlepage.h"
#include "tools/docpack/words.h"

namespace {

std::string utf8(std::string_view cp437) {
    std::string text;
    for (const char byte : cp437) text += glyphUtf8(CodePage::cp437, static_cast<uint8_t>(byte));
    return text;
}

// A picture's row (1-based) in code page 437, the cells it leaves alone as spaces.
std::string pictureRow(const Picture& picture, int row) {
    std::string text;
    for (int col = 0; col < 80; ++col) {
        const PictureCell& cell = picture[static_cast<size_t>((row - 1) * 80 + col)];
        text += static_cast<char>(cell.attribute < 0 ? ' ' : cell.ch);
    }
    return text;
}

// The whole picture as UTF-8, a line a row.
std::string pictureText(const Picture& picture) {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += utf8(pictureRow(picture, row)) + "\n";
    return text;
}

}  // namespace

// A Latin letter that code page 437 lacks is its base letter, a ligature its letters; each is
// told once with its count; --strict refuses them.
TEST(Authoring, LettersTheCodePageLacksBecomeTheirBaseLetters) {
    struct Case {
        std::string text, line;
    };
    // clang-format off
    const Case cases[] = {
        {"Dvo\xC5\x99\xC3\xA1k", "Dvor\xA0" "k"},                  // ř, and á which it has
        {"\xC3\x81gnes \xC5\x81\xC3\xB3" "d\xC5\xBA", "Agnes L\xA2" "dz"},  // Á Ł ó ź
        {"Vilni\xC5\xB3s \xC4\x97", "Vilnius e"},                       // ų ė
        {"\xC3\x98resund \xC3\xB8 \xC3\xBD", "Oresund o y"},              // Ø ø ý
        {"c\xC5\x93ur \xC5\x92uvre", "coeur OEuvre"},                     // œ Œ
        {"\xEF\xAC\x81nd \xEF\xAC\x82y", "find fly"},                     // ﬁ ﬂ from a PDF
        {"\xC3\x9E" "orn", "THorn"},                                      // Þ
    };
    // clang-format on
    for (const Case& c : cases) {
        const ConvertedDocument document = convertText(c.text);
        EXPECT_EQ(document.problemCount, 0u) << c.text;
        EXPECT_EQ(document.lines, std::vector<std::string>{c.line}) << c.text;
        ConvertOptions strict;
        strict.strict = true;
        EXPECT_GT(convertText(c.text, strict).problemCount, 0u) << c.text;
    }
    const ConvertedDocument counted = convertText("\xC5\x99\xC5\x99 \xC5\x82\n\xC5\x99");
    ASSERT_EQ(counted.replacements.size(), 2u);
    EXPECT_EQ(counted.replacements[0].ch, U'\u0159');
    EXPECT_EQ(counted.replacements[0].by, "r");
    EXPECT_EQ(counted.replacements[0].count, 3u);
}

// Marks that show nothing are dropped, and every Unicode space is a space, each told.
TEST(Authoring, InvisibleMarksAreDroppedAndOddSpacesAreSpaces) {
    const ConvertedDocument document = convertText(
        "warn\xE2\x9A\xA0\xEF\xB8\x8F"  // ⚠ with a variation selector: the sign has no form
        "\n"
        "a\xEF\xB8\x8F"
        "b\xE2\x80\x8B"
        "c\xE2\x80\x8D"
        "d\xC2\xAD"
        "x\xCC\x81\n"  // VS16 ZWSP ZWJ SHY, x and ́ (which no page has as one letter)
        "wide\xE3\x80\x80space thin\xE2\x80\x89space\n");
    ASSERT_EQ(document.problemCount, 1u);
    EXPECT_NE(document.problems[0].message.find("U+26A0"), std::string::npos);
    EXPECT_EQ(document.lines, (std::vector<std::string>{"warn", "abcdx", "wide space thin space"}));
    for (const Replacement& replacement : document.replacements)
        if (replacement.ch == 0xFE0F) {
            EXPECT_EQ(replacement.count, 2u);
        }
}

// --wrap keeps the indentation of the line it folds, at the width it is given; the title is
// the first line as the text has it, not its first fold.
TEST(Authoring, FoldsKeepTheirLinesIndentation) {
    ConvertOptions wrap;
    wrap.wrapWidth = 30;
    const ConvertedDocument document = convertText(
        "A title that is longer than thirty columns\n"
        "    - an item that goes on and on past the fold\n",
        wrap);
    EXPECT_EQ(document.lines,
              (std::vector<std::string>{"A title that is longer than", "thirty columns",
                                        "    - an item that goes on and", "    on past the fold"}));
    EXPECT_EQ(document.firstLine, "A title that is longer than thirty columns");
    // An indentation of half the width or more is not kept: nothing would fit beside it.
    const ConvertedDocument deep = convertText(std::string(20, ' ') + "word word word\n", wrap);
    EXPECT_EQ(deep.lines, (std::vector<std::string>{std::string(20, ' ') + "word word", "word"}));
}

// The title page's own glyphs (rules, frame, shades, blocks) are every code page's, at the same
// bytes: a page made for a viewer of any page shows them as code page 437 does.
TEST(Authoring, TheTitlePageDrawsWithGlyphsEveryPageHas) {
    const TitlePage page = makeTitlePage("Notes and Maps", "Ann Author", {}, CodePage::cp437);
    for (const Picture* picture : {&page.menu, &page.closing})
        for (const PictureCell& cell : *picture)
            for (const CodePage codePage : codePages)
                EXPECT_EQ(glyphOf(codePage, cell.ch), glyphOf(CodePage::cp437, cell.ch))
                    << static_cast<int>(codePage) << " byte " << int{cell.ch};
}

// A title page of the text's own, whatever the title: its words on the menu as text, the two
// choices where the menu paints its selection, nothing of the sample's.
TEST(Authoring, EveryTitleGetsATitlePageOfItsOwn) {
    struct Case {
        std::string title;  // code page 437
        bool large;         // drawn in large letters
    };
    const Case cases[] = {
        {"Notes", true},
        {"GNU GENERAL PUBLIC LICENSE", true},  // on two rows of large letters
        {"The Ferryman of Marrow Fen and the Long Winter Crossing of the Northern Lakes: A "
         "Field Guide for Travellers of the Eastern Marches, with Maps",
         false},
        {"Caf\x82 menu", true},  // é as E with its mark
        {"Untitled", true},
        {"C# in Depth", false},  // # is in no face: framed, spaced
    };
    for (const Case& c : cases) {
        const TitlePage page = makeTitlePage(c.title, "Ann Author", {}, CodePage::cp437);
        const std::string menu = pictureText(page.menu);
        PictureSource source;
        source.picture = page.menu;
        EXPECT_EQ(menuPictureProblem(source), "") << c.title;
        EXPECT_NE(pictureRow(page.menu, 17).substr(29, 22).find(wordOf({}, Word::readChoice)),
                  std::string::npos);
        EXPECT_NE(pictureRow(page.menu, 18).substr(29, 22).find(wordOf({}, Word::saveChoice)),
                  std::string::npos);
        EXPECT_NE(menu.find("by Ann Author"), std::string::npos) << c.title;
        EXPECT_NE(menu.find("Press ESC to leave"), std::string::npos);
        // The title, or its first words where it is long, as text.
        EXPECT_NE(menu.find(utf8(c.title.substr(0, 36))), std::string::npos) << c.title;
        EXPECT_EQ(menu.find("\xE2\x96\x88") != std::string::npos ||
                      menu.find("\xE2\x96\x80") != std::string::npos,
                  c.large)
            << c.title;
        const std::string closing = pictureText(page.closing);
        EXPECT_NE(closing.find(utf8(c.title.substr(0, 40))), std::string::npos) << c.title;
        EXPECT_NE(closing.find("made with docpack"), std::string::npos);
        for (const std::string& text : {menu, closing, page.farewell})
            for (const char* sample : {"DoX", "D O X", "ZOR", "Morvenhal", "Use our own viewer"})
                EXPECT_EQ(text.find(sample), std::string::npos) << sample;
        const FarewellSource farewell = parseFarewell(utf8(page.farewell), CodePage::cp437);
        EXPECT_EQ(farewell.problem, "") << page.farewell;
        EXPECT_NE(page.farewell.find(c.title.substr(0, 30)), std::string::npos);
    }
    EXPECT_EQ(titleOf({"", "   ", "  LS(1)      User Commands     LS(1)  ", "more"}),
              "LS(1) User Commands LS(1)");
}

// Every letter of a viewer's page is drawn in block letters: as its own capital, with its mark,
// or as the letters that stand in for it.
TEST(Authoring, BlockLettersDrawTheLettersOfEveryPage) {
    const struct {
        CodePage page;
        const char* utf8;
    } titles[] = {
        {CodePage::cp850, "\xC3\x86r\xC3\xB8 \xC3\x9F \xC3\x91"},  // Ærø ß Ñ
        {CodePage::cp852,
         "\xC5\x81\xC3\x93"
         "D\xC5\xB9 \xC5\x91\xC5\xAF"},                                          // ŁÓDŹ őů
        {CodePage::cp857, "\xC4\xB0stanbul \xC4\x9F\xC5\x9F"},                   // İstanbul ğş
        {CodePage::cp866, "\xD0\x81\xD0\xB6\xD0\xB8\xD0\xBA \xD1\x97"},          // Ёжик ї
        {CodePage::cp737, "\xCE\x86\xCE\xB8\xCF\x8A \xCF\x8E\xCF\x81\xCE\xB1"},  // Άθϊ ώρα
    };
    for (const auto& t : titles) {
        ConvertOptions options;
        options.codePage = t.page;
        const ConvertedDocument title = convertText(t.utf8, options);
        ASSERT_EQ(title.replacements.size(), 0u) << t.utf8;
        const std::optional<BlockText> letters =
            blockLetters(title.lines[0], t.page, BlockFace::ordinary, {15, 15, 11, 9}, 1);
        ASSERT_TRUE(letters) << t.utf8;
        EXPECT_EQ(letters->rows.size(), 4u) << "a row for the marks";
    }
    // Without marks, three rows: Greek in capitals keeps the diaeresis above but drops the
    // tonos (Άθα ώρα as ΑΘΑ ΩΡΑ); a character no face has, none.
    EXPECT_EQ(
        blockLetters("PLAIN", CodePage::cp437, BlockFace::narrow, {15, 15, 11, 9}, 1)->rows.size(),
        3u);
    ConvertOptions greek;
    greek.codePage = CodePage::cp737;
    const ConvertedDocument tonos =
        convertText("\xCE\x86\xCE\xB8\xCE\xB1 \xCF\x8E\xCF\x81\xCE\xB1", greek);
    EXPECT_EQ(blockLetters(tonos.lines[0], CodePage::cp737, BlockFace::ordinary, {15, 15, 11, 9}, 1)
                  ->rows.size(),
              3u);
    EXPECT_FALSE(blockLetters("C#", CodePage::cp437, BlockFace::ordinary, {15, 15, 11, 9}, 1));
}

// Title pages of every kind of title, and of texts whose first lines are not their title,
// against golden screens: block letters on one to three rows, in the narrow face where the
// ordinary one does not fit, marks over their letters, framed where no letters carry it, the
// page centred whether or not there is a by-line.
TEST(Authoring, TitlePagesOfEveryKindAreComposed) {
    const struct {
        const char* golden;
        std::string text;
        std::optional<std::string> title, author;
        CodePage page;
        int titleLine;  // where the text's own title is, if it is the text's
    } cases[] = {
        {"title-long", "x\n", "The Ferryman of Marrow Fen and the Long Winter Crossing",
         "Ann Author", CodePage::cp437, 1},
        {"title-narrow", "x\n", "Supercalifragilistic Handbook of Expialidocious Notes",
         std::nullopt, CodePage::cp437, 1},
        {"title-framed", "x\n",
         "Field Notes of the Eastern Marches, with Maps, Tables and an Index", "Ann Author",
         CodePage::cp437, 1},
        {"title-accented", "x\n", "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85",
         std::nullopt, CodePage::cp852, 1},
        {"title-cyrillic", "x\n",
         "\xD0\xA0\xD1\x83\xD0\xBA\xD0\xBE\xD0\xB2\xD0\xBE\xD0\xB4\xD1\x81\xD1\x82\xD0\xB2\xD0\xBE "
         "\xD0\xBF\xD0\xBE\xD0\xBB\xD1\x8C\xD0\xB7\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x82\xD0\xB5\xD0\xBB"
         "\xD1\x8F",
         "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0", CodePage::cp866,
         1},  // Руководство пользователя, by Анна
        {"title-greek", "x\n",
         "\xCE\x9F\xCE\xB4\xCE\xB7\xCE\xB3\xCF\x8C\xCF\x82 "
         "\xCF\x87\xCF\x81\xCE\xAE\xCF\x83\xCE\xB7\xCF\x82",
         std::nullopt, CodePage::cp737, 1},  // Οδηγός χρήσης
        {"title-none", "\n   \n", std::nullopt, std::nullopt, CodePage::cp437, 0},
        {"title-rule-first", "____________\n\n====\n  Frequently Asked Questions  \nbody\n",
         std::nullopt, std::nullopt, CodePage::cp437, 4},
        {"title-manual-page",
         "VIM(1)       General Commands Manual       VIM(1)\n\nNAME\n       vim - Vi "
         "IMproved\n\nSYNOPSIS\n",
         std::nullopt, std::nullopt, CodePage::cp437, 4},
    };
    for (const auto& c : cases) {
        ConvertOptions options;
        options.codePage = c.page;
        const ConvertedDocument document = convertText(c.text, options);
        EXPECT_EQ(document.titleLineNumber, c.titleLine) << c.golden;
        Authoring authoring;
        authoring.title = c.title;
        authoring.author = c.author;
        std::string problem, told;
        const auto plans = planViewers(document, authoring, "fallback", false, "", problem, told);
        ASSERT_TRUE(plans) << problem;
        std::array<uint8_t, 4000> page{};
        for (size_t i = 0; i < page.size(); i += 2) page[i] = ' ', page[i + 1] = 0x07;
        const std::vector<uint8_t>& menu = plans->front().pictures.menu;
        decodeScreenImage(menu.data(), page.data(), static_cast<uint16_t>(menu.size()));
        expectScreen(c.golden, page.data());
    }
}

// A text too large for one viewer is cut into parts that each fit one, at empty lines where
// they are near; together the parts are the text again, each titled as one of them.
TEST(Authoring, ALargeTextIsSplitIntoViewersThatTogetherGiveItBack) {
    std::string text = "THE LONG BOOK\n";
    for (int paragraph = 0; text.size() < 200000; ++paragraph) {
        for (int line = 0; line < 1 + paragraph % 7; ++line)
            text += "Paragraph " + std::to_string(paragraph) + ", line " + std::to_string(line) +
                    ": words words words words words words words words words.\n";
        text += "\n";
    }
    ConvertOptions options;
    options.split = true;
    const ConvertedDocument document = convertText(text, options);
    ASSERT_EQ(document.problemCount, 0u);
    const auto plans = [&] {
        std::string problem, told;
        auto made = planViewers(document, Authoring{}, "fallback", true, "book.exe", problem, told);
        EXPECT_TRUE(made) << problem;
        return made.value_or(std::vector<ViewerPlan>{});
    }();
    ASSERT_GE(plans.size(), 3u);
    std::vector<std::string> together;
    for (size_t i = 0; i < plans.size(); ++i) {
        EXPECT_LE(blobSize(plans[i].lines), maxBlobSize);
        EXPECT_EQ(plans[i].title, "THE LONG BOOK (" + std::to_string(i + 1) + " of " +
                                      std::to_string(plans.size()) + ")");
        if (i + 1 < plans.size()) {
            EXPECT_EQ(plans[i].lines.back(), "") << i;
        }
        together.insert(together.end(), plans[i].lines.begin(), plans[i].lines.end());
        // Each part leads on to the next, by the name its reader finds it under, in its
        // closing picture and its farewell; the last says it is the last.
        std::array<uint8_t, 4000> closing{};
        const std::vector<uint8_t>& packed = plans[i].pictures.closing;
        decodeScreenImage(packed.data(), closing.data(), static_cast<uint16_t>(packed.size()));
        std::string row15;
        for (int col = 0; col < 80; ++col) row15 += static_cast<char>(closing[2 * (14 * 80 + col)]);
        const std::string onward = i + 1 < plans.size()
                                       ? "Continued in book-" + std::to_string(i + 2) + ".exe"
                                       : "This is the last part.";
        EXPECT_NE(row15.find(onward), std::string::npos) << row15;
        EXPECT_EQ(plans[i].pictures.farewell.find("Continued in") != std::string::npos,
                  i + 1 < plans.size())
            << plans[i].pictures.farewell;
        if (i + 1 < plans.size()) {
            EXPECT_NE(plans[i].pictures.farewell.find(onward), std::string::npos);
        }
        // Each part exports to a file of its own, which its words name.
        const std::string exportName = "ASCII-" + std::to_string(i + 1) + ".DOX";
        EXPECT_EQ(plans[i].pictures.exportName, exportName);
        EXPECT_EQ(wordOf(plans[i].pictures.words, Word::cannotCreate),
                  "ERROR: Could not create " + exportName + "!");
    }
    EXPECT_EQ(together, document.lines);
    // A Linux part names the next as the command that runs it where it lies; a web page's, as
    // the file to open.
    for (const auto& [name, next] :
         {std::pair<const char*, const char*>{"book", "./book-2"}, {"book.html", "book-2.html"}}) {
        std::string problem, told;
        const auto linux =
            planViewers(document, Authoring{}, "fallback", true, name, problem, told);
        ASSERT_TRUE(linux) << problem;
        EXPECT_NE(linux->front().pictures.farewell.find(std::string("Continued in ") + next),
                  std::string::npos)
            << linux->front().pictures.farewell;
    }
    // Where no empty line is near, the cut comes where the part is full.
    const std::vector<std::string> solid(20000, "x");
    const auto parts = splitLines(solid);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].size(), (maxBlobSize - 6) / 6);  // a line of "x" takes 6 bytes
}

// The words that name the export's file name another: where the English sentence grows too
// wide for its place it says so in fewer words; an author's that grows too wide is refused.
TEST(Authoring, TheWordsNameTheFileTheExportWrites) {
    std::string problem;
    EXPECT_EQ(wordsNamingExport({}, "ASCII.DOX", problem), std::vector<std::string>{});
    struct Case {
        const char* name;
        const char* done;
        const char* choice;
    };
    for (const Case& c : {
             Case{"NOTES.TXT", "All done, NOTES.TXT Created in current dir.",
                  "Save it as NOTES.TXT"},
             Case{"ASCII-1.DOX", "All done, ASCII-1.DOX Created.", "Save it as ASCII-1.DOX"},
             Case{"ASCII-12.DOX", "All done, ASCII-12.DOX Created.", "Save as ASCII-12.DOX"},
         }) {
        const auto words = wordsNamingExport({}, c.name, problem);
        ASSERT_TRUE(words) << problem;
        EXPECT_EQ(wordOf(*words, Word::exportDone), c.done);
        EXPECT_EQ(wordOf(*words, Word::saveChoice), c.choice);
        EXPECT_EQ(wordOf(*words, Word::exportFailed),
                  "ERROR: Could not write " + std::string(c.name) + "!");
        EXPECT_EQ(wordOf(*words, Word::exportTitle), "Creating ASCII DoX...");
    }
    std::vector<std::string> own(wordPlaces.size());
    for (size_t i = 0; i < own.size(); ++i) own[i] = wordPlaces[i].english;
    own[static_cast<size_t>(Word::exportDone)] = "Fertig: ASCII.DOX steht im aktuellen Ordner.";
    EXPECT_FALSE(wordsNamingExport(own, "ASCII-12.DOX", problem));
    EXPECT_EQ(problem,
              "the export box's line once the file is written (export-done) shows at most 44 "
              "characters, and with ASCII-12.DOX for ASCII.DOX this text shows 47");
}

// A heading near the end of what fits begins the next part: a short line between empty lines,
// or a line with its rule; a paragraph's end is cut after as before.
TEST(Authoring, ASplitCutsBeforeAHeadingNotAfterIt) {
    const size_t full = (maxBlobSize - 6) / 6;  // lines of "x" that fit a viewer
    const std::vector<std::vector<std::string>> headings = {{"", "CHAPTER TWO", ""},
                                                            {"", "Chapter two", "===========", ""},
                                                            {"", "Part two", "--------", ""}};
    for (const std::vector<std::string>& heading : headings) {
        std::vector<std::string> lines(full - 10, "x");
        lines.insert(lines.end(), heading.begin(), heading.end());
        lines.insert(lines.end(), 100, "x");
        const auto parts = splitLines(lines);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[1].front(), heading[1]) << heading[1];
        EXPECT_EQ(parts[0].back(), "") << heading[1];
    }
    // A long line between empty lines is a paragraph: the cut stays after its empty line.
    std::vector<std::string> lines(full - 30, "x");
    const std::string paragraph(70, 'p');
    lines.insert(lines.end(), {"", paragraph, ""});
    lines.insert(lines.end(), 100, "x");
    const auto parts = splitLines(lines);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].end()[-2], paragraph);
}
