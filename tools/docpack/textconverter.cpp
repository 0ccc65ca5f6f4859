#include "tools/docpack/textconverter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "data/codepages.h"
#include "data/standins.h"

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr char32_t backspace = 0x08;

std::string describeCharacter(char32_t ch) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
    std::string text = code;
    if (ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0)) {
        text += " '";
        appendUtf8(text, ch);
        text += "'";
    }
    return text;
}

size_t limitOf(const TextConverter& c) {
    return c.options.split ? maxBlobSize * maxSplitParts : maxBlobSize;
}

size_t widthOf(const TextConverter& c) {
    return c.options.wrapWidth > 0 ? c.options.wrapWidth : maxLineLength;
}

// A problem is told once, where it was first met, with how often the text has it: problems
// that read the same (the same character, the same kind of fault) are one. stop: the problem
// that ended the conversion, told even after the first problemsKept.
void note(TextConverter& c, int col, std::string message, bool perLine = false, bool stop = false) {
    ConvertedDocument& d = c.document;
    for (DocumentProblem& problem : d.problems)
        if (problem.message == message) {
            ++problem.count;
            return;
        }
    if (d.problems.size() < problemsKept || stop) {
        ++d.problemCount;
        d.problems.push_back({c.lineNumber, col, std::move(message), 1, perLine});
        return;
    }
    // Those past the first ones are only counted, each once; a text of more distinct problems
    // than this is no text for a viewer, and is counted in occurrences from there on.
    constexpr size_t remembered = 10000;
    if (c.untold.size() < remembered ? c.untold.insert(std::move(message)).second
                                     : c.untold.count(message) == 0)
        ++d.problemCount;
}

void refuse(TextConverter& c, int col, std::string message) {
    ++c.refusedBytes;
    note(c, col, std::move(message));
}

// The control byte whose picture the character is (the code page shows 0x01 as a smiling
// face), or 0.
int controlPictureOf(char32_t ch) {
    for (int byte = 1; byte < 0x80; byte = byte == 0x1F ? 0x7F : byte + 1)
        if (glyphOf(CodePage::cp437, static_cast<uint8_t>(byte)) == ch) return byte;
    return 0;
}

// A line that has grown past its width is folded at once, at the last space that lets its
// first part fit (a word longer than a line is cut), so that a long line costs no more than a
// short one. The continuations keep the line's indentation, unless that takes half the line.
void fold(TextConverter& c) {
    const size_t width = widthOf(c);
    const size_t keep = c.indent < width / 2 ? c.indent : 0;
    std::string& line = c.line;
    while (line.size() > width) {
        size_t cut = line.rfind(' ', width);
        size_t next = cut;
        if (cut == std::string::npos || line.find_first_not_of(' ') >= cut) {
            cut = next = width;
        } else {
            while (cut > 0 && line[cut - 1] == ' ') --cut;
            next = line.find_first_not_of(' ', next);
        }
        c.document.lines.push_back(line.substr(0, cut));
        c.blobBytes += cut + 5;
        c.skippingSpaces = next == std::string::npos;
        line = std::string(keep, ' ') + (c.skippingSpaces ? "" : line.substr(next));
    }
}

bool holdsALetter(std::string_view line, CodePage page) {
    return std::any_of(line.begin(), line.end(), [&](char ch) {
        const auto byte = static_cast<uint8_t>(ch);
        return std::isalpha(byte) != 0 || (byte >= 0x80 && typedAsText(page, byte));
    });
}

// "VIM(1)   General Commands Manual   VIM(1)": the same NAME(SECTION) at both ends.
bool isManualHeader(std::string_view line) {
    const size_t start = line.find_first_not_of(' '), end = line.find_last_not_of(' ');
    if (start == std::string_view::npos) return false;
    const size_t firstEnd = std::min(line.find(' ', start), line.size());
    const size_t lastStart = line.rfind(' ', end) + 1;
    const std::string_view first = line.substr(start, firstEnd - start);
    const std::string_view last = line.substr(lastStart, end + 1 - lastStart);
    const size_t paren = first.find('(');
    return lastStart > firstEnd && first == last && paren != std::string_view::npos && paren > 0 &&
           first.size() > paren + 2 && first.back() == ')';
}

// Whether the line just read names the text; a manual page's header is kept in case no NAME
// heading follows it.
void lookForTitle(TextConverter& c) {
    using ManualPage = TextConverter::ManualPage;
    if (c.inputLine.find_first_not_of(' ') == std::string::npos) return;
    if (!holdsALetter(c.inputLine, c.options.codePage)) {
        c.document.titleSkippedLines = true;  // a rule, a row of signs or of digits
        return;
    }
    const auto titled = [&](std::string line, std::string asWritten, int number) {
        c.document.firstLine = std::move(line);
        c.document.firstLineAsWritten = std::move(asWritten);
        c.document.titleLineNumber = number;
    };
    if (c.manualPage == ManualPage::none && isManualHeader(c.inputLine)) {
        c.manualPage = ManualPage::header;
        c.header = c.inputLine, c.headerAsWritten = c.inputLineAsWritten;
        c.headerLineNumber = c.lineNumber;
    } else if (c.manualPage == ManualPage::header && c.inputLine[0] != ' ') {
        c.manualPage = ManualPage::name;  // the first heading, NAME in any language
    } else {
        titled(c.inputLine, c.inputLineAsWritten, c.lineNumber);
    }
    if (c.manualPage != ManualPage::none) c.document.titleSkippedLines = true;
}

