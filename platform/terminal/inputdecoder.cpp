#include "platform/terminal/inputdecoder.h"

#include <array>
#include <utility>

#include "platform/codepage437.h"

namespace {

constexpr char esc = '\x1b';
// Anything unfinished and longer than this is not a key: the rest of it is skipped.
constexpr size_t longestPending = 256;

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
    f12
};

void extended(DecodedInput& out, Scan scan) {
    out.keys += '\0';
    out.keys += static_cast<char>(scan);
}

// The PC's Alt scan codes for letters and digits.
int altScanCode(char ch) {
    static constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr int rowStart[] = {16, 30, 44};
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

// The keys that CSI and SS3 both send as one final letter (CSI R is a cursor report).
bool letterKey(char final, DecodedInput& out) {
    static constexpr std::pair<char, Scan> keys[] = {
        {'A', Scan::up},   {'B', Scan::down}, {'C', Scan::right},
        {'D', Scan::left}, {'H', Scan::home}, {'F', Scan::end},
        {'P', Scan::f1},   {'Q', Scan::f2},   {'S', Scan::f4}};
    for (const auto& [letter, scan] : keys)
        if (final == letter) {
            extended(out, scan);
            return true;
        }
    return false;
}

struct Csi {
    char privateMarker = 0;  // '<', '=', '>' or '?', or 0
    std::vector<int> params;
    std::string intermediates;
    char final = 0;
    int param(size_t i, int otherwise) const {
        return i < params.size() && params[i] >= 0 ? params[i] : otherwise;
    }
};

enum class Parse : uint8_t { complete, incomplete };

struct Token {
    Parse state = Parse::complete;
    size_t length = 0;
};

void mapCsi(InputDecoder& decoder, const Csi& csi, DecodedInput& out) {
    if (csi.privateMarker == '?' && csi.final == 'c') {
        out.replies.push_back({TerminalReply::Kind::deviceAttributes, 0, 0});
        return;
    }
    if (csi.privateMarker == '?' && csi.final == 'y' && csi.intermediates == "$") {
        out.replies.push_back({TerminalReply::Kind::modeReport, csi.param(0, 0), csi.param(1, 0)});
        return;
    }
    if (csi.privateMarker == '<' && (csi.final == 'M' || csi.final == 'm')) {
        const int buttons = csi.param(0, 0);
        const int row = csi.param(2, 0);
        // Wheel notches up and down (64, 65); the sideways wheel (66, 67) is horizontal motion.
        if ((buttons & 64) != 0 && csi.final == 'M' && (buttons & 2) == 0)
            out.verticalMotion += (buttons & 1) != 0 ? 1 : -1;
        if (decoder.pointerRow != 0) out.verticalMotion += row - decoder.pointerRow;
        decoder.pointerRow = row;
        return;
    }
    if (csi.privateMarker != 0 || !csi.intermediates.empty()) return;
    if (csi.final == 'R') {
        out.replies.push_back(
            {TerminalReply::Kind::cursorReport, csi.param(0, 1), csi.param(1, 1)});
        return;
    }
    if (decoder.pasting) {
        if (csi.final == '~' && csi.param(0, 0) == 201) decoder.pasting = false;
        return;
    }
    if (csi.final == 'Z') return extended(out, Scan::shiftTab);
    // Other finals without a key are focus events and the like.
    if (csi.final != '~') return void(letterKey(csi.final, out));
    switch (csi.param(0, 0)) {
        case 1:
        case 7:
            return extended(out, Scan::home);
        case 2:
            return extended(out, Scan::insert);
        case 3:
            return extended(out, Scan::del);
        case 4:
        case 8:
            return extended(out, Scan::end);
        case 5:
            return extended(out, Scan::pageUp);
        case 6:
            return extended(out, Scan::pageDown);
        case 11:
            return extended(out, Scan::f1);
        case 12:
            return extended(out, Scan::f2);
        case 13:
            return extended(out, Scan::f3);
        case 14:
            return extended(out, Scan::f4);
        case 15:
            return extended(out, Scan::f5);
        case 17:
            return extended(out, Scan::f6);
        case 18:
            return extended(out, Scan::f7);
        case 19:
            return extended(out, Scan::f8);
        case 20:
            return extended(out, Scan::f9);
        case 21:
            return extended(out, Scan::f10);
        case 23:
            return extended(out, Scan::f11);
        case 24:
            return extended(out, Scan::f12);
        case 200:
            decoder.pasting = true;
            return;
        default:
            return;
    }
}

void mapSs3(char final, DecodedInput& out) {
    if (letterKey(final, out)) return;
    if (final == 'R') return extended(out, Scan::f3);
    if (final == 'M') {
        out.keys += '\r';
        return;
    }
    // The keypad in application mode.
    static constexpr std::string_view keypad = "jklmnopqrstuvwxyX";
    static constexpr std::string_view typed = "*+,-./0123456789=";
    if (const size_t at = keypad.find(final); at != std::string_view::npos) out.keys += typed[at];
}

// ESC [ ...: parameters, intermediates, one final byte.
Token parseCsi(std::string_view in, size_t start, Csi& csi) {
    size_t i = start + 2;
    if (i < in.size() && in[i] == '[') {  // the Linux console's F1 to F5: ESC [ [ A..E
        if (i + 1 >= in.size()) return {Parse::incomplete, 0};
        csi.final = in[i + 1];
        csi.privateMarker = '[';
        return {Parse::complete, i + 2 - start};
    }
    if (i < in.size() && (in[i] == '<' || in[i] == '=' || in[i] == '>' || in[i] == '?'))
        csi.privateMarker = in[i++];
    int value = -1;
    for (; i < in.size(); ++i) {
        const auto byte = static_cast<unsigned char>(in[i]);
        if (byte >= '0' && byte <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (byte - '0');
            if (value > 100000) value = 100000;
        } else if (byte == ';' || byte == ':') {
            csi.params.push_back(value);
            value = -1;
        } else if (byte >= 0x3C && byte <= 0x3F) {
            // private bytes inside the parameters: nothing of ours uses them
        } else if (byte >= 0x20 && byte <= 0x2F) {
            csi.intermediates += static_cast<char>(byte);
        } else if (byte >= 0x40 && byte <= 0x7E) {
            csi.params.push_back(value);
            csi.final = static_cast<char>(byte);
            return {Parse::complete, i + 1 - start};
        } else {
            return {Parse::complete, i - start};  // broken off: drop what came so far
        }
    }
    return {Parse::incomplete, 0};
}

// OSC, DCS, SOS, PM and APC strings, ended by ST (ESC \) or, for OSC, also by BEL.
Token parseString(std::string_view in, size_t start) {
    for (size_t i = start + 2; i < in.size(); ++i) {
        if (in[i] == '\a') return {Parse::complete, i + 1 - start};
        if (in[i] == esc) {
            if (i + 1 >= in.size()) return {Parse::incomplete, 0};
            return {Parse::complete, i + (in[i + 1] == '\\' ? 2 : 0) - start};
        }
    }
    return {Parse::incomplete, 0};
}

void typeCharacter(const InputDecoder& decoder, char32_t ch, DecodedInput& out) {
    if (ch == '\r' || ch == '\n') {
        if (!decoder.pasting) out.keys += '\r';
    } else if (ch == 0x7F || ch == '\b') {
        if (!decoder.pasting) out.keys += '\b';
    } else if (ch < 0x20) {
        // NUL would read as the start of an extended key; pasted controls are not keys either
        if (ch != 0 && !decoder.pasting) out.keys += static_cast<char>(ch);
    } else if (const int byte = printableByteOf(ch); byte >= 0) {
        out.keys += static_cast<char>(byte);
    }
}

Token parseOne(InputDecoder& decoder, std::string_view in, size_t start, DecodedInput& out) {
    const char first = in[start];
    if (first != esc) {
        size_t pos = start;
        char32_t ch = 0;
        const Utf8Result result = decodeUtf8(in, pos, ch);
        if (result == Utf8Result::incomplete) return {Parse::incomplete, 0};
        if (result == Utf8Result::ok) typeCharacter(decoder, ch, out);
        return {Parse::complete, pos - start};
    }
    if (start + 1 >= in.size()) return {Parse::incomplete, 0};
    const char second = in[start + 1];
    switch (second) {
        case '[': {
            Csi csi;
            const Token token = parseCsi(in, start, csi);
            // An over-long sequence means nothing, whether it came in one read or in many.
            if (token.state == Parse::complete && csi.final != 0 &&
                token.length <= longestPending) {
                if (csi.privateMarker == '[') {
                    if (csi.final >= 'A' && csi.final <= 'E' && !decoder.pasting)
                        extended(out,
                                 static_cast<Scan>(static_cast<int>(Scan::f1) + csi.final - 'A'));
                } else {
                    mapCsi(decoder, csi, out);
                }
            }
            return token;
        }
        case 'O':
            if (start + 2 >= in.size()) return {Parse::incomplete, 0};
            if (!decoder.pasting) mapSs3(in[start + 2], out);
            return {Parse::complete, 3};
        case ']':
        case 'P':
        case 'X':
        case '^':
        case '_':
            return parseString(in, start);
        default:
            break;
    }
    if (decoder.pasting) return {Parse::complete, 1};
    if (second == esc || static_cast<unsigned char>(second) < 0x20 ||
        static_cast<unsigned char>(second) >= 0x7F) {
        out.keys += esc;  // a lone ESC, then whatever follows on its own
        return {Parse::complete, 1};
    }
    if (const int scan = altScanCode(second); scan >= 0) {
        out.keys += '\0';
        out.keys += static_cast<char>(scan);
    }
    return {Parse::complete, 2};
}

// Skips the rest of an over-long sequence or string; returns the bytes it used.
size_t skipRest(InputDecoder& decoder, std::string_view bytes) {
    size_t i = 0;
    for (; i < bytes.size() && decoder.skipping != InputDecoder::Skipping::nothing; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (decoder.skipping == InputDecoder::Skipping::sequence) {
            if (byte >= 0x40 && byte <= 0x7E)
                decoder.skipping = InputDecoder::Skipping::nothing;
            else if (byte < 0x20 || byte > 0x3F) {
                decoder.skipping = InputDecoder::Skipping::nothing;
                return i;
            }
        } else if (byte == '\a') {
            decoder.skipping = InputDecoder::Skipping::nothing;
        } else if (byte == esc) {
            decoder.skipping = InputDecoder::Skipping::nothing;
            return i;  // ESC \ ends it; ESC anything else starts what comes next
        }
    }
    return i;
}

}  // namespace

