#include "platform/terminal/inputdecoder.h"

#include <array>
#include <iterator>
#include <string>
#include <utility>

#include "data/codepages.h"
#include "data/standins.h"
#include "platform/pckeys.h"

namespace {

constexpr char esc = '\x1b';
// Anything unfinished and longer than this is not a key: the rest of it is skipped.
constexpr size_t longestPending = 256;

// Every key the terminal sends as a sequence, in one table. CSI and SS3 letters: the cursor
// keys in normal and application mode, Home and End as xterm sends them, F1 to F4 as SS3 P
// to S (xterm, tmux, VTE), F3 as SS3 R only (CSI R is a cursor report), Shift+Tab as CSI Z. CSI n
// ~: the VT220 editing and function keys; 1 and 4 for Home and End come from tmux, screen and the
// Linux console, 7 and 8 from rxvt. ESC [ [ A to E: the Linux console's F1 to F5. SS3 with a keypad
// letter: the keypad in application mode, as the characters on its keys.
enum class Form : uint8_t { letter, csiLetter, ss3Letter, tilde, linuxConsole };
struct KeySequence {
    Form form;
    int code;  // the final letter, or the number before ~
    Scan scan;
    char typed = 0;  // for a key that types a character instead
};
constexpr KeySequence keySequences[] = {
    {Form::letter, 'A', Scan::up},       {Form::letter, 'B', Scan::down},
    {Form::letter, 'C', Scan::right},    {Form::letter, 'D', Scan::left},
    {Form::letter, 'H', Scan::home},     {Form::letter, 'F', Scan::end},
    {Form::letter, 'P', Scan::f1},       {Form::letter, 'Q', Scan::f2},
    {Form::letter, 'S', Scan::f4},       {Form::csiLetter, 'Z', Scan::shiftTab},
    {Form::ss3Letter, 'R', Scan::f3},    {Form::ss3Letter, 'M', {}, '\r'},
    {Form::tilde, 1, Scan::home},        {Form::tilde, 7, Scan::home},
    {Form::tilde, 2, Scan::insert},      {Form::tilde, 3, Scan::del},
    {Form::tilde, 4, Scan::end},         {Form::tilde, 8, Scan::end},
    {Form::tilde, 5, Scan::pageUp},      {Form::tilde, 6, Scan::pageDown},
    {Form::tilde, 11, Scan::f1},         {Form::tilde, 12, Scan::f2},
    {Form::tilde, 13, Scan::f3},         {Form::tilde, 14, Scan::f4},
    {Form::tilde, 15, Scan::f5},         {Form::tilde, 17, Scan::f6},
    {Form::tilde, 18, Scan::f7},         {Form::tilde, 19, Scan::f8},
    {Form::tilde, 20, Scan::f9},         {Form::tilde, 21, Scan::f10},
    {Form::tilde, 23, Scan::f11},        {Form::tilde, 24, Scan::f12},
    {Form::linuxConsole, 'A', Scan::f1}, {Form::linuxConsole, 'B', Scan::f2},
    {Form::linuxConsole, 'C', Scan::f3}, {Form::linuxConsole, 'D', Scan::f4},
    {Form::linuxConsole, 'E', Scan::f5}, {Form::ss3Letter, 'j', {}, '*'},
    {Form::ss3Letter, 'k', {}, '+'},     {Form::ss3Letter, 'l', {}, ','},
    {Form::ss3Letter, 'm', {}, '-'},     {Form::ss3Letter, 'n', {}, '.'},
    {Form::ss3Letter, 'o', {}, '/'},     {Form::ss3Letter, 'p', {}, '0'},
    {Form::ss3Letter, 'q', {}, '1'},     {Form::ss3Letter, 'r', {}, '2'},
    {Form::ss3Letter, 's', {}, '3'},     {Form::ss3Letter, 't', {}, '4'},
    {Form::ss3Letter, 'u', {}, '5'},     {Form::ss3Letter, 'v', {}, '6'},
    {Form::ss3Letter, 'w', {}, '7'},     {Form::ss3Letter, 'x', {}, '8'},
    {Form::ss3Letter, 'y', {}, '9'},     {Form::ss3Letter, 'X', {}, '='},
};

// What a key gives the program; the one place where a paste is filtered: while a paste goes
// on, its printable characters are typed and nothing else is a key.
void emitKey(const InputDecoder& decoder, DecodedInput& out, std::string_view bytes) {
    const bool printable = bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) >= 0x20;
    if (decoder.pasting && !printable) return;
    // A key is a byte or two: pushed, not copied by a call.
    for (const char byte : bytes) out.keys.push_back(byte);
}

