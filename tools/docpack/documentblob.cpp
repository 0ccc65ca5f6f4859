#include "tools/docpack/documentblob.h"

#include <algorithm>
#include <cstdio>

#include "data/blobcheck.h"
#include "data/documentregion.h"
#include "platform/codepage437.h"

namespace {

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

void putLittleEndian(std::vector<uint8_t>& blob, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        blob[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// kept: the problem is told even after the first problemsKept (the one that stops reading).
void note(TextConverter& c, int col, std::string message, bool kept = false) {
    ++c.refusedBytes;
    if (c.document.problems.size() < problemsKept || kept)
        c.document.problems.push_back({c.lineNumber, col, std::move(message)});
    ++c.document.problemCount;
}

struct StandIn {
    char32_t ch;
    std::string_view by;
};
// What typography has that code page 437 has not, and what stands in for it. The bullet
// becomes the code page's bullet operator; its own bullet is a control byte's picture.
constexpr StandIn standIns[] = {
    {0x2010, "-"},   {0x2011, "-"},   {0x2012, "-"},    {0x2013, "-"},   {0x2014, "-"},
    {0x2015, "-"},   {0x2212, "-"},   {0x2018, "'"},    {0x2019, "'"},   {0x201A, "'"},
    {0x201B, "'"},   {0x2032, "'"},   {0x201C, "\""},   {0x201D, "\""},  {0x201E, "\""},
    {0x201F, "\""},  {0x2033, "\""},  {0x2039, "<"},    {0x203A, ">"},   {0x2026, "..."},
    {0x00A9, "(c)"}, {0x00AE, "(R)"}, {0x2122, "(TM)"}, {0x20AC, "EUR"}, {0x00D7, "x"},
    {0x00A0, " "},   {0x2002, " "},   {0x2003, " "},    {0x2009, " "},   {0x202F, " "},
    {0x00AD, ""},    {0x200B, ""},    {0x2022, "\xF9"}, {0x2192, "->"},  {0x2190, "<-"},
    {0x2194, "<->"}, {0x21D2, "=>"},  {0x21D0, "<="},
};

// The control byte whose picture the character is (the code page shows 0x01 as a smiling
// face), or 0.
int controlPictureOf(char32_t ch) {
    for (int byte = 1; byte < 0x80; byte = byte == 0x1F ? 0x7F : byte + 1)
        if (glyphOf(static_cast<uint8_t>(byte)) == ch) return byte;
    return 0;
}

void countReplacement(TextConverter& c, char32_t ch, std::string_view by) {
    for (Replacement& replacement : c.document.replacements)
        if (replacement.ch == ch) {
            ++replacement.count;
            return;
        }
    c.document.replacements.push_back({ch, by, 1});
}

// A line that has grown past 80 characters is folded at once, at the last space that lets its
// first part fit (a word longer than a line is cut), so that a long line costs no more than a
// short one.
void fold(TextConverter& c) {
    std::string& line = c.line;
    while (line.size() > maxLineLength) {
        size_t cut = line.rfind(' ', maxLineLength);
        size_t next = cut;
        if (cut == std::string::npos || line.find_first_not_of(' ') >= cut) {
            cut = next = maxLineLength;
        } else {
            while (cut > 0 && line[cut - 1] == ' ') --cut;
            next = line.find_first_not_of(' ', next);
        }
        c.document.lines.push_back(line.substr(0, cut));
        c.blobBytes += cut + 5;
        c.skippingSpaces = next == std::string::npos;
        line.erase(0, c.skippingSpaces ? line.size() : next);
    }
}

void endLine(TextConverter& c) {
    c.lineTooLong = false;
    c.document.lines.push_back(c.line);
    c.blobBytes += c.line.size() + 5;
    c.line.clear();
    c.column = 0;
    ++c.lineNumber;
    c.charNumber = 0;
    c.skippingSpaces = false;
}

// Whether the lines so far and the open one (once ended) still fit a viewer.
bool fits(TextConverter& c, size_t openLine) {
    if (c.blobBytes + c.refusedBytes + openLine <= maxBlobSize) return true;
    note(c, c.charNumber > 0 ? c.charNumber : 1,
         "document needs more than the " + withThousands(maxBlobSize) +
             " bytes a viewer can carry; reading stopped here",
         true);
    c.stopped = true;
    return false;
}

bool fitsWithOpenLine(TextConverter& c) {
    return fits(c, c.line.empty() ? 0 : c.line.size() + 5);
}

void append(TextConverter& c, char byte) {
    if (!c.options.wrap && c.column == maxLineLength) {
        if (!c.lineTooLong)
            note(c, c.charNumber,
                 "line is longer than " + std::to_string(maxLineLength) +
                     " characters (--wrap folds long lines)");
        else
            ++c.refusedBytes;
        c.lineTooLong = true;
        return;
    }
    ++c.column;
    if (c.skippingSpaces && byte == ' ') return;
    c.skippingSpaces = false;
    c.line += byte;
}

// One character of the text; what cannot be carried is noted and left out.
void take(TextConverter& c, char32_t ch) {
    ++c.charNumber;
    const std::optional<std::string_view> standIn =
        c.options.strict ? std::nullopt : standInFor(ch);
    if (ch == '\t') {
        do append(c, ' ');
        while (c.column % 8 != 0 && !c.lineTooLong);
    } else if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) {
        note(
            c, c.charNumber,
            "control character " + describeCharacter(ch) + " cannot be shown; only tab is allowed");
    } else if (standIn) {
        countReplacement(c, ch, *standIn);
        for (const char byte : *standIn) append(c, byte);
    } else if (const int byte = printableByteOf(ch); byte >= 0) {
        append(c, static_cast<char>(byte));
    } else if (const int control = controlPictureOf(ch); control != 0) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", control);
        note(c, c.charNumber,
             "character " + describeCharacter(ch) +
                 " is code page 437's picture of the control byte " + code +
                 ", and a viewer carries only printable bytes");
    } else {
        note(c, c.charNumber, "character " + describeCharacter(ch) + " has no code page 437 form");
    }
    if (c.options.wrap) fold(c);
}

std::string invalidUtf8(uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return std::string("invalid UTF-8 (byte ") + text + ")";
}

}  // namespace

