// One PC keyboard for every back-end: the same key gives the same key bytes from the terminal's
// sequences, the Windows console's key records and the browser's key events.

#include "platform/pckeys.h"

#include <gtest/gtest.h>

#include "platform/terminal/inputdecoder.h"
#include "platform/web/pagecodec.h"
#include "platform/windows/consolecodec.h"

namespace {

std::string terminalBytes(const std::string& sequence) {
    InputDecoder decoder;
    DecodedInput out;
    decodeInput(decoder, sequence, 0, out);
    expireInput(decoder, 1000, out);
    return out.keys;
}

constexpr uint32_t leftAlt = 0x0002, leftCtrl = 0x0008;

// A key as each back-end receives it, and what the PC gives for it.
struct Key {
    std::string name;
    std::string terminal;     // the bytes a terminal sends
    ConsoleKey console;       // the record the Windows console delivers
    std::string browserName;  // KeyboardEvent.key
    bool ctrl, alt;
    std::string pc;
};

std::vector<Key> everyKey() {
    // What terminals send for the keys that type nothing (xterm's forms).
    const std::pair<std::string_view, std::string> sequences[] = {
        {"F1", "\x1bOP"},    {"F2", "\x1bOQ"},    {"F3", "\x1bOR"},    {"F4", "\x1bOS"},
        {"F5", "\x1b[15~"},  {"F6", "\x1b[17~"},  {"F7", "\x1b[18~"},  {"F8", "\x1b[19~"},
        {"F9", "\x1b[20~"},  {"F10", "\x1b[21~"}, {"F11", "\x1b[23~"}, {"F12", "\x1b[24~"},
        {"Home", "\x1b[H"},  {"Up", "\x1b[A"},    {"PgUp", "\x1b[5~"}, {"Left", "\x1b[D"},
        {"Right", "\x1b[C"}, {"End", "\x1b[F"},   {"Down", "\x1b[B"},  {"PgDn", "\x1b[6~"},
        {"Ins", "\x1b[2~"},  {"Del", "\x1b[3~"},
    };
    const std::pair<std::string_view, uint16_t> virtualKeys[] = {
        {"F1", 0x70},   {"F2", 0x71},    {"F3", 0x72},   {"F4", 0x73},   {"F5", 0x74},
        {"F6", 0x75},   {"F7", 0x76},    {"F8", 0x77},   {"F9", 0x78},   {"F10", 0x79},
        {"F11", 0x7A},  {"F12", 0x7B},   {"Home", 0x24}, {"Up", 0x26},   {"PgUp", 0x21},
        {"Left", 0x25}, {"Right", 0x27}, {"End", 0x23},  {"Down", 0x28}, {"PgDn", 0x22},
        {"Ins", 0x2D},  {"Del", 0x2E},
    };
    const std::pair<std::string_view, std::string_view> browserNames[] = {
        {"Home", "Home"},        {"Up", "ArrowUp"}, {"PgUp", "PageUp"},    {"Left", "ArrowLeft"},
        {"Right", "ArrowRight"}, {"End", "End"},    {"Down", "ArrowDown"}, {"PgDn", "PageDown"},
        {"Ins", "Insert"},       {"Del", "Delete"},
    };
    std::vector<Key> keys;
    for (const auto& [name, sequence] : sequences) {
        Key key{std::string(name),
                sequence,
                {true, 1, 0, 0, 0, 0},
                std::string(name),
                false,
                false,
                ""};
        for (const NamedScan& named : extendedKeys)
            if (named.name == name) key.pc = extendedKey(named.scan);
        for (const auto& [vkName, vk] : virtualKeys)
            if (vkName == name) key.console.virtualKey = vk;
        for (const auto& [pcName, browser] : browserNames)
            if (pcName == name) key.browserName = browser;
        keys.push_back(key);
    }
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const auto upper = static_cast<uint16_t>(letter - 'a' + 'A');
        const auto control = static_cast<char>(controlByte(letter));
        keys.push_back({std::string("Ctrl+") + letter,
                        std::string(1, control),
                        {true, 1, upper, 0, static_cast<char16_t>(control), leftCtrl},
                        std::string(1, letter),
                        true,
                        false,
                        std::string(1, control)});
        keys.push_back({std::string("Alt+") + letter,
                        std::string("\x1b") + letter,
                        {true, 1, upper, 0, static_cast<char16_t>(letter), leftAlt},
                        std::string(1, letter),
                        false,
                        true,
                        extendedKey(static_cast<Scan>(altScanCode(letter)))});
    }
    for (char digit = '0'; digit <= '9'; ++digit)
        keys.push_back(
            {std::string("Alt+") + digit,
             std::string("\x1b") + digit,
             {true, 1, static_cast<uint16_t>(digit), 0, static_cast<char16_t>(digit), leftAlt},
             std::string(1, digit),
             false,
             true,
             extendedKey(static_cast<Scan>(altScanCode(digit)))});
    return keys;
}

}  // namespace

TEST(PcKeys, EveryBackEndGivesTheSameBytesForTheSameKey) {
    for (const Key& key : everyKey()) {
        ASSERT_FALSE(key.pc.empty()) << key.name;
        EXPECT_EQ(terminalBytes(key.terminal), key.pc) << key.name << " from a terminal";
        EXPECT_EQ(keyBytes(key.console), key.pc) << key.name << " from the Windows console";
        EXPECT_EQ(keyBytes(BrowserKey{key.browserName, key.ctrl, key.alt, false}), key.pc)
            << key.name << " from a browser";
    }
    EXPECT_EQ(altScanCode('1'), 120);
    EXPECT_EQ(altScanCode('0'), 129);
    EXPECT_EQ(altScanCode('Q'), 16);
    EXPECT_EQ(controlByte('X'), 24);
}