void emitScan(const InputDecoder& decoder, DecodedInput& out, int scan) {
    const char bytes[] = {'\0', static_cast<char>(scan)};
    emitKey(decoder, out, std::string_view(bytes, 2));
}

// Whether a key's modifier parameter (xterm's 1 + the bits of Shift, Alt, Ctrl) holds Ctrl.
bool holdsCtrl(int modifiers) {
    return modifiers > 0 && ((modifiers - 1) & 4) != 0;
}

// The key of a sequence in the form, if the table has one; held with Ctrl, the PC's Ctrl form.
void mapSequence(const InputDecoder& decoder, Form form, int code, DecodedInput& out,
                 bool ctrl = false) {
    for (const KeySequence& key : keySequences) {
        const bool sameForm =
            key.form == form ||
            (key.form == Form::letter && (form == Form::csiLetter || form == Form::ss3Letter));
        const bool matches = key.code == code && sameForm;
        if (!matches) continue;
        if (key.typed != 0)
            emitKey(decoder, out, std::string_view(&key.typed, 1));
        else
            emitScan(decoder, out, static_cast<int>(ctrl ? withCtrl(key.scan) : key.scan));
        return;
    }
}

// A key's sequence is read as it comes, with no allocation: no sequence of ours has more than
// three parameters or one intermediate, and those past the room kept mean nothing to us.
struct Csi {
    char privateMarker = 0;  // '<', '=', '>' or '?', or 0
    std::array<int, 8> params{};
    size_t paramCount = 0;
    std::array<char, 4> intermediates{};
    size_t intermediateCount = 0;
    char final = 0;
    int param(size_t i, int otherwise) const {
        return i < paramCount && params[i] >= 0 ? params[i] : otherwise;
    }
    void addParam(int value) {
        if (paramCount < params.size()) params[paramCount++] = value;
    }
    void addIntermediate(char byte) {
        if (intermediateCount < intermediates.size()) intermediates[intermediateCount++] = byte;
    }
    std::string_view intermediate() const { return {intermediates.data(), intermediateCount}; }
};

enum class Parse : uint8_t { complete, incomplete };

struct Token {
    Parse state = Parse::complete;
    size_t length = 0;
};

void typeCharacter(const InputDecoder& decoder, char32_t ch, DecodedInput& out);

// Keypad keys in the keyboard protocol's numbering, from 57399 on: digits, operators, Enter,
// then the keys that move.
constexpr char keypadTyped[] = "0123456789./*-+\r=";
constexpr Scan keypadMoves[] = {Scan::left,     Scan::right, Scan::up,  Scan::down,   Scan::pageUp,
                                Scan::pageDown, Scan::home,  Scan::end, Scan::insert, Scan::del};
constexpr int keypadFirst = 57399, keypadMovesFirst = 57417;

