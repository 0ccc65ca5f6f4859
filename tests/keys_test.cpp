/*
 * Checks how typed keys are matched against sets, read with the unwanted ones dropped, and how
 * texts are tested and padded. The reading test puts bytes into the scripted machine and takes
 * them out again through readKey. That machine is shared state, so it is reset before each case.
 */
#include "input/keys.h"

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/scripted/scripted.h"

TEST(Keys, KeySetMembership) {
    struct Case {
        uint8_t key;
        const char* set;
        // The position in the set, counted from 1, or 0 for no match. A key strictly inside a
        // range gives the position of the range's first dot: in "a..f..k", 'c' gives 2, 'h' gives
        // 5 and 'k' itself 7.
        int16_t want;
    };
    // clang-format off
    const Case cases[] = {
        {'!', "!..~", 1},   {'.', "!..~", 2},     {'~', "!..~", 4},     {' ', "!..~", 0},
        {'S', "\r\b\033S ..~", 4}, {'q', "\r\b\033S ..~", 6}, {'\b', "\r\b\033S ..~", 2},
        {0xB0, " ..~", 0},  {0xB0, "\r\033", 0},  {'x', "", 0},         {'.', "a..", 2},
        {'b', "a..", 0},    {'h', "a..f..k", 5},  {'c', "a..f..k", 2},  {'k', "a..f..k", 7},
        {'H', "HP", 1},     {'P', "HP", 2},       {'I', ";..@HIPQ", 6}, {'=', ";..@HIPQ", 2},
        {0x90, "\x80..\xA0", 2},  // bytes above 127 are ranges among themselves
        {'a', "\x80..\xA0", 0},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(keyInSet(c.key, c.set), c.want)
            << "key " << int(c.key) << " in \"" << c.set << "\"";
}

TEST(Keys, ReadKeyDropsWhatTheSetsDoNotAdmit) {
    struct Case {
        std::string typed;
        const char* ordinary;
        const char* extended;
        int16_t upperCase;
        // An extended key is returned as its scan code plus 100: Up, scan code 72, comes back as
        // 172.
        std::vector<KeyCode> want;
    };
    // The lengths are given because the leading zero byte would otherwise end the string at once.
    const std::string up("\0H", 2), f1("\0;", 2);
    // clang-format off
    const Case cases[] = {
        {"h" + up + "\r", "\r\033", "HP", 0, {172, 13}},
        {"a", "A", "", 1, {65}},
        {std::string("\0\x1e", 2), "A", "\x1e", 1, {130}},  // the flag leaves extended keys
        {up + "H", "H", "", 0, {72}},  // Up is not 'H': extended keys meet only their own set
        {f1 + "\x82x", "\r\033 ..~", "", 0, {'x'}},
    };
    // clang-format on
    for (const Case& c : cases) {
        resetMachine();
        scriptKeys(c.typed);
        std::vector<KeyCode> got;
        // One read for each key wanted; dropped keys are passed over within a read, so the last
        // case needs a single call to get past F1 and 0x82 to 'x'.
        for (size_t i = 0; i < c.want.size(); ++i)
            got.push_back(readKey(c.ordinary, c.extended, c.upperCase));
        EXPECT_EQ(got, c.want) << testing::PrintToString(c.typed);
        EXPECT_FALSE(keyWaiting());
    }
}

// DEL and letters above 127 count as control characters too. Padding only ever lengthens: a width
// below the text's length leaves it whole.
TEST(Keys, ControlCharactersAndPadding) {
    EXPECT_EQ(hasControlChars(""), 0);
    EXPECT_EQ(hasControlChars("letters and spaces"), 0);
    EXPECT_EQ(hasControlChars("tab\there"), 1);
    EXPECT_EQ(hasControlChars("del\x7f"), 1);
    EXPECT_EQ(hasControlChars("caf\x82"), 1);
    char buffer[16] = "ab";
    EXPECT_STREQ(padRight(buffer, 5), "ab   ");
    char longer[16] = "abcdef";
    EXPECT_STREQ(padRight(longer, 3), "abcdef");
    EXPECT_STREQ(padRight(longer, 0), "abcdef");
}
