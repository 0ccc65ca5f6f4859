/*
 * Runs mouseAnswer over a table of terminals: the mode replies that came, whether anything
 * answered at all, and the terminal's type name go in, and the use of the mouse and of
 * synchronized output comes out.
 */
#include "platform/terminal/terminalanswers.h"

#include <gtest/gtest.h>

namespace {

// In a mode report the value 1 says the mode is set, 2 that it is reset but known, and 0 that the
// terminal does not recognize it. That is why 2 counts as support in the first case.
TerminalReply mode(int number, int value) {
    return {TerminalReply::Kind::modeReport, number, value};
}

}  // namespace

TEST(TerminalAnswers, ModeRepliesDecideAndSilenceFallsBackToTheTerminalType) {
    struct Case {
        std::vector<TerminalReply> replies;
        bool answered;
        // May be null, for an environment without a terminal type.
        const char* term;
        bool mouse, synchronized;
    };
    // clang-format off
    const Case cases[] = {
        {{mode(1003, 2), mode(1006, 2), mode(2026, 2)}, true, "xterm-256color", true, true},
        {{mode(1003, 0), mode(1006, 0), mode(2026, 0)}, true, "xterm-256color", false, false},
        {{mode(1003, 1)}, true, "linux", true, false},  // the terminal's word beats its name
        {{}, true, "tmux-256color", true, false},       // tmux 3.3a ignores DECRQM
        {{}, true, "screen", true, false},
        {{}, true, "st", true, false},
        {{}, true, "linux", false, false},
        {{}, true, "vt100", false, false},
        {{}, true, "dumb", false, false},
        {{}, true, nullptr, false, false},
        {{}, false, "xterm", false, false},  // nothing answered at all
    };
    // clang-format on
    for (const Case& c : cases) {
        const MouseAnswer answer = mouseAnswer(c.replies, c.answered, c.term);
        EXPECT_EQ(answer.mouse, c.mouse) << (c.term ? c.term : "(none)") << " " << c.replies.size();
        EXPECT_EQ(answer.synchronizedOutput, c.synchronized) << (c.term ? c.term : "(none)");
    }
}
