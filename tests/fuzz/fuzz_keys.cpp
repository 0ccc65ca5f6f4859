// Fuzz target: any bytes from the terminal, split into reads at points the input chooses.
// However the bytes are split, the keys are the same, and every extended key is one the PC
// keyboard has.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/terminal/inputdecoder.h"

namespace {

// Shift+Tab, the Alt letters, F1 to F10, the moves and editing keys, the Alt digits, F11 and
// F12; held with Ctrl, F1 to F10, Left, Right, End, PgDn, Home, PgUp, F11, F12, Up and Down.
bool isKnownScanCode(uint8_t scan) {
    return scan == 15 || (scan >= 16 && scan <= 25) || (scan >= 30 && scan <= 38) ||
           (scan >= 44 && scan <= 50) || (scan >= 59 && scan <= 68) || scan == 71 || scan == 72 ||
           scan == 73 || scan == 75 || scan == 77 || (scan >= 79 && scan <= 83) ||
           (scan >= 120 && scan <= 131) || scan == 133 || scan == 134 ||
           (scan >= 94 && scan <= 103) || (scan >= 115 && scan <= 119) || scan == 132 ||
           scan == 137 || scan == 138 || scan == 141 || scan == 145;
}

// Each cut byte is the length of the next read, and what remains goes in one last read. All reads
// carry time 0, so no timeout can fall between them and make the split matter; the one expiry at
// the end settles a lone ESC or an unfinished sequence.
DecodedInput decodeInPieces(std::string_view bytes, const std::string& cuts) {
    InputDecoder decoder;
    DecodedInput out;
    size_t at = 0;
    for (const char cut : cuts) {
        // Through uint8_t, a cut of 0xFF is 255 even where char is signed. The minimum keeps at
        // from passing the end, where substr would throw.
        const size_t length =
            std::min(bytes.size() - at, static_cast<size_t>(static_cast<uint8_t>(cut)));
        decodeInput(decoder, bytes.substr(at, length), 0, out);
        at += length;
    }
    decodeInput(decoder, bytes.substr(at), 0, out);
    expireInput(decoder, escapeTimeoutMs, out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // Up to 15 cuts, and no more than there are bytes: a first byte of 35 asks for 3, but an input
    // of 3 bytes has only 2 left to give.
    const size_t cutCount = std::min<size_t>(data[0] % 16, size - 1);
    const std::string cuts(reinterpret_cast<const char*>(data + 1), cutCount);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1 + cutCount),
                                 size - 1 - cutCount);
    const DecodedInput whole = decodeInPieces(bytes, "");
    const DecodedInput pieces = decodeInPieces(bytes, cuts);
    if (whole.keys != pieces.keys || whole.verticalMotion != pieces.verticalMotion) std::abort();
    for (size_t i = 0; i < whole.keys.size(); ++i) {
        // A zero byte announces an extended key, so a scan code must follow; the extra step below
        // keeps that code from being taken for a key itself.
        if (whole.keys[i] != '\0') continue;
        if (i + 1 >= whole.keys.size() || !isKnownScanCode(static_cast<uint8_t>(whole.keys[i + 1])))
            std::abort();
        ++i;
    }
    return 0;
}
