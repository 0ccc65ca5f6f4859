/*
 * Checks how a terminal's features are worked out from two sources: the replies it gives to
 * questions, and the type and colour names the environment holds for it. Both arrive as plain
 * arguments, so a table row can play the part of a terminal. The rows fix which source wins: a
 * reply decides, silence leaves the choice to the type's name, and a terminal that answered
 * nothing gets no mouse on its name alone.
 */
#include "platform/terminal/capabilities.h"

#include <gtest/gtest.h>

namespace {

// A value of 0 says the terminal does not know the mode, while 1 (set) and 2 (reset) both say that
// it does, so the rows below expect support from a 2 as much as from a 1.
TerminalReply mode(int number, int value) {
    return {TerminalReply::Kind::modeReport, number, value};
}

TerminalReply cursorAt(int col) {
    return {TerminalReply::Kind::cursorReport, 25, col};
}

}  // namespace

TEST(TerminalAnswers, ModeRepliesDecideAndSilenceFallsBackToTheTerminalType) {
    struct Case {
        std::vector<TerminalReply> replies;
        // False outranks the name: the last row is an xterm, and it still gets neither feature.
        bool answered;
        const char* term;
        // Mode 1006 settles the mouse: its reply alone is enough, and 1003 without it is not.
        // Synchronized output needs a reply for 2026, so silence leaves it off even for
        // tmux-256color, whose name is enough for the mouse.
        bool mouse, synchronized;
    };
    // clang-format off
    const Case cases[] = {
        {{mode(1003, 2), mode(1006, 2), mode(2026, 2)}, true, "xterm-256color", true, true},
        {{mode(1003, 0), mode(1006, 0), mode(2026, 0)}, true, "xterm-256color", false, false},
        {{mode(1006, 1)}, true, "linux", true, false},  // the terminal's word beats its name
        {{mode(1003, 1), mode(1006, 0)}, true, "xterm", false, false},  // motion, but no SGR
        {{}, true, "tmux-256color", true, false},       // tmux 3.3a ignores DECRQM
        {{}, true, "screen", false, false},  // screen before 4.7 reports only as X10
        {{}, true, "rxvt-unicode-256color", false, false},
        {{}, true, "st", true, false},
        {{}, true, "linux", false, false},
        {{}, true, "vt100", false, false},
        {{}, true, "dumb", false, false},
        {{}, true, nullptr, false, false},
        {{}, false, "xterm", false, false},  // nothing answered at all
    };
    // clang-format on
    for (const Case& c : cases) {
        const TerminalAnswers answers = readAnswers(c.replies, c.answered, c.term, 0);
        // A null type must not be streamed as a C string, so it is given a printable name.
        EXPECT_EQ(answers.mouse, c.mouse)
            << (c.term ? c.term : "(none)") << " " << c.replies.size();
        EXPECT_EQ(answers.synchronizedOutput, c.synchronized) << (c.term ? c.term : "(none)");
    }
}

// Key reports only where the terminal answered the keyboard protocol's question.
TEST(TerminalAnswers, KeyReportsOnlyWhereTheFlagsWereAnswered) {
    // The flags are 0 here: what counts is that the reply came, not its value.
    const TerminalReply flags{TerminalReply::Kind::keyboardFlags, 0, 0};
    EXPECT_TRUE(readAnswers({flags, mode(1006, 2)}, true, "xterm-kitty", 0).keyReports);
    EXPECT_FALSE(readAnswers({mode(1006, 2)}, true, "xterm-kitty", 0).keyReports);
    EXPECT_FALSE(readAnswers({}, false, "foot", 0).keyReports);
}

TEST(TerminalAnswers, TheCursorAfterTheProbeSaysWhetherRepeatWorks) {
    struct Case {
        std::vector<TerminalReply> replies;
        const char* term;
        // The column where the probe began. One cell written at column 1 leaves the cursor at 2,
        // and a working repeat takes it on to 3; from 11 the same two cells lead to 13. With 0 the
        // type decides, whatever the cursor report says.
        int probeCol;
        bool repeat;
    };
    // clang-format off
    const Case cases[] = {
        {{cursorAt(3)}, "screen", 1, true},        // the repeated cell moved the cursor
        {{cursorAt(2)}, "xterm-256color", 1, false},  // it did not: REP is not there
        {{cursorAt(13)}, "xterm", 11, true},        // a centred page
        {{}, "xterm-256color", 1, true},            // nothing said: trusted by type
        {{}, "linux", 1, false},
        {{cursorAt(3)}, "xterm", 0, true},          // no probe was made: the report is not ours
        {{cursorAt(2)}, "xterm", 0, true},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(readAnswers(c.replies, true, c.term, c.probeCol).repeat, c.repeat)
            << c.term << " probe at " << c.probeCol;
}

TEST(Capabilities, ColourDepthAndRepeatFollowTheTerminalsType) {
    struct Case {
        const char* term;
        // Null and empty both leave the depth to the type's name. truecolor raises the depth but
        // not repeat: linux with truecolor still has none.
        const char* colorTerm;
        ColourDepth colours;
        bool repeat;
    };
    // clang-format off
    const Case cases[] = {
        {"xterm-256color", "truecolor", ColourDepth::trueColor, true},
        {"xterm-256color", "24bit", ColourDepth::trueColor, true},
        {"xterm-256color", nullptr, ColourDepth::cube256, true},  // macOS Terminal, older VTE
        {"tmux-256color", "", ColourDepth::cube256, true},
        {"screen-256color", nullptr, ColourDepth::cube256, true},
        {"xterm-direct", nullptr, ColourDepth::trueColor, true},
        {"xterm", nullptr, ColourDepth::sixteen, true},
        {"vt220", nullptr, ColourDepth::sixteen, true},
        {"linux", nullptr, ColourDepth::sixteen, false},
        {"linux", "truecolor", ColourDepth::trueColor, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        const FrameOptions options = environmentOptions(c.term, c.colorTerm);
        EXPECT_EQ(options.colours, c.colours) << c.term << " " << (c.colorTerm ? c.colorTerm : "-");
        EXPECT_EQ(options.repeat, c.repeat) << c.term;
    }
}

TEST(Capabilities, ATerminalThatCannotMoveTheCursorCannotShowTheScreen) {
    EXPECT_FALSE(canShowScreen(nullptr));
    EXPECT_FALSE(canShowScreen(""));
    EXPECT_FALSE(canShowScreen("dumb"));
    EXPECT_TRUE(canShowScreen("linux"));
    EXPECT_TRUE(canShowScreen("xterm-256color"));
}