// A key as the keyboard protocol reports it (CSI code ; modifiers u): the Esc key, and keys
// held with Ctrl or Alt, which the protocol tells apart from the sequences they would be.
void mapKeyReport(const InputDecoder& decoder, int code, int modifiers, DecodedInput& out) {
    const int held = modifiers > 0 ? modifiers - 1 : 0;
    const bool shift = (held & 1) != 0, alt = (held & 2) != 0, ctrl = holdsCtrl(modifiers);
    if (code == 27) {
        emitKey(decoder, out, "\x1b");
    } else if (code == 9 && shift) {
        emitScan(decoder, out, static_cast<int>(Scan::shiftTab));
    } else if (code >= keypadFirst && code < keypadMovesFirst - 1) {
        emitKey(decoder, out, std::string_view(&keypadTyped[code - keypadFirst], 1));
    } else if (code >= keypadMovesFirst &&
               code < keypadMovesFirst + static_cast<int>(std::size(keypadMoves))) {
        const Scan move = keypadMoves[code - keypadMovesFirst];
        emitScan(decoder, out, static_cast<int>(ctrl ? withCtrl(move) : move));
    } else if (code > 0 && code < 0x80) {
        const char ascii = static_cast<char>(code);
        if (ctrl && !alt && controlByte(ascii) > 0)
            emitKey(decoder, out, std::string(1, static_cast<char>(controlByte(ascii))));
        else if (alt && !ctrl && altScanCode(ascii) >= 0)
            emitScan(decoder, out, altScanCode(ascii));
        else if (!ctrl && !alt)
            typeCharacter(decoder, static_cast<char32_t>(code), out);
    } else if (code >= 0x80 && code <= 0x10FFFF && !ctrl) {
        typeCharacter(decoder, static_cast<char32_t>(code), out);  // AltGr and Option letters
    }
}

