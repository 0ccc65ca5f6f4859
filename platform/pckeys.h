#pragma once
// The PC keyboard as the program reads it, in one vocabulary for every back-end: the scan
// codes of the keys that type nothing, the Alt scan codes of the letters and digits, Ctrl
// with a letter as its control byte. A back-end maps its own key events (terminal sequences,
// console records, browser events) onto these and nothing else, so that the same key gives
// the same bytes everywhere.

#include <cstdint>
#include <string>
#include <string_view>

// An extended key reads as 0 and then its scan code.
enum class Scan : uint8_t {
    shiftTab = 15,
    f1 = 59,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    home = 71,
    up,
    pageUp,
    left = 75,
    right = 77,
    end = 79,
    down,
    pageDown,
    insert,
    del,
    f11 = 133,
    f12,
    // Held with Ctrl, keys of their own: the program acts on none of them.
    ctrlF1 = 94,
    ctrlF10 = 103,
    ctrlLeft = 115,
    ctrlRight,
    ctrlEnd,
    ctrlPageDown,
    ctrlHome,
    ctrlPageUp = 132,
    ctrlF11 = 137,
    ctrlF12,
    ctrlUp = 141,
    ctrlDown = 145,
};

// The keys that type nothing, by the names the tests and the back-ends' tables use.
struct NamedScan {
    std::string_view name;
    Scan scan;
};
inline constexpr NamedScan extendedKeys[] = {
    {"F1", Scan::f1},
    {"F2", Scan::f2},
    {"F3", Scan::f3},
    {"F4", Scan::f4},
    {"F5", Scan::f5},
    {"F6", Scan::f6},
    {"F7", Scan::f7},
    {"F8", Scan::f8},
    {"F9", Scan::f9},
    {"F10", Scan::f10},
    {"F11", Scan::f11},
    {"F12", Scan::f12},
    {"Home", Scan::home},
    {"Up", Scan::up},
    {"PgUp", Scan::pageUp},
    {"Left", Scan::left},
    {"Right", Scan::right},
    {"End", Scan::end},
    {"Down", Scan::down},
    {"PgDn", Scan::pageDown},
    {"Ins", Scan::insert},
    {"Del", Scan::del},
    {"Shift+Tab", Scan::shiftTab},
    {"Ctrl+F1", Scan::ctrlF1},
    {"Ctrl+F10", Scan::ctrlF10},
    {"Ctrl+F12", Scan::ctrlF12},
    {"Ctrl+Home", Scan::ctrlHome},
    {"Ctrl+Up", Scan::ctrlUp},
    {"Ctrl+PgUp", Scan::ctrlPageUp},
    {"Ctrl+Left", Scan::ctrlLeft},
    {"Ctrl+Right", Scan::ctrlRight},
    {"Ctrl+End", Scan::ctrlEnd},
    {"Ctrl+Down", Scan::ctrlDown},
    {"Ctrl+PgDn", Scan::ctrlPageDown},
};

// The two bytes of an extended key.
inline std::string extendedKey(Scan scan) {
    return std::string{'\0', static_cast<char>(scan)};
}

// The key held with Ctrl, as the PC's keyboard gives it: Ctrl+Home is not Home. A key the PC
// gives no Ctrl form of stays itself.
inline Scan withCtrl(Scan scan) {
    if (scan >= Scan::f1 && scan <= Scan::f10)
        return static_cast<Scan>(static_cast<int>(Scan::ctrlF1) + static_cast<int>(scan) -
                                 static_cast<int>(Scan::f1));
    switch (scan) {
        case Scan::f11:
            return Scan::ctrlF11;
        case Scan::f12:
            return Scan::ctrlF12;
        case Scan::home:
            return Scan::ctrlHome;
        case Scan::end:
            return Scan::ctrlEnd;
        case Scan::pageUp:
            return Scan::ctrlPageUp;
        case Scan::pageDown:
            return Scan::ctrlPageDown;
        case Scan::left:
            return Scan::ctrlLeft;
        case Scan::right:
            return Scan::ctrlRight;
        case Scan::up:
            return Scan::ctrlUp;
        case Scan::down:
            return Scan::ctrlDown;
        default:
            return scan;
    }
}

// The PC's Alt scan code of a letter (either case), a digit, - or =: the rows of the keyboard
// from Q, A and Z, the digits 1 to 9 and 0 from 120 on. -1 for any other character.
inline int altScanCode(char ch) {
    constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    constexpr int rowStart[] = {16, 30, 44};
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    for (int r = 0; r < 3; ++r)
        if (const size_t at = rows[r].find(ch); at != std::string_view::npos)
            return rowStart[r] + static_cast<int>(at);
    if (ch >= '1' && ch <= '9') return 120 + (ch - '1');
    if (ch == '0') return 129;
    if (ch == '-') return 130;
    if (ch == '=') return 131;
    return -1;
}

// Ctrl with a letter (either case) as the PC gives it: its control byte, Ctrl+A 1 to Ctrl+Z
// 26 (Ctrl+X, 24, cancels printing), but Ctrl+J, which terminals cannot tell from the Enter
// they send as a line feed, is Enter everywhere; -1 for any other character.
inline int controlByte(char letter) {
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
    if (letter == 'j') return '\r';
    if (letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
    return -1;
}
