/*
 * Loads small documents, sound and damaged, and checks what the reader then reports: the line
 * count, the last line's index, the lines on a page and the text of single lines. These results
 * are globals, so a test must load its own document before it reads them. Two tests write header
 * and table bytes by hand to pin down the layout. The last one points the global document at a
 * local buffer and puts the old pointer back at the end.
 */
#include "app/document.h"

#include <gtest/gtest.h>

#include "platform/scripted/scripted.h"
#include "tests/support/fixtures.h"
#include "tools/docpack/textconverter.h"

TEST(Document, CountsFollowTheLineCount) {
    struct Case {
        int lines;
        int16_t wantLast, wantPage;
    };
    // lastLine is the count less one, so an empty document gives -1; pageLines is the count capped
    // at 22, so 21 lines give 21 and 307 give 22.
    for (const Case& c :
         {Case{0, -1, 0}, Case{1, 0, 1}, Case{21, 20, 21}, Case{22, 21, 22}, Case{307, 306, 22}}) {
        useLines(numberedLines(c.lines));
        EXPECT_EQ(lineCount, c.lines);
        EXPECT_EQ(lastLine, c.wantLast) << c.lines;
        EXPECT_EQ(pageLines, c.wantPage) << c.lines;
        if (c.lines > 0) {
            EXPECT_STREQ(lineText(lastLine), ("line " + std::to_string(c.lines - 1)).c_str());
        }
    }
}

TEST(Document, EmptyLinesAndAnOddTableOffset) {
    const std::vector<std::string> lines = {"ab", "", "\xC4\xB3 box", "xyz"};
    // Six header bytes, then the texts with their closing zeros: 3 + 1 + 7 + 4 = 15, which puts
    // the table at 21, an odd address for its four-byte entries.
    ASSERT_EQ(buildBlob(lines)[0], 21);
    useLines(lines);
    EXPECT_STREQ(lineText(0), "ab");
    EXPECT_STREQ(lineText(1), "");
    EXPECT_STREQ(lineText(2), "\xC4\xB3 box");
    EXPECT_STREQ(lineText(3), "xyz");
}

TEST(Document, UpperHalvesOfOffsetsAreIgnored) {
    std::vector<uint8_t> blob = buildBlob({"first", "second"});
    const size_t table = blob[0] | blob[1] << 8;
    blob[2] = 0xCD, blob[3] = 0xAB;  // tableOffset's upper half
    blob[table + 4 + 2] = 0x01;      // line 1's upper half
    // Line 0 points at line 1's text: two entries may share an offset.
    blob[table] = blob[table + 4];
    useDocument(blob.data());
    EXPECT_EQ(lineCount, 2);
    EXPECT_STREQ(lineText(1), "second");
    EXPECT_STREQ(lineText(0), "second");
}

// The viewer's own region is checked once at start-up: a damaged one ends the program before
// any line is read, and a sound one is read as before.
TEST(Document, ADamagedRegionEndsTheProgramAtStartUp) {
    const uint8_t* own = documentBlob;
    std::vector<uint8_t> region(200000, 0);
    // The first header claims 0x8000 lines, one more than a signed 16-bit number holds. The second
    // puts a table of two lines at 0xFFFC, so its second entry would start at 0x10000, beyond 16
    // bits.
    for (const std::vector<uint8_t>& header : {std::vector<uint8_t>{6, 0, 0, 0, 0x00, 0x80},
                                               std::vector<uint8_t>{0xFC, 0xFF, 0, 0, 2, 0}}) {
        startWithDocument({});
        std::copy(header.begin(), header.end(), region.begin());
        documentBlob = region.data();
        try {
            setupDocument();
            ADD_FAILURE() << "a damaged document was taken";
        } catch (const ProgramEnded& ended) {
            EXPECT_EQ(ended.status, 255);
        }
        EXPECT_EQ(machine.standardOutput, "ERROR: Damaged document!");
    }
    const std::vector<uint8_t> sound = buildBlob({"first", "second"});
    std::copy(sound.begin(), sound.end(), region.begin());
    setupDocument();
    EXPECT_EQ(lineCount, 2);
    EXPECT_STREQ(lineText(1), "second");
    // The region dies with this test, so the global must not go on pointing into it.
    documentBlob = own;
}
