#pragma once
// What the terminal can do: what TERM and COLORTERM say, and what its answers to the start-up
// queries say. The queries go out when the terminal is opened, before the first frame, and
// nothing waits for their answers: what depends on a capability (REP, synchronized output, the
// keyboard protocol) is used only once the terminal has said it has it.

#include <cstdint>
#include <vector>

#include "platform/terminal/inputdecoder.h"
#include "platform/vt/framewriter.h"

// Whether a terminal of this type can show the screen at all: one that cannot move the cursor
// (dumb, or none named) cannot.
bool canShowScreen(const char* termName);
// The frame options that the environment decides: the colour depth (24-bit only where
// COLORTERM or the type says so, 256 colours where the type names them, else 16) and REP.
FrameOptions environmentOptions(const char* termName, const char* colorTerm);

// After the REP probe: the mouse and synchronized-output mode queries, the keyboard protocol's
// flags, then the device attributes, which every terminal of this century answers and so says
// that nothing else is on its way.
inline constexpr char startupQueries[] = "\x1b[?1003$p\x1b[?1006$p\x1b[?2026$p\x1b[?u\x1b[c";
// How long after the queries a terminal that has not answered is taken to answer nothing.
inline constexpr int64_t answerLimitMs = 250;
// How long a terminal asked for the page's size has to grow to it before the size notice shows.
inline constexpr int64_t growLimitMs = 200;

struct TerminalAnswers {
    bool mouse;               // it reports the mouse in SGR form
    bool synchronizedOutput;  // it has mode 2026
    bool repeat;              // it has REP
    bool keyReports;          // it has the keyboard protocol that reports Esc as a key
};

// From the replies to the queries: the mode queries (1003, 1006, 2026), the cursor report
// after the REP probe that began at column probeCol (0: no probe was made), and the device
// attributes. The keyboard protocol is there where it answered its flags. The mouse is
// reported only in SGR form: the reply for mode 1006 decides; a
// terminal that answered only the device attributes is judged by its type; one that answered
// nothing has no mouse. REP works when the probe's one
// repeated cell moved the cursor two columns, and is trusted by type when nothing said.
TerminalAnswers readAnswers(const std::vector<TerminalReply>& replies, bool answeredAttributes,
                            const char* termName, int probeCol);
