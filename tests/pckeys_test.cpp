// One PC keyboard for every back-end: the same key gives the same key bytes from the terminal's
// sequences, the Windows console's key records and the browser's key events.

#include "platform/pckeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "platform/terminal/inputdecoder.h"
#include "platform/web/pagecodec.h"
#include "platform/windows/consolecodec.h"

namespace {

// Decodes the whole sequence at time 0, then lets the clock reach 1000 ms, so whatever the decoder
// still holds back waiting for more bytes is settled before the keys are read.
std::string terminalBytes(const std::string& sequence) {
    InputDecoder decoder;
    DecodedInput out;
    decodeInput(decoder, sequence, 0, out);
    expireInput(decoder, 1000, out);
    return out.keys;
}

// Bits of the Windows console's control key state, which is how a key record says that Alt or Ctrl
// is held.
constexpr uint32_t leftAlt = 0x0002, leftCtrl = 0x0008;

// A key as each back-end receives it, and what the PC gives for it.
struct Key {
    // For the keys in the sequence table this must match a name in extendedKeys, because the
    // expected bytes are looked up by it. For letters and digits it only labels failures.
    std::string name;
    std::string terminal;     // the bytes a terminal sends
    ConsoleKey console;       // the record the Windows console delivers
    std::string browserName;  // KeyboardEvent.key
    // Only the browser's key takes these flags. The terminal's bytes and the console's record
    // carry the modifier themselves.
    bool ctrl, alt;
    // A plain character or control is one byte, an extended key a zero byte followed by its scan
    // code.
    std::string pc;
};

// Builds the list in two ways: keys that type nothing are joined by name from the tables below,
// while Ctrl and Alt with letters and digits are computed in loops.
std::vector<Key> everyKey() {
    // What terminals send for the keys that type nothing (xterm's forms).
    const std::pair<std::string_view, std::string> sequences[] = {
        {"F1", "\x1bOP"},
        {"F2", "\x1bOQ"},
        {"F3", "\x1bOR"},
        {"F4", "\x1bOS"},
        {"F5", "\x1b[15~"},
        {"F6", "\x1b[17~"},
        {"F7", "\x1b[18~"},
        {"F8", "\x1b[19~"},
        {"F9", "\x1b[20~"},
        {"F10", "\x1b[21~"},
        {"F11", "\x1b[23~"},
        {"F12", "\x1b[24~"},
        {"Home", "\x1b[H"},
        {"Up", "\x1b[A"},
        {"PgUp", "\x1b[5~"},
        {"Left", "\x1b[D"},
        {"Right", "\x1b[C"},
        {"End", "\x1b[F"},
        {"Down", "\x1b[B"},
        {"PgDn", "\x1b[6~"},
        {"Ins", "\x1b[2~"},
        {"Del", "\x1b[3~"},
        // Held with Ctrl, xterm's modifier parameter 5.
        {"Ctrl+F1", "\x1b[1;5P"},
        {"Ctrl+F10", "\x1b[21;5~"},
        {"Ctrl+F12", "\x1b[24;5~"},
        {"Ctrl+Home", "\x1b[1;5H"},
        {"Ctrl+Up", "\x1b[1;5A"},
        {"Ctrl+PgUp", "\x1b[5;5~"},
        {"Ctrl+Left", "\x1b[1;5D"},
        {"Ctrl+Right", "\x1b[1;5C"},
        {"Ctrl+End", "\x1b[1;5F"},
        {"Ctrl+Down", "\x1b[1;5B"},
        {"Ctrl+PgDn", "\x1b[6;5~"},
    };
    // Listed without Ctrl, since the held key changes the record's control state and not its
    // virtual key code.
    const std::pair<std::string_view, uint16_t> virtualKeys[] = {
        {"F1", 0x70},   {"F2", 0x71},    {"F3", 0x72},   {"F4", 0x73},   {"F5", 0x74},
        {"F6", 0x75},   {"F7", 0x76},    {"F8", 0x77},   {"F9", 0x78},   {"F10", 0x79},
        {"F11", 0x7A},  {"F12", 0x7B},   {"Home", 0x24}, {"Up", 0x26},   {"PgUp", 0x21},
        {"Left", 0x25}, {"Right", 0x27}, {"End", 0x23},  {"Down", 0x28}, {"PgDn", 0x22},
        {"Ins", 0x2D},  {"Del", 0x2E},
    };
    // Only names that differ from the browser's or need stating are here. F1 to F12 have no entry
    // and keep their plain name, which is also what a browser reports.
    const std::pair<std::string_view, std::string_view> browserNames[] = {
        {"Home", "Home"},        {"Up", "ArrowUp"}, {"PgUp", "PageUp"},    {"Left", "ArrowLeft"},
        {"Right", "ArrowRight"}, {"End", "End"},    {"Down", "ArrowDown"}, {"PgDn", "PageDown"},
        {"Ins", "Insert"},       {"Del", "Delete"},
    };
    std::vector<Key> keys;
    for (const auto& [name, sequence] : sequences) {
        // "Ctrl+Home" gives ctrl = true and plain = "Home": the five characters of the prefix are
        // cut off.
        const bool ctrl = name.rfind("Ctrl+", 0) == 0;
        const std::string_view plain = ctrl ? name.substr(5) : name;
        Key key{std::string(name),
                sequence,
                {true, 1, 0, 0, 0, ctrl ? leftCtrl : 0},
                std::string(plain),
                ctrl,
                false,
                ""};
        // Matched by the full name, as Ctrl+Home (119) and Home (71) have different scan codes,
        // whereas the two lookups after it use the plain one. A name not found leaves pc empty,
        // which the test refuses.
        for (const NamedScan& named : extendedKeys)
            if (named.name == name) key.pc = extendedKey(named.scan);
        for (const auto& [vkName, vk] : virtualKeys)
            if (vkName == plain) key.console.virtualKey = vk;
        for (const auto& [pcName, browser] : browserNames)
            if (pcName == plain) key.browserName = browser;
        keys.push_back(key);
    }
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        // The virtual key code of a letter is its capital's ASCII code, whether or not Shift is
        // held: 'c' gives 0x43.
        const auto upper = static_cast<uint16_t>(letter - 'a' + 'A');
        const auto control = static_cast<char>(controlByte(letter));
        keys.push_back({std::string("Ctrl+") + letter,
                        std::string(1, control),
                        {true, 1, upper, 0, static_cast<char16_t>(control), leftCtrl},
                        std::string(1, letter),
                        true,
                        false,
                        std::string(1, control)});
        // A terminal sends Alt as an ESC before the character. The letters stay lower case because
        // ESC O and ESC P begin longer sequences and would not read as Alt+O and Alt+P.
        keys.push_back({std::string("Alt+") + letter,
                        std::string("\x1b") + letter,
                        {true, 1, upper, 0, static_cast<char16_t>(letter), leftAlt},
                        std::string(1, letter),
                        false,
                        true,
                        extendedKey(static_cast<Scan>(altScanCode(letter)))});
    }
    // A digit's virtual key code is its own ASCII code, so the same value serves as key and as
    // character.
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
        // Without this, a key with no expected bytes would pass on any back-end that gives nothing
        // for it.
        ASSERT_FALSE(key.pc.empty()) << key.name;
        EXPECT_EQ(terminalBytes(key.terminal), key.pc) << key.name << " from a terminal";
        EXPECT_EQ(keyBytes(key.console, CodePage::cp437), key.pc)
            << key.name << " from the Windows console";
        EXPECT_EQ(keyBytes(BrowserKey{key.browserName, key.ctrl, key.alt, false}, CodePage::cp437),
                  key.pc)
            << key.name << " from a browser";
    }
    EXPECT_EQ(altScanCode('1'), 120);
    EXPECT_EQ(altScanCode('0'), 129);
    // Capitals are accepted like small letters, here and in controlByte.
    EXPECT_EQ(altScanCode('Q'), 16);
    EXPECT_EQ(controlByte('X'), 24);
}

