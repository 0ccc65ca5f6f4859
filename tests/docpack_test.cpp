#include "tools/docpack/textconverter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "data/codepages.h"
#include "data/documentregion.h"
#include "data/pictureregion.h"
#include "data/viewerwords.h"

using namespace std::string_literals;

TEST(Docpack, TextBecomesCodePage437Lines) {
    struct Case {
        std::string text;
        // LF, CR LF and a lone CR each end one line. A last line without an end still counts, but
        // an end at the very end adds no empty line: "one\rtwo\r\r" gives three lines, the third
        // being the empty one between the two CRs.
        std::vector<std::string> lines;
    };
    // clang-format off
    const Case cases[] = {
        {"", {}},
        {"one\ntwo\n", {"one", "two"}},
        {"one\r\ntwo", {"one", "two"}},
        {"one\rtwo\r\r", {"one", "two", ""}},
        {"\xEF\xBB\xBFwith BOM\n", {"with BOM"}},
        {"\n\n", {"", ""}},
        {"a\tb\n\tc\n", {"a       b", "        c"}},
        {"trailing   \n", {"trailing   "}},
        {"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 caf\xC3\xA9\n", {"\xDA\xC4\xBF caf\x82"}},
        {std::string(80, 'x') + "\n", {std::string(80, 'x')}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Tabs become blanks up to the next multiple of eight: after "a" that takes seven, at the
        // start of a line eight.
        const ConvertedDocument document = convertText(c.text);
        EXPECT_EQ(document.problemCount, 0u) << testing::PrintToString(c.text);
        EXPECT_EQ(document.lines, c.lines) << testing::PrintToString(c.text);
    }
}

TEST(Docpack, WhatAViewerCannotCarryIsRefusedWithItsPlace) {
    struct Case {
        std::string text;
        // The column counts characters of the source, not bytes or screen cells. The euro sign
        // stands at 9, after eight characters, and the tab that goes too far is the eleventh, so
        // its column is 11 although ten tabs already fill 80 cells.
        int line, col;
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {"ok\n" + std::string(81, 'x') + "\n", 2, 81, "line is longer than 80 characters (--wrap folds long lines)"},
        {"ok\n\t\t\t\t\t\t\t\t\t\t\t\n", 2, 11, "line is longer than 80 characters (--wrap folds long lines)"},
        {"price: 5\xE2\x82\xAC\n", 1, 9, "character U+20AC '\xE2\x82\xAC' has no code page 437 form (--strict refuses stand-ins)"},
        {"a\nb\xFF\n", 2, 2, "invalid UTF-8 (byte 0xFF)"},
        {"a\xE2\x94", 1, 2, "invalid UTF-8 (byte 0xE2)"},
        {"page\fbreak\n", 1, 5, "control character U+000C cannot be shown; only tab is allowed"},
        {"nul\0here"s, 1, 4, "control character U+0000 cannot be shown; only tab is allowed"},
        {"\x1b[31mred\n", 1, 1, "control character U+001B cannot be shown; only tab is allowed"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const ConvertedDocument document =
            convertText(c.text, ConvertOptions{false, 0, true, false});
        ASSERT_EQ(document.problemCount, 1u) << testing::PrintToString(c.text);
        EXPECT_EQ(document.problems[0].line, c.line) << testing::PrintToString(c.text);
        EXPECT_EQ(document.problems[0].col, c.col) << testing::PrintToString(c.text);
        EXPECT_EQ(document.problems[0].message, c.message);
    }
}

TEST(Docpack, BlobLayoutPutsTheTableAfterTheTexts) {
    const std::vector<uint8_t> blob = buildBlob({"abc", ""});
    // Four bytes give the table's offset and two the line count, low byte first. The texts start
    // at 6: "abc" and its NUL fill 6 to 9, and the empty line is the NUL at 10. The table
    // therefore starts at 11 and holds the two offsets 6 and 10, in four bytes each.
    const std::vector<uint8_t> want = {11, 0, 0, 0, 2, 0,  'a', 'b', 'c', 0,
                                       0,  6, 0, 0, 0, 10, 0,   0,   0};
    EXPECT_EQ(blob, want);
}

TEST(Docpack, ABlobOfExactly64KiBFitsAndOneByteMoreDoesNot) {
    // Each empty line takes its NUL and its table entry: 6 + 13,106 * 5 = 65,536.
    const std::string fits(13106, '\n');
    const ConvertedDocument largest = convertText(fits);
    ASSERT_EQ(largest.problemCount, 0u);
    EXPECT_EQ(blobSize(largest.lines), 65536u);
    // One newline fewer and an x at the end make 13,105 empty lines and one line of a single
    // character: 6 + 13,105 * 5 + 6 = 65,537.
    const ConvertedDocument tooLarge = convertText(fits.substr(1) + "x");
    ASSERT_EQ(tooLarge.problemCount, 1u);
    EXPECT_EQ(tooLarge.problems[0].line, 13106);
    EXPECT_EQ(tooLarge.problems[0].message,
              "the text does not fit one viewer; reading stopped here");
    ASSERT_EQ(tooLarge.hints.size(), 1u);
    EXPECT_EQ(tooLarge.hints[0],
              "the text is 13,106 bytes in 13,105 lines, and one viewer carries 65,536 bytes of "
              "document (its characters and 5 bytes a line): --split makes a viewer of each part");
}

// A text in pieces, however it is cut, converts as the whole text does: a character, a CR LF
// or a byte-order mark may be split between two reads.
TEST(Docpack, TextInPiecesConvertsAsTheWholeText) {
    // 99 characters, so this is a problem when wrapping is off and two lines when it is on.
    const std::string words =
        "The ferryman will not cross while the bell on the far bank is silent, so pull the rope "
        "three times.";
    // The rows hold what a cut could spoil: a mark, CR LF, a CR at the very end, a word longer
    // than a line, a tab beyond column 80, blanks running over the edge, and a mark or character
    // that the text's end leaves unfinished.
    const std::string texts[] = {
        "\xEF\xBB\xBFone\r\ntwo\rthree\r",
        "\xE2\x94\x8C\xE2\x94\x80 caf\xC3\xA9\n\t\tx",
        words + "\n" + std::string(90, 'w') + " end\n" + std::string(85, 'a') + "\tb",
        std::string(78, 'x') + "   " + std::string(5, ' ') + "\n" + words + std::string(10, ' '),
        "\xEF\xBB",
        "a\xE2\x94",
    };
    for (const std::string& text : texts)
        for (const bool wrap : {false, true}) {
            const ConvertOptions options{false, wrap ? maxLineLength : 0, false, false};
            const ConvertedDocument whole = convertText(text, options);
            TextConverter converter;
            converter.options = options;
            // Single bytes put a cut at every possible place. A false from feedText means that it
            // wants no more, and finishText still has to be called for the result.
            for (const char byte : text)
                if (!feedText(converter, std::string_view(&byte, 1))) break;
            const ConvertedDocument pieces = finishText(converter);
            EXPECT_EQ(pieces.lines, whole.lines) << testing::PrintToString(text) << wrap;
            ASSERT_EQ(pieces.problems.size(), whole.problems.size())
                << testing::PrintToString(text);
            for (size_t i = 0; i < whole.problems.size(); ++i)
                EXPECT_EQ(pieces.problems[i].col, whole.problems[i].col)
                    << testing::PrintToString(text);
        }
}

// Reading stops where the document stops fitting, so an endless text costs no more than one
// that fits.
TEST(Docpack, ConversionStopsWhereTheDocumentStopsFitting) {
    TextConverter converter;
    converter.options.wrapWidth = maxLineLength;
    // The 65,536 letters and the six-byte header together already exceed what a blob may hold, so
    // the converter has to stop within its input and not at a line's end.
    const std::string piece = std::string(65536, 'a') + " ";
    int pieces = 0;
    while (feedText(converter, piece)) ASSERT_LT(++pieces, 10);
    // Looked at before finishText, because the lines gathered so far must fit already and not be
    // cut to size at the end.
    EXPECT_LE(blobSize(converter.document.lines), maxBlobSize);
    const ConvertedDocument document = finishText(converter);
    ASSERT_EQ(document.problemCount, 1u);
    EXPECT_EQ(document.problems[0].line, 1);
}

TEST(Docpack, ADamagedBlobIsRefusedWithWhatIsWrong) {
    struct Case {
        // The count is read as a signed 16-bit number, so 0x8000 is negative. A count of 16 needs
        // 64 bytes of table where the blob has none left, and an offset of 0xFFFE lies far beyond
        // the blob's six bytes. Three bytes do not even hold the header.
        std::vector<uint8_t> blob;
        std::string problem;
    };
    // The blob starts as 14 bytes: the header, "abc" and its NUL at 6 to 9, and one table entry at
    // 10. The entry must stay valid, so that the missing end of the line is the only damage.
    std::vector<uint8_t> endless = buildBlob({"abc"});
    std::fill(endless.begin() + 6, endless.begin() + 9, 'x');
    endless[9] = 'y';  // the NUL of the only line
    // The new bytes go in before the table, so the line's text now runs from 6 to 109 without a
    // NUL.
    endless.insert(endless.begin() + 10, 100, 'z');
    // The table has moved to the last four of 114 bytes, so its offset becomes 110, which fits the
    // lowest byte alone.
    endless[0] = static_cast<uint8_t>(endless.size() - 4);
    // clang-format off
    const Case cases[] = {
        {{6, 0, 0, 0, 0x00, 0x80}, "damaged document: its line count is negative"},
        {{6, 0, 0, 0, 0x10, 0x00}, "damaged document: its line table lies outside the document"},
        {{0xFE, 0xFF, 0, 0, 1, 0}, "damaged document: its line table lies outside the document"},
        {endless, "damaged document: line 1 has no end within 80 characters"},
        {{1, 2, 3}, "damaged document: the document region is too small"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const ReadDocument read = readBlob(c.blob.data(), c.blob.size());
        EXPECT_FALSE(read.lines.has_value()) << c.problem;
        EXPECT_EQ(read.problem, c.problem);
    }
    // A line's end must come within 80 characters, not one later.
    for (const size_t length : {0, 1, 79, 80, 81, 82}) {
        const std::vector<uint8_t> blob = buildBlob({"first", std::string(length, 'x'), ""});
        const ReadDocument read = readBlob(blob.data(), blob.size());
        if (length <= 80) {
            EXPECT_EQ(read.lines, (std::vector<std::string>{"first", std::string(length, 'x'), ""}))
                << length;
        } else {
            EXPECT_EQ(read.problem, "damaged document: line 2 has no end within 80 characters")
                << length;
        }
    }
}

TEST(Docpack, StampingChangesOnlyTheRegion) {
    // The fill is neither 0 nor part of the blob, so a byte written outside the region, or one
    // left uncleared inside it, shows up.
    std::vector<uint8_t> image(300000, 0xAA);
    const std::string marker(DOCUMENT_REGION_MARKER, documentRegionMarkerSize);
    // The marker stands at the end of the region, so the search has to count back from it to the
    // start. The offset expected is this start and not the marker's own place.
    const size_t regionAt = 50000;
    std::copy(
        marker.begin(), marker.end(),
        image.begin() + static_cast<ptrdiff_t>(regionAt + documentRegionSize - marker.size()));
    const RegionSearch found = findDocumentRegion(image);
    ASSERT_TRUE(found.offset.has_value()) << found.problem;
    EXPECT_EQ(*found.offset, regionAt);

    const std::vector<uint8_t> before = image;
    const std::vector<uint8_t> blob = buildBlob({"hello"});
    stampDocument(image, regionAt, blob);
    for (size_t i = 0; i < image.size(); ++i) {
        if (i < regionAt || i >= regionAt + documentRegionSize) {
            ASSERT_EQ(image[i], before[i]) << i;
        }
    }
    EXPECT_TRUE(
        std::equal(blob.begin(), blob.end(), image.begin() + static_cast<ptrdiff_t>(regionAt)));
    // The byte after the blob was 0xAA and must now be 0, so stamping clears beyond the blob and
    // does not merely copy it.
    EXPECT_EQ(image[regionAt + blob.size()], 0);
    EXPECT_EQ(findDocumentRegion(image).offset, regionAt);  // a stamped viewer is a base too
}

TEST(Docpack, AFileWithoutExactlyOneRegionIsNoViewer) {
    std::vector<uint8_t> image(300000, 0);
    EXPECT_EQ(findDocumentRegion(image).problem, "not a viewer: no document region");
    const std::string marker(DOCUMENT_REGION_MARKER, documentRegionMarkerSize);
    std::copy(marker.begin(), marker.end(), image.begin() + 250000);
    std::copy(marker.begin(), marker.end(), image.begin() + 260000);
    EXPECT_EQ(findDocumentRegion(image).problem,
              "not a viewer: more than one document region marker");
    // A marker only 10 bytes into the file has no room before it for a whole region, and counting
    // back from it would pass the file's start.
    std::vector<uint8_t> small(1000, 0);
    std::copy(marker.begin(), marker.end(), small.begin() + 10);
    EXPECT_FALSE(findDocumentRegion(small).offset.has_value());
}

// Typography that code page 437 lacks gets its obvious stand-in, counted; --strict refuses it.
TEST(Docpack, TypographyGetsItsStandIns) {
    struct Case {
        // Some literals are split because a hex escape takes in every hex digit that follows:
        // written together, \x90 and the letter b would be read as one number.
        std::string text;
        std::string line;
    };
    // clang-format off
    const Case cases[] = {
        {"a\xE2\x80\x90" "b \xE2\x80\x93 c \xE2\x80\x94 d \xE2\x88\x92" "e", "a-b - c - d -e"},
        {"\xE2\x80\x98it\xE2\x80\x99s\xE2\x80\x99 \xE2\x80\x9Cquoted\xE2\x80\x9D", "'it's' \"quoted\""},
        {"wait\xE2\x80\xA6", "wait..."},
        {"\xC2\xA9 2026 \xC2\xAE \xE2\x84\xA2 5\xE2\x82\xAC", "(c) 2026 (R) (TM) 5EUR"},
        {"no\xC2\xA0" "break soft\xC2\xAD" "hyphen", "no break softhyphen"},
        {"\xE2\x80\xA2 item", "\xF9 item"},
        {"a \xE2\x86\x92 b \xE2\x86\x90 c", "a -> b <- c"},
        {"caf\xC3\xA9 \xE2\x94\x80", "caf\x82 \xC4"},  // what the code page has stays itself
    };
    // clang-format on
    for (const Case& c : cases) {
        const ConvertedDocument document = convertText(c.text);
        EXPECT_EQ(document.problemCount, 0u) << c.text;
        EXPECT_EQ(document.lines, std::vector<std::string>{c.line}) << c.text;
        ConvertOptions strict;
        strict.strict = true;
        if (!document.replacements.empty()) {
            EXPECT_GT(convertText(c.text, strict).problemCount, 0u) << c.text;
        }
    }
    const ConvertedDocument counted =
        convertText("\xE2\x80\x94 one \xE2\x80\x94 two\n\xE2\x80\xA6 \xE2\x80\x94");
    // Entries stand in the order the characters were first met. The dash was met on both lines,
    // three times in all, and the ellipsis counts once although it becomes three dots.
    ASSERT_EQ(counted.replacements.size(), 2u);
    EXPECT_EQ(counted.replacements[0].ch, U'\u2014');
    EXPECT_EQ(counted.replacements[0].count, 3u);
    EXPECT_EQ(counted.replacements[1].by, "...");
    EXPECT_EQ(counted.replacements[1].count, 1u);
}

// What cannot be carried is told all at once, as a compiler does: each distinct problem once,
// where it was first met and how often, the first twenty, and how many more there are.
TEST(Docpack, EveryProblemIsToldInOneRun) {
    std::string text;
    for (int i = 0; i < 25; ++i) text += "line \x01\n";
    text += std::string(85, 'x') + "\n\xE2\x98\xBA\n" + std::string(81, 'y') + "\n";
    const ConvertedDocument document = convertText(text);
    EXPECT_EQ(document.problemCount, 3u);
    ASSERT_EQ(document.problems.size(), 3u);
    EXPECT_EQ(document.problems[0].line, 1);
    EXPECT_EQ(document.problems[0].col, 6);
    EXPECT_EQ(document.problems[0].count, 25u);
    EXPECT_EQ(document.problems[1].line, 26);
    EXPECT_EQ(document.problems[1].count, 2u);
    // The count is of lines, not characters: 85 x's are five too many and still add one.
    EXPECT_TRUE(document.problems[1].perLine);
    std::string distinct;
    // Thirty characters written twice make 60 on one line, short of 80, so no problem of length
    // joins the thirty. The last one kept is the twentieth character, at column 20.
    for (char32_t ch = 0x4E00; ch < 0x4E00 + 30; ++ch) appendUtf8(distinct, ch);
    const ConvertedDocument many = convertText(distinct + distinct + "\n");
    EXPECT_EQ(many.problemCount, 30u);
    ASSERT_EQ(many.problems.size(), problemsKept);
    EXPECT_EQ(many.problems[19].col, 20);
    EXPECT_EQ(many.problems[19].count, 2u);
    // Two different control bytes are two problems, though the rule they break is the same. The
    // literal is split so that the b is not read as part of the escape.
    EXPECT_EQ(convertText("a\x01"
                          "b\x02"
                          "c")
                  .problemCount,
              2u);
    const ConvertedDocument smile = convertText("\xE2\x98\xBA \xE2\x8C\x82");
    ASSERT_EQ(smile.problemCount, 2u);
    EXPECT_EQ(
        smile.problems[0].message,
        "character U+263A '\xE2\x98\xBA' is code page 437's picture of the control byte 0x01, "
        "and a viewer carries only printable bytes");
    EXPECT_EQ(smile.problems[1].col, 3);
    EXPECT_NE(smile.problems[1].message.find("control byte 0x7F"), std::string::npos);
}

// The names the export may write: a DOS file in the current folder, never a device or a path.
TEST(Docpack, AnExportNameIsAPlainDosFileName) {
    for (const char* good : {"ASCII.DOX", "A", "ASCII-12.DOX", "my_notes.txt", "ABCDEFGH.ABC"})
        EXPECT_TRUE(isExportName(good)) << good;
    for (const char* bad : {"", "ABCDEFGHI", "A.TEXT", "A.", ".A", "A.B.C", "../X", "A/B", "A\\B",
                            "C:X", "A B", "NUL", "con.txt", "Lpt1", "COM9.DOX", "COM0", "lpt0.txt"})
        EXPECT_FALSE(isExportName(bad)) << bad;
    for (const char* device :
         {"CON", "prn.dox", "Aux", "NUL.TXT", "COM0", "LPT0", "com9", "LPT1.X"})
        EXPECT_TRUE(namesDevice(device)) << device;
    for (const char* file : {"CONS", "COM", "COM10", "LPTX", "NULL", "ASCII.DOX", "ACON"})
        EXPECT_FALSE(namesDevice(file)) << file;
}

// A region whose entries run to its room's last bytes, held in exactly that room, so that a
// look past it is a read out of bounds (which the sanitizers' run tells): the largest
// pictures, a farewell, and the words in one entry that ends at wordsEnd; the rest is zeros.
std::vector<uint8_t> regionWithWordsEndingAt(size_t wordsEnd) {
    const std::vector<uint8_t> picture(largestPicture, 'a');
    std::vector<uint8_t> region =
        pictureRegionContent({picture, picture, "x", CodePage::cp437, false, {}});
    const size_t size = wordsEnd - region.size() - 3;
    std::vector<std::string> words(wordCount, "w");
    words.back() = std::string(size - 2 * (wordCount - 1) - 1, 'w');
    const std::vector<uint8_t> withWords =
        pictureRegionContent({picture, picture, "x", CodePage::cp437, false, words});
    region = withWords;
    region.resize(pictureRegionRoom, 0);
    return region;
}

// The region's last bytes: an entry's head or its bytes that would run past the room are
// damage, read no further than the room; an entry that ends on the room's last byte is whole.
TEST(Docpack, ThePictureRegionsEntriesEndWithinItsRoom) {
    const size_t room = pictureRegionRoom;
    struct Case {
        size_t wordsEnd;             // where the words entry ends
        std::vector<uint8_t> after;  // the bytes from there, to the room's end
        bool whole;
        const char* what;
    };
    const Case cases[] = {
        {room, {}, true, "the words end on the room's last byte"},
        {room - 1, {0}, true, "the list's end on the last byte"},
        {room - 1, {2}, false, "an entry's kind on the last byte, its size past the room"},
        {room - 2, {2, 0}, false, "an entry's kind and half its size"},
        {room - 3, {2, 0, 0}, true, "the export's encoding, of no bytes, on the last three"},
        {room - 3, {2, 1, 0}, false, "an entry of one byte that has none left"},
        {room - 5, {1, 2, 0, 0x52, 0x03}, true, "code page 850, to the last byte"},
        {room - 4, {1, 2, 0, 0x52}, false, "a code page cut short"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> region = regionWithWordsEndingAt(c.wordsEnd);
        std::copy(c.after.begin(), c.after.end(), region.begin() + static_cast<long>(c.wordsEnd));
        CarriedPictures carried;
        EXPECT_EQ(readPictureRegion(region.data(), carried), c.whole) << c.what;
    }
}

TEST(Docpack, ThePictureRegionHoldsItsThreeAndRefusesDamage) {
    const std::vector<uint8_t> menu = {1, 'a', 24, 0}, closing = {2, 'b', 0};
    const std::vector<uint8_t> content =
        pictureRegionContent({menu, closing, "|14bye", CodePage::cp437, false, {}});
    std::vector<uint8_t> region(pictureRegionSize, 0);
    std::copy(content.begin(), content.end(), region.begin());
    CarriedPictures carried;
    ASSERT_TRUE(readPictureRegion(region.data(), carried));
    // The menu's bytes include a 0, so they are compared by length and not as a string.
    EXPECT_EQ(std::vector<uint8_t>(carried.menu.bytes, carried.menu.bytes + carried.menu.length),
              menu);
    EXPECT_EQ(carried.closing.length, 3);
    EXPECT_STREQ(carried.farewell, "|14bye");
    // A length that runs past the region, or a farewell without its end.
    std::vector<uint8_t> damaged = region;
    // The region opens with the menu's length in two bytes, and 65,535 is more than the region can
    // hold.
    damaged[0] = damaged[1] = 0xFF;
    EXPECT_FALSE(readPictureRegion(damaged.data(), carried));
    damaged = region;
    // This overwrites the farewell's NUL. The region is zero from there on, so looking for the
    // next NUL would still find one; the reader must insist on the end being in its proper place.
    damaged[content.size() - 1] = 'x';
    EXPECT_FALSE(readPictureRegion(damaged.data(), carried));
    // What follows the farewell: the code page, the export's encoding and the words, each an
    // entry that must be whole, of a known kind and a known page.
    std::vector<std::string> words(wordCount, "w");
    // The words are stored one after another, each with its NUL. The first is "w", which takes two
    // bytes, so the second is found at words + 2 below.
    words[1] = "legend";
    const std::vector<uint8_t> extras =
        pictureRegionContent({menu, closing, "|14bye", CodePage::cp866, true, words});
    std::vector<uint8_t> carrying(pictureRegionSize, 0);
    std::copy(extras.begin(), extras.end(), carrying.begin());
    CarriedPictures all;
    ASSERT_TRUE(readPictureRegion(carrying.data(), all));
    EXPECT_EQ(all.codePage, CodePage::cp866);
    EXPECT_TRUE(all.exportsUtf8);
    ASSERT_NE(all.words, nullptr);
    EXPECT_STREQ(all.words + 2, "legend");
    // Both regions begin with the same pictures and farewell, so the length of the plain one is
    // where the first entry starts in the other. That entry is the code page: 866 is 0x0362, and a
    // low byte of 0x34 makes it 0x0334.
    const size_t entries = content.size();
    for (const auto& [at, value] : std::vector<std::pair<size_t, uint8_t>>{
             {entries, 9},            // no such kind
             {entries + 3, 0x34},     // page 0x0334: none
             {extras.size() - 2, 0},  // a word left empty
             {entries + 2, 0x7F}}) {  // an entry that runs past the region
        // Each round starts from a whole copy, so the refusal comes from the one changed byte.
        std::vector<uint8_t> broken = carrying;
        broken[at] = value;
        EXPECT_FALSE(readPictureRegion(broken.data(), all)) << at;
    }
    // The export's name, which a damaged or crafted viewer must not turn into a path.
    RegionContent named{menu, closing, "|14bye", CodePage::cp437, false, {}};
    named.exportName = "NOTES.TXT";
    std::vector<uint8_t> naming = pictureRegionContent(named);
    // Filled up with zeros to the full size, which the reader takes as the end of the entries.
    naming.resize(pictureRegionSize, 0);
    ASSERT_TRUE(readPictureRegion(naming.data(), all));
    EXPECT_STREQ(all.exportName, "NOTES.TXT");
    *std::search(naming.begin(), naming.end(), named.exportName.begin(), named.exportName.end()) =
        '/';
    // The first letter has become a slash, so the entry is still whole in length and is refused
    // for the name alone.
    EXPECT_FALSE(readPictureRegion(naming.data(), all));
    // The build's own region holds the project's pictures.
    ASSERT_TRUE(readPictureRegion(pictureRegion.data(), carried));
    EXPECT_STREQ(carried.exportName, "ASCII.DOX");
    EXPECT_EQ(std::string(carried.farewell),
              "|14Thanks for choosing |12Z|15O|09R|07/|11Morvenhal!");
}
