#include "platform/terminal/inputdecoder.h"

#include <gtest/gtest.h>

namespace {

std::string ext(int scan) {
    return std::string(1, '\0') + static_cast<char>(scan);
}

// Feeds the bytes in one read, then lets the ESC timeout pass.
DecodedInput decodeAll(const std::string& bytes) {
    InputDecoder decoder;
    DecodedInput out;
    decodeInput(decoder, bytes, 1000, out);
    expireInput(decoder, 1000 + escapeTimeoutMs, out);
    return out;
}

}  // namespace

TEST(InputDecoder, SequencesBecomePcKeys) {
    struct Case {
        std::string bytes;
        std::string keys;
    };
    // clang-format off
    const Case cases[] = {
        {"a", "a"},
        {"\x1b[A", ext(72)},          {"\x1b[B", ext(80)},     {"\x1b[C", ext(77)},
        {"\x1b[D", ext(75)},          {"\x1bOA", ext(72)},     {"\x1b[H", ext(71)},
        {"\x1b[F", ext(79)},          {"\x1bOH", ext(71)},     {"\x1bOF", ext(79)},
        {"\x1b[1~", ext(71)},         {"\x1b[4~", ext(79)},    {"\x1b[7~", ext(71)},
        {"\x1b[8~", ext(79)},         {"\x1b[5~", ext(73)},    {"\x1b[6~", ext(81)},
        {"\x1b[2~", ext(82)},         {"\x1b[3~", ext(83)},
        {"\x1bOP", ext(59)},          {"\x1bOQ", ext(60)},     {"\x1bOR", ext(61)},
        {"\x1bOS", ext(62)},          {"\x1b[11~", ext(59)},   {"\x1b[14~", ext(62)},
        {"\x1b[[A", ext(59)},         {"\x1b[[E", ext(63)},    {"\x1b[15~", ext(63)},
        {"\x1b[17~", ext(64)},        {"\x1b[18~", ext(65)},   {"\x1b[19~", ext(66)},
        {"\x1b[20~", ext(67)},        {"\x1b[21~", ext(68)},
        {"\x1b[1;5A", ext(141)},      {"\x1b[5;3~", ext(73)},  {"\x1b[1;2P", ext(59)},
        {"\x1b[1;5H", ext(119)},      {"\x1b[1;5F", ext(117)}, {"\x1b[4;5~", ext(117)},
        {"\x7f", "\b"},               {"\x08", "\b"},          {"\r", "\r"},
        {"\n", "\r"},                 {"\x03", "\x03"},        {"\x18", "\x18"},
        {"\x1bx", ext(45)},           {"\x1bQ", ext(16)},      {"\x1b" "1", ext(120)},
        {"\xC3\xA9", "\x82"},         {"\xE2\x96\x91", "\xB0"},
        {"\xE2\x82\xAC", ""},         // € has no code page 437 form
        {"\xE2\x86\x91", ""},         // ↑ would read as Ctrl+X
        {"\xFF", ""},                 {std::string(1, '\0'), ""},
        {"\x1b", "\x1b"},             {"\x1b\x1b", "\x1b\x1b"},
        {"\x1b[99~", ""},             {"\x1b[?25h", ""},       {"\x1b[200~", ""},
        {"\x1b]0;title\x07", ""},     {"\x1bP1$r0m\x1b\\", ""}, {"\x1b_apc\x1b\\", ""},
        {"\x1b[12;40R", ""},          {"\x1b[I", ""},          {"\x1bOZ", ""},
        {"\x1b[1;2;3;4;5;6;7;8;9;0;1;2;3;4;5q", ""},
        {"\x1b[A\x1b[Bq", ext(72) + ext(80) + "q"},
        {"\x1b[\x01", "\x01"},        // broken off: the control stands on its own
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(decodeAll(c.bytes).keys, c.keys) << testing::PrintToString(c.bytes);
}

// A sequence too long to be any key of ours is no key, in one read or split across many, and
// what follows it is read as ever.
TEST(InputDecoder, AnOverLongSequenceIsNoKey) {
    const std::string longUp = "\x1b[" + std::string(300, '1') + "A";
    EXPECT_EQ(decodeAll(longUp + "x").keys, "x");
    EXPECT_EQ(decodeAll("\x1b[1;" + std::string(300, ';') + "5A" + "\x1b[B").keys, ext(80));
    InputDecoder decoder;
    DecodedInput out;
    for (size_t at = 0; at < longUp.size(); at += 7)
        decodeInput(decoder, longUp.substr(at, 7), 0, out);
    decodeInput(decoder, "\x1b[A", 0, out);
    EXPECT_EQ(out.keys, ext(72));
}

// A lone ESC is the Esc key once the few milliseconds in which a sequence's rest would follow
// have passed in silence; a sequence begun waits longer for the rest of it.
TEST(InputDecoder, ALoneEscapeIsTheKeyAfterAMomentsSilence) {
    EXPECT_LT(escapeGraceMs, 10);
    InputDecoder decoder;
    DecodedInput out;
    decodeInput(decoder, "\x1b", 0, out);
    EXPECT_EQ(out.keys, "");
    ASSERT_TRUE(inputDeadline(decoder).has_value());
    EXPECT_EQ(*inputDeadline(decoder), escapeGraceMs);
    expireInput(decoder, escapeGraceMs - 1, out);
    EXPECT_EQ(out.keys, "");
    decodeInput(decoder, "[A", escapeGraceMs - 1, out);  // just in time: a sequence
    EXPECT_EQ(out.keys, ext(72));
    EXPECT_FALSE(inputDeadline(decoder).has_value());

    decodeInput(decoder, "\x1b", 100, out);
    expireInput(decoder, 100 + escapeGraceMs, out);
    EXPECT_EQ(out.keys, ext(72) + "\x1b");

    decodeInput(decoder, "\x1b[1;", 200, out);
    EXPECT_EQ(*inputDeadline(decoder), 200 + escapeTimeoutMs);
    decodeInput(decoder, "5A", 200 + escapeTimeoutMs - 1, out);
    EXPECT_EQ(out.keys, ext(72) + "\x1b" + ext(141));  // Ctrl+Up, the PC's own key
}

// Where the terminal reports keys (the keyboard protocol's CSI u), the Esc key is a report that
// needs no wait, and an ESC alone is only the start of a sequence; Ctrl and Alt with a key come
// as reports too.
TEST(InputDecoder, KeyReportsGiveTheirKeysAtOnce) {
    struct Case {
        std::string bytes;
        std::string keys;
    };
    // clang-format off
    const Case cases[] = {
        {"\x1b[27u", "\x1b"},         {"\x1b[27;3u", "\x1b"},
        {"\x1b[99;5u", "\x03"},       {"\x1b[120;5u", "\x18"},   // Ctrl+C, Ctrl+X
        {"\x1b[88;5u", "\x18"},       {"\x1b[120;3u", ext(45)},   // Ctrl+X again, Alt+X
        {"\x1b[49;3u", ext(120)},     {"\x1b[9;2u", ext(15)},     // Alt+1, Shift+Tab
        {"\x1b[13u", "\r"},           {"\x1b[97u", "a"},
        {"\x1b[233u", "\x82"},        {"\x1b[57400u", "1"},       // é; the keypad's 1
        {"\x1b[57414u", "\r"},        {"\x1b[57419u", ext(72)},   // its Enter and Up
        {"\x1b[97;7u", ""},           {"\x1b[57416u", ""},         // Ctrl+Alt+A; separator
        {"\x1b[?1u", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        InputDecoder decoder;
        decoder.keyReports = true;
        DecodedInput out;
        decodeInput(decoder, c.bytes, 0, out);
        EXPECT_EQ(out.keys, c.keys) << testing::PrintToString(c.bytes);
        EXPECT_FALSE(inputDeadline(decoder).has_value()) << testing::PrintToString(c.bytes);
    }
    InputDecoder decoder;
    decoder.keyReports = true;
    DecodedInput out;
    decodeInput(decoder, "\x1b", 0, out);
    EXPECT_EQ(*inputDeadline(decoder), escapeTimeoutMs);
    decodeInput(decoder, "[A", escapeTimeoutMs - 1, out);
    EXPECT_EQ(out.keys, ext(72));
    decodeInput(decoder, "\x1b[?1u", 100, out);
    ASSERT_EQ(out.replies.size(), 1u);
    EXPECT_EQ(out.replies[0].kind, TerminalReply::Kind::keyboardFlags);
}

TEST(InputDecoder, SequencesSplitAcrossReadsComeOutWhole) {
    const std::string stream = "a\x1b[5~\xE2\x96\x91\x1b[<35;10;7M\x1bOPb";
    for (size_t split = 0; split <= stream.size(); ++split) {
        InputDecoder decoder;
        DecodedInput out;
        decodeInput(decoder, stream.substr(0, split), 0, out);
        decodeInput(decoder, stream.substr(split), escapeGraceMs - 1, out);
        EXPECT_EQ(out.keys, "a" + ext(73) + "\xB0" + ext(59) + "b") << "split at " << split;
    }
}

TEST(InputDecoder, UnfinishedSequencesAreDroppedAtTheTimeout) {
    for (const std::string bytes : {"\x1b[", "\x1b[1;5", "\x1bO", "\x1b]0;title", "\xE2\x96"}) {
        InputDecoder decoder;
        DecodedInput out;
        decodeInput(decoder, bytes, 0, out);
        expireInput(decoder, escapeTimeoutMs, out);
        EXPECT_EQ(out.keys, "") << testing::PrintToString(bytes);
        decodeInput(decoder, "z", 60, out);
        EXPECT_EQ(out.keys, "z") << testing::PrintToString(bytes);
    }
}

TEST(InputDecoder, PointerReportsGiveVerticalMotionOnly) {
    InputDecoder decoder;
    DecodedInput out;
    decodeInput(decoder, "\x1b[<35;10;7M", 0, out);  // the first report only sets the row
    EXPECT_EQ(out.verticalMotion, 0);
    decodeInput(decoder, "\x1b[<35;30;9M\x1b[<35;2;9M", 0, out);
    EXPECT_EQ(out.verticalMotion, 2);
    decodeInput(decoder, "\x1b[<0;2;4M\x1b[<0;2;4m", 0, out);  // a click moved the pointer up
    EXPECT_EQ(out.verticalMotion, -3);
    decodeInput(decoder, "\x1b[<65;2;4M\x1b[<65;2;4M\x1b[<64;2;4M\x1b[<66;2;4M", 0, out);
    EXPECT_EQ(out.verticalMotion, -2);  // two notches down, one up, the sideways one ignored
    EXPECT_EQ(out.keys, "");
}

TEST(InputDecoder, RepliesAreTakenApartFromKeys) {
    const DecodedInput out = decodeAll("\x1b[?1003;2$y\x1b[?1;2c\x1b[?2026;0$yk\x1b[25;3R");
    EXPECT_EQ(out.keys, "k");
    ASSERT_EQ(out.replies.size(), 4u);
    EXPECT_EQ(out.replies[0].kind, TerminalReply::Kind::modeReport);
    EXPECT_EQ(out.replies[0].first, 1003);
    EXPECT_EQ(out.replies[0].second, 2);
    EXPECT_EQ(out.replies[1].kind, TerminalReply::Kind::deviceAttributes);
    EXPECT_EQ(out.replies[2].first, 2026);
    EXPECT_EQ(out.replies[2].second, 0);
    EXPECT_EQ(out.replies[3].kind, TerminalReply::Kind::cursorReport);
    EXPECT_EQ(out.replies[3].first, 25);
    EXPECT_EQ(out.replies[3].second, 3);
}

TEST(InputDecoder, PastedTextArrivesAsTypedCharactersWithoutLineEndsOrCommands) {
    const DecodedInput out =
        decodeAll("\x1b[200~one\r\ntwo\x1b[B\x1bOP\x03\tthr\xC3\xA9\x1b[201~\x1b[B");
    EXPECT_EQ(out.keys, "onetwothr\x82" + ext(80));
}

TEST(InputDecoder, EndlessSequencesDoNotGrowWithoutBound) {
    InputDecoder decoder;
    DecodedInput out;
    decodeInput(decoder, "\x1b[" + std::string(100000, '1'), 0, out);
    EXPECT_LT(decoder.pending.size(), 1000u);
    decodeInput(decoder, "\x1b]" + std::string(100000, 'x'), 0, out);
    EXPECT_LT(decoder.pending.size(), 5000u);
    EXPECT_EQ(out.keys.find('\0'), std::string::npos);
}

// A paste whose end marker never comes must not swallow the keys for good: it ends with its
// marker or with a short silence.
TEST(InputDecoder, AnUnendedPasteEndsAfterAShortSilence) {
    InputDecoder decoder;
    DecodedInput out;
    decodeInput(decoder, "\x1b[200~pasted\r\x1b[A", 1000, out);
    EXPECT_EQ(out.keys, "pasted");
    decodeInput(decoder, "\x1b[B", 1000 + pasteSilenceMs - 1, out);  // still the paste
    EXPECT_EQ(out.keys, "pasted");
    // What is not the paste's own (a key it drops, a mouse report) keeps it open no longer.
    ASSERT_TRUE(inputDeadline(decoder).has_value());
    EXPECT_EQ(*inputDeadline(decoder), 1000 + pasteSilenceMs);
    expireInput(decoder, *inputDeadline(decoder), out);
    EXPECT_FALSE(inputDeadline(decoder).has_value());
    decodeInput(decoder, "\r\x1b[A", 5000, out);
    EXPECT_EQ(out.keys, "pasted\r" + ext(72));
    // Keys after a silence count even when no one waited for the deadline.
    decodeInput(decoder, "\x1b[200~x", 6000, out);
    decodeInput(decoder, "\r", 6000 + pasteSilenceMs, out);
    EXPECT_EQ(out.keys, "pasted\r" + ext(72) + "x\r");
}

// The mouse moved during an unended paste: the paste still ends after its own silence.
TEST(InputDecoder, MouseMotionDoesNotKeepAPasteOpen) {
    InputDecoder decoder;
    DecodedInput out;
    decodeInput(decoder, "\x1b[200~abc", 0, out);
    for (int64_t t = 50; t < 1000; t += 50) decodeInput(decoder, "\x1b[<35;10;7M", t, out);
    decodeInput(decoder, "x", 1000, out);
    EXPECT_EQ(out.keys, "abcx");
}

// Mouse reports of terminals without SGR reporting are taken whole and give no key: X10's
// (ESC [ M and three raw bytes, even split across reads) and rxvt's 1015 ones.
TEST(InputDecoder, X10And1015MouseReportsAreTakenWhole) {
    EXPECT_EQ(decodeAll("\x1b[M !!a\x1b[M#\xFF\xF0"
                        "b")
                  .keys,
              "ab");
    EXPECT_EQ(decodeAll("\x1b[32;10;5Mc\x1b[35;200;1Md").keys, "cd");
    InputDecoder decoder;
    DecodedInput out;
    decodeInput(decoder, "\x1b[M ", 0, out);
    decodeInput(decoder, "!", 1, out);
    decodeInput(decoder, "!e", 2, out);
    EXPECT_EQ(out.keys, "e");
}
