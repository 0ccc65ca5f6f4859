#include "platform/windows/consolecodec.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::string ext(int scan) {
    return std::string(1, '\0') + static_cast<char>(scan);
}

ConsoleKey key(uint16_t virtualKey, uint16_t scanCode, char16_t character, uint32_t state = 0) {
    return {true, 1, virtualKey, scanCode, character, state};
}

}  // namespace

// The records as wine delivers them to ReadConsoleInputW.
TEST(WindowsConsole, KeyRecordsBecomePcKeyBytes) {
    struct Case {
        ConsoleKey key;
        std::string bytes;
    };
    // clang-format off
    const Case cases[] = {
        {key(0x26, 72, 0), ext(72)},            {key(0x28, 80, 0), ext(80)},
        {key(0x21, 73, 0), ext(73)},            {key(0x22, 81, 0), ext(81)},
        {key(0x24, 71, 0), ext(71)},            {key(0x23, 79, 0), ext(79)},
        {key(0x70, 59, 0), ext(59)},            {key(0x71, 60, 0), ext(60)},
        {key(0x7B, 88, 0), ext(134)},           {key(0x2E, 83, 0), ext(83)},
        {key(0x1B, 1, 0), "\x1b"},              // ESC comes with no character
        {key(0x0D, 28, '\r'), "\r"},            {key(0x08, 14, '\b'), "\b"},
        {key(0x09, 15, '\t'), "\t"},            {key(0x09, 15, '\t', 0x10), ext(15)},
        {key(0x58, 45, 0x18, 0x08), "\x18"},    // Ctrl+X
        {key(0x41, 30, 'a'), "a"},              {key(0x41, 30, 'A', 0x10), "A"},
        {key(0xDE, 40, u'\u00E9'), "\x82"},     // é
        {key(0x4F, 24, 'o', 0x02), ext(24)},    // Alt+O
        {key(0x10, 42, 0, 0x10), ""},           // Shift alone
        {key(0, 0, u'\u2603'), ""},             // nothing in code page 437
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(keyBytes(c.key, CodePage::cp437), c.bytes)
            << c.key.virtualKey << " " << int(c.key.character);
    ConsoleKey released = key(0x26, 72, 0);
    released.down = false;
    EXPECT_EQ(keyBytes(released, CodePage::cp437), "");
    ConsoleKey held = key(0x28, 80, 0);
    held.repeat = 3;
    EXPECT_EQ(keyBytes(held, CodePage::cp437), ext(80) + ext(80) + ext(80));
}

TEST(WindowsConsole, ThePageBecomesConsoleCells) {
    std::vector<uint8_t> page(4000, 0);
    page[0] = 'A', page[1] = 0x1E;
    page[2] = 0x18, page[3] = 0x07;  // ↑
    page[4] = 0xB0, page[5] = 0x9C;  // ░, blinking light red on blue
    std::vector<ConsoleCell> cells(2000);
    pageToConsoleCells(page.data(), 2000, cells.data(), CodePage::cp437);
    EXPECT_EQ(cells[0].glyph, u'A');
    EXPECT_EQ(cells[0].attributes, 0x1E);  // the same bits: yellow on blue
    EXPECT_EQ(cells[1].glyph, 0x2191);
    EXPECT_EQ(cells[2].glyph, 0x2591);
    EXPECT_EQ(cells[2].attributes, 0x1C);  // steady, not on a bright background
    EXPECT_EQ(cells[3].glyph, u' ');       // byte 0 shows as a blank
}

TEST(WindowsConsole, MouseRecordsBecomeVerticalMotion) {
    MouseTracker tracker;
    EXPECT_EQ(verticalMotion(tracker, {10, 0, 0x1}), 0);  // the first report only places it
    EXPECT_EQ(verticalMotion(tracker, {13, 0, 0x1}), 3);
    EXPECT_EQ(verticalMotion(tracker, {12, 0, 0x1}), -1);
    EXPECT_EQ(verticalMotion(tracker, {5, 0x1u, 0x0}), -7);        // a click also says where it is
    EXPECT_EQ(verticalMotion(tracker, {5, 120u << 16, 0x4}), -1);  // wheel away: back a line
    EXPECT_EQ(verticalMotion(tracker, {5, static_cast<uint32_t>(-240) << 16, 0x4}), 2);
    EXPECT_EQ(verticalMotion(tracker, {5, 0, 0x8}), 0);  // the sideways wheel
}