void endLine(TextConverter& c) {
    if (c.document.firstLine.empty()) lookForTitle(c);
    c.inputLine.clear();
    c.inputLineAsWritten.clear();
    // A fold at the spaces that end the line leaves no continuation.
    const bool onlyFoldedSpaces =
        c.skippingSpaces && c.line.find_first_not_of(' ') == std::string::npos;
    if (!onlyFoldedSpaces) {
        c.document.lines.push_back(c.line);
        c.blobBytes += c.line.size() + 5;
    }
    c.lineTooLong = false;
    c.line.clear();
    c.column = 0;
    c.indent = 0;
    c.indenting = true;
    ++c.lineNumber;
    c.charNumber = 0;
    c.skippingSpaces = false;
}

// Whether the lines so far and the open one (once ended) still fit.
bool fits(TextConverter& c, size_t openLine) {
    if (c.blobBytes + c.refusedBytes + openLine <= limitOf(c)) return true;
    note(c, c.charNumber > 0 ? c.charNumber : 1,
         c.options.split ? "the text does not fit " + std::to_string(maxSplitParts) +
                               " viewers; reading stopped here"
                         : "the text does not fit one viewer; reading stopped here",
         false, true);
    c.stopped = true;
    return false;
}

bool fitsWithOpenLine(TextConverter& c) {
    return fits(c, c.line.empty() ? 0 : c.line.size() + 5);
}

void append(TextConverter& c, char byte) {
    if (c.options.wrapWidth == 0 && c.column == maxLineLength) {
        if (!c.lineTooLong)
            note(c, c.charNumber,
                 "line is longer than " + std::to_string(maxLineLength) +
                     " characters (--wrap folds long lines)",
                 true);
        ++c.refusedBytes;
        c.lineTooLong = true;
        return;
    }
    ++c.column;
    // Enough of it for any title a page can show.
    constexpr size_t longestTitle = 4 * maxLineLength;
    if (c.document.firstLine.empty() && c.inputLine.size() < longestTitle) c.inputLine += byte;
    if (c.indenting && byte == ' ')
        ++c.indent;
    else
        c.indenting = false;
    if (c.skippingSpaces && byte == ' ') return;
    c.skippingSpaces = false;
    c.line += byte;
}

// One character of the text; what cannot be carried is noted and left out.
void take(TextConverter& c, char32_t ch) {
    // A letter and a combining mark after it are the one letter the page has for them (e and
    // U+0301 are é), in place of the letter already taken. Every such mark is a combining
    // diacritical mark: other characters, most of any text, are not looked up.
    const bool diacritical = ch >= 0x0300 && ch <= 0x036F;
    if (const char32_t composed = diacritical ? composedOf(c.previous, ch) : 0; composed != 0) {
        const int letter = printableByteOf(c.options.codePage, c.previous);
        const int byte = printableByteOf(c.options.codePage, composed);
        if (letter >= 0 && byte >= 0 && !c.line.empty() &&
            static_cast<uint8_t>(c.line.back()) == letter) {
            c.line.back() = static_cast<char>(byte);
            if (!c.inputLine.empty()) c.inputLine.back() = static_cast<char>(byte);
            c.previous = composed;
            return;
        }
    }
    ++c.charNumber;
    const auto printable = [](char32_t letter) { return letter >= 0x21 && letter != 0x7F; };
    if (c.struckOver != 0 && printable(ch) && (ch == c.struckOver || c.struckOver == '_'))
        c.backspaces = true;
    c.struckOver = ch == backspace && printable(c.previous) ? c.previous : 0;
    c.previous = ch;
    if (c.document.firstLine.empty() && c.inputLineAsWritten.size() < 4 * 4 * maxLineLength)
        appendUtf8(c.inputLineAsWritten, ch == '\t' ? U' ' : ch);
    // Printable ASCII, most of any text, is its own code page 437 byte and needs no stand-in.
    if (ch >= 0x20 && ch < 0x7F) {
        append(c, static_cast<char>(ch));
        if (c.options.wrapWidth > 0) fold(c);
        return;
    }
    const CodePage page = c.options.codePage;
    const int byte = printableByteOf(page, ch);
    const std::optional<std::string> found = standInFor(ch, page);
    const std::optional<std::string> standIn = c.options.strict ? std::nullopt : found;
    if (ch == '\t') {
        do append(c, ' ');
        while (c.column % 8 != 0 && !c.lineTooLong);
    } else if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) {
        refuse(
            c, c.charNumber,
            "control character " + describeCharacter(ch) + " cannot be shown; only tab is allowed");
    } else if (standIn) {
        countReplacement(c.document.replacements, ch, *standIn);
        for (const char coded : *standIn) append(c, coded);
    } else if (byte >= 0) {
        append(c, static_cast<char>(byte));
    } else if (const int control = controlPictureOf(ch); control != 0) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", control);
        refuse(c, c.charNumber,
               "character " + describeCharacter(ch) +
                   " is code page 437's picture of the control byte " + code +
                   ", and a viewer carries only printable bytes");
    } else {
        refuse(c, c.charNumber,
               "character " + describeCharacter(ch) + " has no code page " +
                   std::to_string(static_cast<int>(page)) + " form" +
                   (c.options.strict && found ? " (--strict refuses stand-ins)" : ""));
    }
    if (c.options.wrapWidth > 0) fold(c);
}

