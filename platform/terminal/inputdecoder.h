#pragma once
// The terminal's input as the PC keyboard would have given it. Bytes are tokenised as
// ECMA-48 (C0 controls, CSI, SS3, strings, UTF-8), and the tokens are mapped through one
// table to key bytes: an ordinary key is its code page 437 byte, an extended key is 0
// followed by its scan code. Unknown sequences are consumed whole and give nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/codepages.h"

// A lone ESC is told from the start of a sequence by the silence after it: the few
// milliseconds in which the rest of a sequence the terminal sent at once arrives. A sequence
// begun and not ended yet waits longer for the rest of it.
inline constexpr int64_t escapeGraceMs = 5;
inline constexpr int64_t escapeTimeoutMs = 50;
// A paste ends with its end marker, or with this much silence: a terminal that never sends
// the marker must not swallow the keys for good.
inline constexpr int64_t pasteSilenceMs = 200;

struct TerminalReply {
    // keyboardFlags: the terminal has the keyboard protocol whose key reports (CSI ... u) tell
    // the Esc key from the start of a sequence.
    enum class Kind : uint8_t { deviceAttributes, modeReport, cursorReport, keyboardFlags } kind;
    // modeReport: the mode asked about, and 0 not recognised, 1 set, 2 reset, 3 permanently
    // set, 4 permanently reset. cursorReport: the cursor's row and column, 1-based.
    int first;
    int second;
};

struct DecodedInput {
    std::string keys;        // key bytes in the order typed
    int verticalMotion = 0;  // pointer rows moved toward the bottom, plus wheel notches
    std::vector<TerminalReply> replies;
};

struct InputDecoder {
    std::string pending;  // the start of a sequence that has not ended yet
    int64_t pendingSinceMs = 0;
    bool pasting = false;
    int64_t pasteBytesMs = 0;  // when the paste last brought bytes of its own
    // A sequence or string too long to be anything of ours is skipped to its end, not held.
    enum class Skipping : uint8_t { nothing, sequence, string } skipping = Skipping::nothing;
    int pointerRow = 0;  // row of the last pointer report; 0 before the first
    // The terminal reports keys in the keyboard protocol: the Esc key comes as a report, and
    // an ESC alone is only ever the start of a sequence.
    bool keyReports = false;
    CodePage codePage = CodePage::cp437;  // what a typed character becomes
};

void decodeInput(InputDecoder& decoder, std::string_view bytes, int64_t nowMs, DecodedInput& out);
// When an unfinished sequence or a paste waits, the time at which it counts as finished.
std::optional<int64_t> inputDeadline(const InputDecoder& decoder);
// At or after the deadline: a waiting lone ESC becomes the ESC key, anything else is dropped,
// and a paste is over. The deadline of a lone ESC is escapeGraceMs after it, or
// escapeTimeoutMs where the terminal reports keys; of anything else escapeTimeoutMs.
void expireInput(InputDecoder& decoder, int64_t nowMs, DecodedInput& out);
