#pragma once
// What the terminal's answers to the start-up queries say about it.

#include <vector>

#include "platform/terminal/inputdecoder.h"

struct TerminalAnswers {
    bool mouse;               // it reports the mouse in SGR form
    bool synchronizedOutput;  // it has mode 2026
    bool repeat;              // it has REP
};

// From the replies to the queries: the mode queries (1003, 1006, 2026), the cursor report
// after the REP probe that began at column probeCol (0: no probe was made), and the device
// attributes. A mode reply decides; a terminal that answered only the device attributes is
// judged by its type; one that answered nothing has no mouse. REP works when the probe's one
// repeated cell moved the cursor two columns, and is trusted by type when nothing said.
TerminalAnswers readAnswers(const std::vector<TerminalReply>& replies, bool answeredAttributes,
                            const char* termName, int probeCol);
