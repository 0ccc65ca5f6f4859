#include "tools/docpack/documentblob.h"

#include <gtest/gtest.h>

#include "data/documentregion.h"

using namespace std::string_literals;

TEST(Docpack, TextBecomesCodePage437Lines) {
    struct Case {
        std::string text;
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
        const ConvertedDocument document = convertText(c.text);
        EXPECT_FALSE(document.problem.has_value()) << testing::PrintToString(c.text);
        EXPECT_EQ(document.lines, c.lines) << testing::PrintToString(c.text);
    }
}

TEST(Docpack, WhatAViewerCannotCarryIsRefusedWithItsPlace) {
    struct Case {
        std::string text;
        int line, col;
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {"ok\n" + std::string(81, 'x') + "\n", 2, 81, "line is longer than 80 characters (--wrap folds long lines)"},
        {"ok\n\t\t\t\t\t\t\t\t\t\t\t\n", 2, 11, "line is longer than 80 characters (--wrap folds long lines)"},
        {"price: 5\xE2\x82\xAC\n", 1, 9, "character U+20AC '\xE2\x82\xAC' has no code page 437 form"},
        {"a\nb\xFF\n", 2, 2, "invalid UTF-8 (byte 0xFF)"},
        {"a\xE2\x94", 1, 2, "invalid UTF-8 (byte 0xE2)"},
        {"page\fbreak\n", 1, 5, "control character U+000C cannot be shown; only tab is allowed"},
        {"nul\0here"s, 1, 4, "control character U+0000 cannot be shown; only tab is allowed"},
        {"\x1b[31mred\n", 1, 1, "control character U+001B cannot be shown; only tab is allowed"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const ConvertedDocument document = convertText(c.text);
        ASSERT_TRUE(document.problem.has_value()) << testing::PrintToString(c.text);
        EXPECT_EQ(document.problem->line, c.line) << testing::PrintToString(c.text);
        EXPECT_EQ(document.problem->col, c.col) << testing::PrintToString(c.text);
        EXPECT_EQ(document.problem->message, c.message);
    }
}

TEST(Docpack, BlobLayoutPutsTheTableAfterTheTexts) {
    const std::vector<uint8_t> blob = buildBlob({"abc", ""});
    const std::vector<uint8_t> want = {11, 0, 0, 0, 2, 0,  'a', 'b', 'c', 0,
                                       0,  6, 0, 0, 0, 10, 0,   0,   0};
    EXPECT_EQ(blob, want);
}

TEST(Docpack, ABlobOfExactly64KiBFitsAndOneByteMoreDoesNot) {
    // Each empty line takes its NUL and its table entry: 6 + 13,106 * 5 = 65,536.
    std::vector<std::string> lines(13106);
    ASSERT_EQ(blobSize(lines), 65536u);
    EXPECT_FALSE(blobProblem(lines).has_value());
    lines.back() += "x";
    const auto problem = blobProblem(lines);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->line, 13106);
    EXPECT_EQ(problem->message,
              "document needs 65,537 bytes, 1 more than the 65,536 a viewer can carry; it stops "
              "fitting at this line");
}

TEST(Docpack, StampingChangesOnlyTheRegion) {
    std::vector<uint8_t> image(300000, 0xAA);
    const std::string marker(DOCUMENT_REGION_MARKER, documentRegionMarkerSize);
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
    std::vector<uint8_t> small(1000, 0);
    std::copy(marker.begin(), marker.end(), small.begin() + 10);
    EXPECT_FALSE(findDocumentRegion(small).offset.has_value());
}