std::string invalidUtf8(uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return std::string("invalid UTF-8 (byte ") + text + ")";
}

void countText(TextConverter& c, std::string_view piece) {
    c.textBytes += piece.size();
    c.textLines += static_cast<size_t>(std::count(piece.begin(), piece.end(), '\n'));
}

}  // namespace

bool feedText(TextConverter& c, std::string_view piece) {
    c.document.codePage = c.options.codePage;
    countText(c, piece);
    if (c.stopped) return false;
    std::string joined;
    if (!c.pending.empty()) {
        joined = c.pending + std::string(piece);
        piece = joined;
        c.pending.clear();
    }
    size_t pos = 0;
    if (!c.started && !c.options.cp437) {
        if (piece.size() < byteOrderMark.size() && byteOrderMark.substr(0, piece.size()) == piece) {
            c.pending = piece;
            return true;
        }
        if (piece.substr(0, byteOrderMark.size()) == byteOrderMark) pos = byteOrderMark.size();
    }
    c.started = true;
    while (pos < piece.size()) {
        const char byte = piece[pos];
        if (byte == '\n' || byte == '\r') {
            ++pos;
            if (byte == '\n' && c.afterCr) {
                c.afterCr = false;
                continue;
            }
            c.afterCr = byte == '\r';
            if (!fits(c, c.line.size() + 5)) return false;
            endLine(c);
            continue;
        }
        c.afterCr = false;
        char32_t ch = 0;
        if (c.options.cp437) {
            const auto code = static_cast<uint8_t>(piece[pos++]);
            ch = code < 0x80 ? code : glyphOf(CodePage::cp437, code);
        } else {
            const size_t start = pos;
            const Utf8Result result = decodeUtf8(piece, pos, ch);
            if (result == Utf8Result::incomplete) {
                c.pending = piece.substr(start);
                return true;
            }
            if (result == Utf8Result::invalid) {
                c.invalidUtf8 = true;
                refuse(c, ++c.charNumber, invalidUtf8(static_cast<uint8_t>(piece[start])));
                continue;
            }
            c.multiByteUtf8 = c.multiByteUtf8 || ch >= 0x80;
        }
        take(c, ch);
        if (!fitsWithOpenLine(c)) return false;
    }
    return true;
}

ConvertedDocument finishText(TextConverter& c) {
    if (!c.stopped) {
        if (!c.started) {  // a text shorter than a byte-order mark
            const std::string text = std::move(c.pending);
            c.pending.clear();
            c.started = true;
            c.textBytes -= text.size();  // counted once already
            feedText(c, text);
        }
        if (!c.pending.empty()) {
            c.invalidUtf8 = true;
            refuse(c, ++c.charNumber, invalidUtf8(static_cast<uint8_t>(c.pending[0])));
        }
        // Any character begins a line, which ends with the text.
        if (!c.stopped && c.charNumber > 0 && fits(c, c.line.size() + 5)) endLine(c);
    }
    if (c.document.firstLine.empty() && c.manualPage != TextConverter::ManualPage::none) {
        c.document.firstLine = c.header;
        c.document.firstLineAsWritten = c.headerAsWritten;
        c.document.titleLineNumber = c.headerLineNumber;
    }
    std::vector<std::string>& hints = c.document.hints;
    if (c.stopped && !c.options.split)
        hints.push_back("the text is " +
                        (c.endUnknown ? "more than " + withThousands(c.textBytes) + " bytes"
                                      : withThousands(c.textBytes) + " bytes in " +
                                            withThousands(c.textLines) + " lines") +
                        ", and one viewer carries " + withThousands(maxBlobSize) +
                        " bytes of document (its characters and 5 bytes a line): "
                        "--split makes a viewer of each part");
    if (c.invalidUtf8 && !c.multiByteUtf8)
        hints.push_back(
            "the text is not UTF-8; if it was written for DOS (code page 437), "
            "give --cp437");
    if (c.backspaces)
        hints.push_back(
            "the text has backspace overstrikes, as manual pages are printed: "
            "col -b takes them out (man ls | col -b > ls.txt)");
    return std::move(c.document);
}

ConvertedDocument convertText(std::string_view text, const ConvertOptions& options) {
    TextConverter converter;
    converter.options = options;
    feedText(converter, text);
    return finishText(converter);
}

std::string linesAsUtf8(const std::vector<std::string>& lines, CodePage page) {
    std::string text;
    for (const std::string& line : lines) text.append(utf8Of(page, line)).append("\n");
    return text;
}

std::string withThousands(size_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}
