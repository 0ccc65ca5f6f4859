// The web page's pure parts: its codec (keys, pointer, pixels, print view) and docpack's
// reading and writing of a page's program.

#include <gtest/gtest.h>

#include <cstring>
#include <span>

#include <algorithm>
#include <string>
#include <vector>

#include "app/mainflow.h"
#include "platform/console.h"
#include "platform/pixels/font8x16.h"
#include "platform/pixels/pixels.h"
#include "platform/scripted/scripted.h"
#include "platform/web/pagecodec.h"
#include "tools/docpack/webpage.h"

namespace {

std::string ext(int scan) {
    return std::string(1, '\0') + static_cast<char>(scan);
}

BrowserKey key(std::string_view name, bool ctrl = false, bool alt = false, bool shift = false) {
    return {name, ctrl, alt, shift};
}

// The pixel's red, green and blue as 0xRRGGBB.
uint32_t pixelAt(const std::vector<uint8_t>& rgba, int x, int y) {
    const uint8_t* pixel = &rgba[4 * (y * screenWidth + x)];
    return static_cast<uint32_t>(pixel[0] << 16 | pixel[1] << 8 | pixel[2]);
}

}  // namespace

// KeyboardEvent.key as Chromium reports it.
TEST(WebPage, KeyboardEventsBecomePcKeyBytes) {
    struct Case {
        BrowserKey key;
        std::string bytes;
    };
    // clang-format off
    const Case cases[] = {
        {key("ArrowUp"), ext(72)},      {key("ArrowDown"), ext(80)},
        {key("PageUp"), ext(73)},       {key("PageDown"), ext(81)},
        {key("Home"), ext(71)},         {key("End"), ext(79)},
        {key("F1"), ext(59)},           {key("F2"), ext(60)},
        {key("F12"), ext(134)},         {key("Delete"), ext(83)},
        {key("Escape"), "\x1b"},        {key("Enter"), "\r"},
        {key("Backspace"), "\b"},       {key("Tab"), "\t"},
        {key("Tab", false, false, true), ext(15)},
        {key("x", true), "\x18"},       {key("X", true, false, true), "\x18"},  // Ctrl+X
        {key("a"), "a"},                {key("A", false, false, true), "A"},
        {key(" "), " "},                {key("\xC3\xA9"), "\x82"},              // é
        {key("o", false, true), ext(24)},                                       // Alt+O
        {key("Shift", false, false, true), ""},   {key("Control", true), ""},
        {key("Dead"), ""},              {key("\xE2\x98\x83"), ""},              // ☃
        {key("1", true), ""},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(keyBytes(c.key, CodePage::cp437), c.bytes) << c.key.key;
}

// The menu as the program draws it: a tap on the selected choice runs it, one on the other
// selects it; a tap anywhere else, or where the menu is not, is no key.
TEST(WebPage, ATapOnAMenuChoiceSelectsOrRunsIt) {
    EXPECT_EQ(tapKeys(PageMeaning{Scene::viewer}, 40, 17), " ");  // a page of the document
    EXPECT_EQ(tapKeys(PageMeaning{Scene::other}, 40, 17), " ");   // a picture: any key
    for (const int col : {27, 40, 54}) {
        EXPECT_EQ(tapKeys(PageMeaning{Scene::menu, 0}, col, 17), "\r") << col;
        EXPECT_EQ(tapKeys(PageMeaning{Scene::menu, 0}, col, 18), ext(80)) << col;  // Down
        EXPECT_EQ(tapKeys(PageMeaning{Scene::menu, 1}, col, 17), ext(72)) << col;  // Up
        EXPECT_EQ(tapKeys(PageMeaning{Scene::menu, 1}, col, 18), "\r") << col;
    }
    for (const auto& [col, row] :
         {std::pair{26, 17}, std::pair{55, 18}, std::pair{40, 16}, std::pair{40, 19}})
        EXPECT_EQ(tapKeys(PageMeaning{Scene::menu, 0}, col, row), " ") << col << "," << row;
}

// What the screen's text tells a screen reader of the menu and the hits: what the program says
// with its frames, not what its colours look like.
TEST(WebPage, TheMenusSelectionAndTheHitsAreWhatTheProgramSays) {
    EXPECT_EQ(selectedChoiceRow(PageMeaning{}), 0) << "not the menu";
    EXPECT_EQ(selectedChoiceRow(PageMeaning{Scene::viewer, 0}), 0) << "not the menu";
    EXPECT_EQ(selectedChoiceRow(PageMeaning{Scene::menu, 0}), 17);
    EXPECT_EQ(selectedChoiceRow(PageMeaning{Scene::menu, 1}), 18);
    // The hits as runs, at the row's ends too; a hit that runs past the row goes on below.
    PageMeaning page{Scene::searchPage};
    for (const int col : {0, 1, 2, 10, 11}) page.markHits(3 * 80 + col, 1);
    page.markHits(3 * 80 + 79, 2);
    EXPECT_EQ(hitRuns(page, 3), (std::vector<std::pair<int, int>>{{0, 2}, {10, 11}, {79, 79}}));
    EXPECT_EQ(hitRuns(page, 4), (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_TRUE(hitRuns(page, 5).empty());
}

TEST(WebPage, PointerWheelAndFingerBecomeVerticalMotion) {
    PointerTracker tracker;
    // The pointer's first report only says where it is.
    EXPECT_EQ(verticalMotion(tracker, {PointerKind::move, 10.5, 0}), 0);
    EXPECT_EQ(verticalMotion(tracker, {PointerKind::move, 12.2, 0}), 2);
    EXPECT_EQ(verticalMotion(tracker, {PointerKind::move, 12.9, 0}), 0);
    EXPECT_EQ(verticalMotion(tracker, {PointerKind::move, 9.0, 0}), -3);
    // A finger starts anywhere, and drags the text: up moves on.
    EXPECT_EQ(verticalMotion(tracker, {PointerKind::touchStart, 20.0, 0}), 0);
    EXPECT_EQ(verticalMotion(tracker, {PointerKind::touchMove, 17.0, 0}), 3);
    // A notch is 100 pixels or 3 lines; a touchpad's fractions add up.
    EXPECT_EQ(verticalMotion(tracker, {PointerKind::wheel, 100, 0}), 1);
    EXPECT_EQ(verticalMotion(tracker, {PointerKind::wheel, -300, 0}), -3);
    EXPECT_EQ(verticalMotion(tracker, {PointerKind::wheel, 6, 1}), 2);
    EXPECT_EQ(verticalMotion(tracker, {PointerKind::wheel, 40, 0}), 0);
    EXPECT_EQ(verticalMotion(tracker, {PointerKind::wheel, 70, 0}), 1);
}

TEST(WebPage, TheScreenIsDrawnInTheFontAndPaletteAndBlinks) {
    std::vector<uint8_t> page(4000, 0);
    page[0] = 'A', page[1] = 0x1E;   // yellow on blue
    page[2] = 0xDB, page[3] = 0x8C;  // █, blinking light red on black
    std::vector<uint8_t> shown(screenPixelBytes), hidden(screenPixelBytes);
    const FrameCursor noCursor{false, 1, 1};
    drawScreen(wholePage(page.data(), noCursor), true, shown.data());
    drawScreen(wholePage(page.data(), noCursor), false, hidden.data());
    for (int y = 0; y < cellHeight; ++y)
        for (int x = 0; x < cellWidth; ++x) {
            const bool lit = (font8x16[static_cast<uint8_t>('A')][y] & (0x80 >> x)) != 0;
            EXPECT_EQ(pixelAt(shown, x, y), lit ? 0xFFFF55u : 0x0000AAu) << x << "," << y;
            EXPECT_EQ(pixelAt(hidden, x, y), pixelAt(shown, x, y));
        }
    EXPECT_EQ(pixelAt(shown, 8 + 3, 7), 0xFF5555u);
    EXPECT_EQ(pixelAt(hidden, 8 + 3, 7), 0x000000u);
    EXPECT_EQ(shown[3], 0xFF);  // opaque
    EXPECT_TRUE(screenBlinks(page.data(), noCursor));
    page[3] = 0x0C;
    EXPECT_FALSE(screenBlinks(page.data(), noCursor));
    // The cursor is an underline in its cell's colour, in the shown phase only.
    const FrameCursor cursor{true, 80, 25};
    EXPECT_TRUE(screenBlinks(page.data(), cursor));
    const std::vector<uint8_t> before = page;
    page[3998] = ' ', page[3999] = 0x07;
    // Only what changed is drawn: the last cell, which the cursor enters too.
    std::fill(shown.begin(), shown.end(), 0x11);
    Frame frame{page.data(), {}, uint32_t{1} << 24, {}, cursor, noCursor, false};
    for (size_t row = 0; row < 25; ++row) frame.before[row] = before.data() + 160 * row;
    EXPECT_EQ(drawScreen(frame, true, shown.data()), uint32_t{1} << 24);
    drawScreen(wholePage(page.data(), cursor), false, hidden.data());
    EXPECT_EQ(pixelAt(shown, 639, 399 - 2), 0xAAAAAAu);
    EXPECT_EQ(pixelAt(shown, 639, 399), 0x000000u);
    EXPECT_EQ(pixelAt(shown, 0, 0), 0x111111u) << "a cell that did not change was drawn";
    EXPECT_EQ(pixelAt(hidden, 639, 399 - 2), 0x000000u);
    for (size_t row = 0; row < 25; ++row) frame.before[row] = page.data() + 160 * row;
    frame.cursorBefore = cursor;
    EXPECT_EQ(drawScreen(frame, true, shown.data()), 0u);
}

// A line scroll moves the pixels' rows and draws only the row it opened.
TEST(WebPage, AShiftMovesThePixelsAndDrawsOnlyTheOpenedRow) {
    std::vector<uint8_t> page(4000, 0);
    for (int row = 0; row < 25; ++row)
        page[static_cast<size_t>(160 * row)] = 'A' + row,
                                       page[static_cast<size_t>(160 * row + 1)] = 0x07;
    std::vector<uint8_t> shown(screenPixelBytes);
    drawScreen(wholePage(page.data(), {}), true, shown.data());
    const std::vector<uint8_t> before = page;
    std::memmove(&page[160], &page[320], 160 * 23);  // rows 3 to 25 up to row 2
    page[160 * 24] = 'z';
    const RowShift up{2, 25, -1};
    Frame frame{page.data(), {}, uint32_t{1} << 24, std::span(&up, 1), {}, {}, false};
    for (size_t row = 0; row < 24; ++row) frame.before[row] = page.data() + 160 * row;
    EXPECT_EQ(drawScreen(frame, true, shown.data()), uint32_t{1} << 24);
    std::vector<uint8_t> whole(screenPixelBytes);
    drawScreen(wholePage(page.data(), {}), true, whole.data());
    EXPECT_EQ(shown, whole);
}

TEST(WebPage, RowsAndPrintedBytesBecomeTheirGlyphs) {
    std::vector<uint8_t> page(4000, 0);
    page[160] = 0xC9, page[162] = 'H', page[164] = 0x01;
    const std::string row = rowText(page.data(), 1, CodePage::cp437);
    EXPECT_EQ(row, "\xE2\x95\x94H\xE2\x98\xBA" + std::string(77, ' '));  // ╔H☺, then blanks
    EXPECT_EQ(printViewText("\rfirst\n\r\xC4\xC4 box\n\r\f", CodePage::cp437),
              "first\n\xE2\x94\x80\xE2\x94\x80 box\n");
}

namespace {

void appendNumber(std::vector<uint8_t>& out, uint32_t value) {
    do {
        out.push_back(static_cast<uint8_t>((value & 0x7F) | (value > 0x7F ? 0x80 : 0)));
        value >>= 7;
    } while (value != 0);
}

std::vector<uint8_t> section(uint8_t id, const std::vector<uint8_t>& content) {
    std::vector<uint8_t> out{id};
    appendNumber(out, static_cast<uint32_t>(content.size()));
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// A module with a data count and two data segments, as the optimiser leaves them: the zeros
// between them left out.
std::string pageWithModule(const std::string& title) {
    std::vector<uint8_t> data{2};
    for (const auto& [address, text] : {std::pair<uint32_t, std::string>{1024, "HEAD"},
                                        std::pair<uint32_t, std::string>{1300, "MARK"}}) {
        data.insert(data.end(), {0, 0x41});
        appendNumber(data, address);  // small enough to read the same as a signed number
        data.push_back(0x0B);
        data.push_back(static_cast<uint8_t>(text.size()));
        data.insert(data.end(), text.begin(), text.end());
    }
    std::vector<uint8_t> module{0, 'a', 's', 'm', 1, 0, 0, 0};
    for (const auto& part :
         {section(1, {0}), section(12, {2}), section(10, {0}), section(11, data)})
        module.insert(module.end(), part.begin(), part.end());
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    for (size_t i = 0; i < module.size(); i += 3) {
        const size_t n = std::min<size_t>(3, module.size() - i);
        uint32_t bits = 0;
        for (size_t k = 0; k < 3; ++k) bits = bits << 8 | (k < n ? module[i + k] : 0);
        for (size_t k = 0; k < 4; ++k) base64 += k <= n ? digits[bits >> (18 - 6 * k) & 63] : '=';
    }
    return "<!doctype html><title>" + title + "</title><pre id=\"document\"></pre>" +
           "<script>var f=\"data:application/octet-stream;base64," + base64 +
           "\";</script></html>\n";
}

}  // namespace

TEST(WebPage, DocpackReadsAPagesMemoryWholeAndWritesItBack) {
    std::string problem;
    std::optional<WebViewer> viewer = readWebViewer(pageWithModule("docviewer"), problem);
    ASSERT_TRUE(viewer) << problem;
    EXPECT_EQ(viewer->memoryBase, 1024u);
    ASSERT_EQ(viewer->memory.size(), 65536u - 1024u);  // to the end of the page of memory
    EXPECT_EQ(std::string(viewer->memory.begin(), viewer->memory.begin() + 4), "HEAD");
    EXPECT_EQ(viewer->memory[4], 0);
    EXPECT_EQ(std::string(viewer->memory.begin() + 276, viewer->memory.begin() + 280), "MARK");
    // Stamped: the gap filled, a new run far on; written with a title and a text to escape (a
    // text is outside input: it must not end its element or start a script).
    for (size_t i = 4; i < 276; ++i) viewer->memory[i] = 'x';
    viewer->memory[40000] = 'Z';
    viewer->memory[50000] = 'Y';
    const std::string page =
        webViewerPage(*viewer, {"Tom & Jerry <2>", "a < b\n</pre><script>alert(1)</script>\n", ""});
    EXPECT_NE(page.find("<title>Tom &amp; Jerry &lt;2&gt;</title>"), std::string::npos);
    EXPECT_NE(page.find("<pre id=\"document\">a &lt; b\n&lt;/pre&gt;&lt;script&gt;alert(1)"
                        "&lt;/script&gt;\n</pre><script>"),
              std::string::npos)
        << page.substr(0, 200);
    const std::optional<WebViewer> again = readWebViewer(page, problem);
    ASSERT_TRUE(again) << problem;
    EXPECT_EQ(again->memoryBase, 1024u);
    EXPECT_EQ(again->memory, viewer->memory);
    EXPECT_EQ(again->sections.size(), viewer->sections.size());
    // Three segments now: the data count section says so.
    EXPECT_EQ(again->sections[1], (std::vector<uint8_t>{12, 1, 3}));
    // A viewer made of a viewer carries its own text, not the one before.
    const std::string restamped = webViewerPage(*again, {"t", "new\n", ""});
    EXPECT_NE(restamped.find("<pre id=\"document\">new\n</pre><script>"), std::string::npos);
    EXPECT_EQ(restamped.find("alert"), std::string::npos);
}

TEST(WebPage, DocpackRefusesPagesWithoutOneReadableProgram) {
    const std::string good = pageWithModule("t");
    const std::string cases[] = {
        "<!doctype html><title>t</title>",
        good + good,
        good.substr(0, good.size() - 48) + "\";</script></html>",  // its program cut short
        good.substr(0, good.size() - 5),                           // its page cut short
        // A data section that claims 2^27 segments in a few bytes.
        std::string("<!doctype html><script>var f=\"data:application/octet-stream;base64,") +
            "AGFzbQEAAAALBoCAgEAAAA==\";</script></html>",
    };
    for (const std::string& page : cases) {
        std::string problem;
        EXPECT_FALSE(readWebViewer(page, problem)) << page.substr(0, 60);
        EXPECT_FALSE(problem.empty());
    }
}

// The cursor moves without a trail: the cell it leaves is drawn again without it, though
// nothing on the page changed.
TEST(WebPage, TheCursorLeavesNoTrail) {
    std::vector<uint8_t> page(4000, 0);
    for (size_t cell = 0; cell < 2000; ++cell) page[2 * cell] = ' ', page[2 * cell + 1] = 0x1E;
    std::vector<uint8_t> shown(screenPixelBytes);
    const FrameCursor at10{true, 10, 5}, at11{true, 11, 5};
    drawScreen(wholePage(page.data(), at10), true, shown.data());
    const int x10 = 9 * cellWidth, x11 = 10 * cellWidth, underline = 4 * cellHeight + 13;
    EXPECT_EQ(pixelAt(shown, x10, underline), 0xFFFF55u);  // the cursor, in the text's colour
    Frame moved{page.data(), {}, 0, {}, at11, at10, false};
    EXPECT_EQ(drawScreen(moved, true, shown.data()), uint32_t{1} << 4);
    EXPECT_EQ(pixelAt(shown, x10, underline), 0x0000AAu) << "the old cursor stayed";
    EXPECT_EQ(pixelAt(shown, x11, underline), 0xFFFF55u);
}
