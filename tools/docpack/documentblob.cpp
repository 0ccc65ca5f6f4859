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

bool fail(TextConverter& c, int col, std::string message) {
    c.document.problem = DocumentProblem{c.lineNumber, col, std::move(message)};
    return false;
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
    if (c.blobBytes + openLine <= maxBlobSize) return true;
    return fail(c, c.charNumber > 0 ? c.charNumber : 1,
                "document needs more than the " + withThousands(maxBlobSize) +
                    " bytes a viewer can carry; reading stopped here");
}

bool fitsWithOpenLine(TextConverter& c) {
    return fits(c, c.line.empty() ? 0 : c.line.size() + 5);
}

void append(TextConverter& c, char byte) {
    ++c.column;
    if (c.skippingSpaces && byte == ' ') return;
    c.skippingSpaces = false;
    c.line += byte;
}

// One character of the text: false when it cannot be carried.
bool take(TextConverter& c, char32_t ch) {
    ++c.charNumber;
    if (ch == '\t') {
        do append(c, ' ');
        while (c.column % 8 != 0);
    } else if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) {
        return fail(
            c, c.charNumber,
            "control character " + describeCharacter(ch) + " cannot be shown; only tab is allowed");
    } else {
        const int byte = printableByteOf(ch);
        if (byte < 0)
            return fail(c, c.charNumber,
                        "character " + describeCharacter(ch) + " has no code page 437 form");
        append(c, static_cast<char>(byte));
    }
    if (!c.options.wrap && c.column > maxLineLength)
        return fail(c, c.charNumber,
                    "line is longer than " + std::to_string(maxLineLength) +
                        " characters (--wrap folds long lines)");
    if (c.options.wrap) fold(c);
    return true;
}

std::string invalidUtf8(uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return std::string("invalid UTF-8 (byte ") + text + ")";
}

}  // namespace

bool feedText(TextConverter& c, std::string_view piece) {
    if (c.document.problem) return false;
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
            if (result == Utf8Result::invalid)
                return fail(c, c.charNumber + 1, invalidUtf8(static_cast<uint8_t>(piece[start])));
        }
        if (!take(c, ch) || !fitsWithOpenLine(c)) return false;
    }
    return true;
}

ConvertedDocument finishText(TextConverter& c) {
    if (!c.document.problem) {
        if (!c.started) {  // a text shorter than a byte-order mark
            const std::string text = std::move(c.pending);
            c.pending.clear();
            c.started = true;
            feedText(c, text);
        }
        if (!c.document.problem && !c.pending.empty())
            fail(c, c.charNumber + 1, invalidUtf8(static_cast<uint8_t>(c.pending[0])));
        // Any character begins a line, which ends with the text.
        if (!c.document.problem && c.charNumber > 0 && fits(c, c.line.size() + 5)) endLine(c);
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

RegionSearch findDocumentRegion(const std::vector<uint8_t>& image) {
    const std::string_view marker(DOCUMENT_REGION_MARKER, documentRegionMarkerSize);
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    const size_t found = bytes.find(marker);
    if (found == std::string_view::npos) return {std::nullopt, "not a viewer: no document region"};
    if (bytes.find(marker, found + 1) != std::string_view::npos)
        return {std::nullopt, "not a viewer: more than one document region marker"};
    const size_t markerEnd = found + documentRegionMarkerSize;
    if (markerEnd < documentRegionSize)
        return {std::nullopt, "not a viewer: document region marker too close to the start"};
    return {markerEnd - documentRegionSize, ""};
}

void stampDocument(std::vector<uint8_t>& image, size_t regionOffset,
                   const std::vector<uint8_t>& blob) {
    const auto region = image.begin() + static_cast<ptrdiff_t>(regionOffset);
    std::fill(region,
              region + static_cast<ptrdiff_t>(documentRegionSize - documentRegionMarkerSize),
              uint8_t{0});
    std::copy(blob.begin(), blob.end(), region);
}