// The PC's own numbers, written out: a table computed with the functions it checks would pass
// a keyboard shifted by one.
TEST(PcKeys, TheScanCodesAreThePcs) {
    const std::pair<std::string_view, int> extended[] = {
        {"F1", 59},         {"F2", 60},         {"F3", 61},          {"F4", 62},
        {"F5", 63},         {"F6", 64},         {"F7", 65},          {"F8", 66},
        {"F9", 67},         {"F10", 68},        {"F11", 133},        {"F12", 134},
        {"Home", 71},       {"Up", 72},         {"PgUp", 73},        {"Left", 75},
        {"Right", 77},      {"End", 79},        {"Down", 80},        {"PgDn", 81},
        {"Ins", 82},        {"Del", 83},        {"Shift+Tab", 15},   {"Ctrl+F1", 94},
        {"Ctrl+F10", 103},  {"Ctrl+F12", 138},  {"Ctrl+Home", 119},  {"Ctrl+Up", 141},
        {"Ctrl+PgUp", 132}, {"Ctrl+Left", 115}, {"Ctrl+Right", 116}, {"Ctrl+End", 117},
        {"Ctrl+Down", 145}, {"Ctrl+PgDn", 118},
    };
    for (const auto& [keyName, scan] : extended) {
        // A plain copy, because C++17 does not let a lambda capture a structured binding.
        const std::string_view name = keyName;
        const auto named = std::find_if(std::begin(extendedKeys), std::end(extendedKeys),
                                        [&](const NamedScan& key) { return key.name == name; });
        // Must stop the test here, as the next line dereferences the iterator.
        ASSERT_NE(named, std::end(extendedKeys)) << name;
        // Codes above 127 are compared as raw bytes: Ctrl+Up's 141 is the byte 0x8D, even where
        // char is signed.
        EXPECT_EQ(extendedKey(named->scan), std::string(1, '\0') + static_cast<char>(scan)) << name;
    }
    const std::string_view alt = "qwertyuiopasdfghjklzxcvbnm1234567890";
    // In step with the characters of alt, one code for each: the letter rows run 16 to 25, 30 to
    // 38 and 44 to 50, and the digits 120 to 129, with 0 after 9. A character added to one needs
    // its code in the other.
    const int altScans[] = {16, 17, 18,  19,  20,  21,  22,  23,  24,  25,  30,  31,
                            32, 33, 34,  35,  36,  37,  38,  44,  45,  46,  47,  48,
                            49, 50, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129};
    for (size_t i = 0; i < alt.size(); ++i) {
        EXPECT_EQ(altScanCode(alt[i]), altScans[i]) << "Alt+" << alt[i];
        EXPECT_EQ(terminalBytes(std::string("\x1b") + alt[i]),
                  std::string(1, '\0') + static_cast<char>(altScans[i]))
            << "Alt+" << alt[i] << " from a terminal";
    }
    EXPECT_EQ(altScanCode('-'), 130);
    EXPECT_EQ(altScanCode('='), 131);
    const std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
    // Each is the letter's place in the alphabet except j, the tenth, which gives 13 and not 10: a
    // line feed counts as Enter, so Ctrl+J and Ctrl+M are the same key.
    const int controls[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  13, 11, 12, 13,
                            14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
    for (size_t i = 0; i < letters.size(); ++i)
        EXPECT_EQ(controlByte(letters[i]), controls[i]) << "Ctrl+" << letters[i];
}