std::optional<std::string_view> standInFor(char32_t ch) {
    for (const StandIn& standIn : standIns)
        if (standIn.ch == ch) return standIn.by;
    return std::nullopt;
}

bool feedText(TextConverter& c, std::string_view piece) {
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
            ch = code < 0x80 ? code : glyphOf(code);
        } else {
            const size_t start = pos;
            const Utf8Result result = decodeUtf8(piece, pos, ch);
            if (result == Utf8Result::incomplete) {
                c.pending = piece.substr(start);
                return true;
            }
            if (result == Utf8Result::invalid) {
                note(c, ++c.charNumber, invalidUtf8(static_cast<uint8_t>(piece[start])));
                continue;
            }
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
            feedText(c, text);
        }
        if (!c.pending.empty())
            note(c, ++c.charNumber, invalidUtf8(static_cast<uint8_t>(c.pending[0])));
        // Any character begins a line, which ends with the text.
        if (!c.stopped && c.charNumber > 0 && fits(c, c.line.size() + 5)) endLine(c);
    }
    return std::move(c.document);
}

ConvertedDocument convertText(std::string_view text, const ConvertOptions& options) {
    TextConverter converter;
    converter.options = options;
    feedText(converter, text);
    return finishText(converter);
}

std::string linesAsUtf8(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        for (const char byte : line) text += glyphUtf8(static_cast<uint8_t>(byte));
        text += '\n';
    }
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

size_t blobSize(const std::vector<std::string>& lines) {
    size_t size = 6;
    for (const std::string& line : lines) size += line.size() + 1 + 4;
    return size;
}

std::vector<uint8_t> buildBlob(const std::vector<std::string>& lines) {
    std::vector<uint8_t> blob(blobSize(lines));
    const size_t tableOffset = blob.size() - 4 * lines.size();
    putLittleEndian(blob, 0, static_cast<uint32_t>(tableOffset), 4);
    putLittleEndian(blob, 4, static_cast<uint32_t>(lines.size()), 2);
    size_t at = 6;
    for (size_t i = 0; i < lines.size(); ++i) {
        putLittleEndian(blob, tableOffset + 4 * i, static_cast<uint32_t>(at), 4);
        std::copy(lines[i].begin(), lines[i].end(), blob.begin() + static_cast<ptrdiff_t>(at));
        at += lines[i].size() + 1;
    }
    return blob;
}

ReadDocument readBlob(const uint8_t* region, size_t size) {
    if (const std::string fault = blobFault(region, size); !fault.empty())
        return {std::nullopt, "damaged document: " + fault};
    const size_t table = (region[0] | region[1] << 8);
    const size_t count = region[4] | region[5] << 8;
    std::vector<std::string> lines;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = region + table + 4 * i;
        lines.emplace_back(reinterpret_cast<const char*>(region + (entry[0] | entry[1] << 8)));
    }
    return {lines, ""};
}

RegionSearch findRegion(const std::vector<uint8_t>& image, std::string_view marker,
                        size_t regionSize, const std::string& what) {
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    const size_t found = bytes.find(marker);
    if (found == std::string_view::npos) return {std::nullopt, "not a viewer: no " + what};
    if (bytes.find(marker, found + 1) != std::string_view::npos)
        return {std::nullopt, "not a viewer: more than one " + what + " marker"};
    const size_t markerEnd = found + marker.size();
    if (markerEnd < regionSize)
        return {std::nullopt, "not a viewer: " + what + " marker too close to the start"};
    return {markerEnd - regionSize, ""};
}

RegionSearch findDocumentRegion(const std::vector<uint8_t>& image) {
    return findRegion(image, std::string_view(DOCUMENT_REGION_MARKER, documentRegionMarkerSize),
                      documentRegionSize, "document region");
}

void stampDocument(std::vector<uint8_t>& image, size_t regionOffset,
                   const std::vector<uint8_t>& blob) {
    const auto region = image.begin() + static_cast<ptrdiff_t>(regionOffset);
    std::fill(region,
              region + static_cast<ptrdiff_t>(documentRegionSize - documentRegionMarkerSize),
              uint8_t{0});
    std::copy(blob.begin(), blob.end(), region);
}
