#pragma once
// What the terminal's answers to the start-up queries say about it.

#include <vector>

#include "platform/terminal/inputdecoder.h"

struct MouseAnswer {
    bool mouse;
    bool synchronizedOutput;
};

// From the replies to the mode queries (1003, 1006, 2026) and the device-attributes query:
// a mode reply decides; a terminal that answered only the device attributes is judged by
// its type; one that answered nothing has no mouse.
MouseAnswer mouseAnswer(const std::vector<TerminalReply>& replies, bool answeredAttributes,
                        const char* termName);