void decodeInput(InputDecoder& decoder, std::string_view bytes, int64_t nowMs, DecodedInput& out) {
    bytes.remove_prefix(skipRest(decoder, bytes));
    if (decoder.pending.empty()) decoder.pendingSinceMs = nowMs;
    decoder.pending.append(bytes);
    const std::string_view in = decoder.pending;
    size_t pos = 0;
    while (pos < in.size()) {
        const Token token = parseOne(decoder, in, pos, out);
        if (token.state == Parse::incomplete) break;
        pos += token.length;
    }
    if (pos > 0) {
        decoder.pending.erase(0, pos);
        decoder.pendingSinceMs = nowMs;
    }
    if (decoder.pending.size() > longestPending) {
        const bool isString = decoder.pending[1] != '[';
        // A string that waits on a last ESC ends there: the ESC begins whatever follows.
        const bool endsOnEscape = isString && decoder.pending.back() == esc;
        decoder.skipping = endsOnEscape ? InputDecoder::Skipping::nothing
                           : isString   ? InputDecoder::Skipping::string
                                        : InputDecoder::Skipping::sequence;
        decoder.pending = endsOnEscape ? std::string(1, esc) : std::string();
    }
}

std::optional<int64_t> inputDeadline(const InputDecoder& decoder) {
    if (decoder.pending.empty()) return std::nullopt;
    return decoder.pendingSinceMs + escapeTimeoutMs;
}

void expireInput(InputDecoder& decoder, int64_t nowMs, DecodedInput& out) {
    const auto deadline = inputDeadline(decoder);
    if (!deadline || nowMs < *deadline) return;
    if (decoder.pending == "\x1b" && !decoder.pasting) out.keys += esc;
    decoder.pending.clear();
}