void mapCsi(InputDecoder& decoder, const Csi& csi, DecodedInput& out) {
    if (csi.privateMarker == '?' && csi.final == 'u') {
        out.replies.push_back({TerminalReply::Kind::keyboardFlags, csi.param(0, 0), 0});
        return;
    }
    if (csi.privateMarker == 0 && csi.intermediateCount == 0 && csi.final == 'u') {
        mapKeyReport(decoder, csi.param(0, 0), csi.param(1, 1), out);
        return;
    }
    if (csi.privateMarker == '?' && csi.final == 'c') {
        out.replies.push_back({TerminalReply::Kind::deviceAttributes, 0, 0});
        return;
    }
    if (csi.privateMarker == '?' && csi.final == 'y' && csi.intermediate() == "$") {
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
    if (csi.privateMarker != 0 || csi.intermediateCount != 0) return;
    if (csi.final == 'R') {
        out.replies.push_back(
            {TerminalReply::Kind::cursorReport, csi.param(0, 1), csi.param(1, 1)});
        return;
    }
    if (csi.final == '~' && csi.param(0, 0) == 200) decoder.pasting = true;
    if (csi.final == '~' && csi.param(0, 0) == 201) decoder.pasting = false;
    // Finals without a key are focus events and the like.
    const bool ctrl = holdsCtrl(csi.param(1, 1));
    if (csi.final == '~')
        mapSequence(decoder, Form::tilde, csi.param(0, 0), out, ctrl);
    else
        mapSequence(decoder, Form::csiLetter, csi.final, out, ctrl);
}

// ESC [ ...: parameters, intermediates, one final byte. ESC [ M alone begins an X10 mouse
// report (terminals without SGR reporting), whose three bytes follow raw: the report is taken
// whole and gives nothing.
Token parseCsi(std::string_view in, size_t start, Csi& csi) {
    size_t i = start + 2;
    if (i < in.size() && in[i] == 'M') {
        if (i + 3 >= in.size()) return {Parse::incomplete, 0};
        return {Parse::complete, i + 4 - start};
    }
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
            csi.addParam(value);
            value = -1;
        } else if (byte >= 0x3C && byte <= 0x3F) {
            // private bytes inside the parameters: nothing of ours uses them
        } else if (byte >= 0x20 && byte <= 0x2F) {
            csi.addIntermediate(static_cast<char>(byte));
        } else if (byte >= 0x40 && byte <= 0x7E) {
            csi.addParam(value);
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
    char key = 0;
    if (ch == '\r' || ch == '\n')
        key = '\r';
    else if (ch == 0x7F || ch == '\b')
        key = '\b';
    else if (ch < 0x20)
        key = static_cast<char>(ch);  // NUL gives nothing: it would read as an extended key
    else if (const int byte = typedByteOf(decoder.codePage, ch); byte >= 0)
        key = static_cast<char>(byte);
    if (key != 0) emitKey(decoder, out, std::string_view(&key, 1));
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
                if (csi.privateMarker == '[')
                    mapSequence(decoder, Form::linuxConsole, csi.final, out);
                else
                    mapCsi(decoder, csi, out);
            }
            return token;
        }
        case 'O':
            if (start + 2 >= in.size()) return {Parse::incomplete, 0};
            mapSequence(decoder, Form::ss3Letter, in[start + 2], out);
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
    if (second == esc || static_cast<unsigned char>(second) < 0x20 ||
        static_cast<unsigned char>(second) >= 0x7F) {
        emitKey(decoder, out, "\x1b");  // a lone ESC, then whatever follows on its own
        return {Parse::complete, 1};
    }
    // Alt and a letter or digit, as ESC and the character.
    if (const int scan = altScanCode(second); scan >= 0) emitScan(decoder, out, scan);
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
    // Most reads are one key alone: a cursor key as CSI or SS3 and a letter, an editing key as
    // CSI, a digit and ~. They map at once, with nothing waiting or going on around them.
    const bool alone = decoder.pending.empty() && !decoder.pasting &&
                       decoder.skipping == InputDecoder::Skipping::nothing;
    if (alone && bytes.size() == 3 && bytes[0] == esc && (bytes[1] == '[' || bytes[1] == 'O') &&
        bytes[2] >= 'A' && bytes[2] <= 'Z' && bytes[2] != 'M' && bytes[2] != 'R') {
        mapSequence(decoder, bytes[1] == '[' ? Form::csiLetter : Form::ss3Letter, bytes[2], out);
        return;
    }
    if (alone && bytes.size() == 4 && bytes[0] == esc && bytes[1] == '[' && bytes[2] >= '1' &&
        bytes[2] <= '9' && bytes[3] == '~') {
        mapSequence(decoder, Form::tilde, bytes[2] - '0', out);
        return;
    }
    if (decoder.pasting && nowMs >= decoder.pasteBytesMs + pasteSilenceMs) decoder.pasting = false;
    const bool pastingBefore = decoder.pasting;
    const size_t keysBefore = out.keys.size();
    bytes.remove_prefix(skipRest(decoder, bytes));
    // A read is most often whole keys: it is parsed where it lies, and only an unfinished rest
    // is kept for the next one.
    const bool continuing = !decoder.pending.empty();
    if (continuing) decoder.pending.append(bytes);
    const std::string_view in = continuing ? std::string_view(decoder.pending) : bytes;
    size_t pos = 0;
    while (pos < in.size()) {
        const Token token = parseOne(decoder, in, pos, out);
        if (token.state == Parse::incomplete) break;
        pos += token.length;
    }
    if (continuing && pos > 0) {
        decoder.pending.erase(0, pos);
        decoder.pendingSinceMs = nowMs;
    } else if (!continuing && pos < in.size()) {
        decoder.pending.assign(in.substr(pos));
        decoder.pendingSinceMs = nowMs;
    }
    // Only the paste's own bytes keep it open: mouse reports or anything else that comes
    // meanwhile do not.
    if (decoder.pasting && (!pastingBefore || out.keys.size() > keysBefore))
        decoder.pasteBytesMs = nowMs;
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

namespace {

// How long what waits may wait for the rest of it.
int64_t pendingLimitMs(const InputDecoder& decoder) {
    return decoder.pending == "\x1b" && !decoder.keyReports ? escapeGraceMs : escapeTimeoutMs;
}

}  // namespace

std::optional<int64_t> inputDeadline(const InputDecoder& decoder) {
    std::optional<int64_t> deadline;
    if (decoder.pasting) deadline = decoder.pasteBytesMs + pasteSilenceMs;
    const int64_t pendingDeadline = decoder.pendingSinceMs + pendingLimitMs(decoder);
    if (!decoder.pending.empty() && (!deadline || pendingDeadline < *deadline))
        deadline = pendingDeadline;
    return deadline;
}

void expireInput(InputDecoder& decoder, int64_t nowMs, DecodedInput& out) {
    // A paste whose end marker never came ends with the silence after it.
    if (decoder.pasting && nowMs >= decoder.pasteBytesMs + pasteSilenceMs) decoder.pasting = false;
    if (decoder.pending.empty() || nowMs < decoder.pendingSinceMs + pendingLimitMs(decoder)) return;
    if (decoder.pending == "\x1b") emitKey(decoder, out, "\x1b");
    decoder.pending.clear();
}
