#include "tools/docpack/documentblob.h"

#include <algorithm>
#include <cstdio>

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

// Folds a line at the last space that lets a part fit; a word longer than a line is cut.
void foldInto(std::vector<std::string>& lines, std::string line) {
    while (line.size() > maxLineLength) {
        size_t cut = line.rfind(' ', maxLineLength);
        size_t next = cut;
        if (cut == std::string::npos || line.find_first_not_of(' ') >= cut) {
            cut = next = maxLineLength;
        } else {
            while (cut > 0 && line[cut - 1] == ' ') --cut;
            next = line.find_first_not_of(' ', next);
        }
        lines.push_back(line.substr(0, cut));
        line.erase(0, next == std::string::npos ? line.size() : next);
    }
    lines.push_back(line);
}

}  // namespace

ConvertedDocument convertText(std::string_view text, const ConvertOptions& options) {
    ConvertedDocument result;
    size_t pos = 0;
    if (!options.cp437 && text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
    std::string line;
    int lineNumber = 1;
    int charNumber = 0;  // characters of the input line read so far
    auto fail = [&](int col, std::string message) {
        result.problem = DocumentProblem{lineNumber, col, std::move(message)};
        return result;
    };
    auto endLine = [&] {
        if (options.wrap)
            foldInto(result.lines, line);
        else
            result.lines.push_back(line);
        line.clear();
        ++lineNumber;
        charNumber = 0;
    };
    while (pos < text.size()) {
        if (text[pos] == '\n' || text[pos] == '\r') {
            pos += text.substr(pos, 2) == "\r\n" ? 2 : 1;
            endLine();
            continue;
        }
        char32_t ch = 0;
        const size_t start = pos;
        ++charNumber;
        if (options.cp437) {
            const auto byte = static_cast<uint8_t>(text[pos++]);
            ch = byte < 0x80 ? byte : glyphOf(byte);
        } else if (decodeUtf8(text, pos, ch) != Utf8Result::ok) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<uint8_t>(text[start]));
            return fail(charNumber, std::string("invalid UTF-8 (byte ") + byte + ")");
        }
        if (ch == '\t') {
            do line += ' ';
            while (line.size() % 8 != 0);
        } else if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) {
            return fail(charNumber, "control character " + describeCharacter(ch) +
                                        " cannot be shown; only tab is allowed");
        } else {
            const int byte = printableByteOf(ch);
            if (byte < 0)
                return fail(charNumber,
                            "character " + describeCharacter(ch) + " has no code page 437 form");
            line += static_cast<char>(byte);
        }
        if (!options.wrap && line.size() > maxLineLength)
            return fail(charNumber, "line is longer than " + std::to_string(maxLineLength) +
                                        " characters (--wrap folds long lines)");
    }
    if (!line.empty()) endLine();
    return result;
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

std::optional<DocumentProblem> blobProblem(const std::vector<std::string>& lines) {
    const size_t total = blobSize(lines);
    if (total <= maxBlobSize) return std::nullopt;
    size_t size = 6;
    size_t firstUnfit = 0;
    while (size + lines[firstUnfit].size() + 5 <= maxBlobSize)
        size += lines[firstUnfit++].size() + 5;
    return DocumentProblem{static_cast<int>(firstUnfit + 1), 1,
                           "document needs " + withThousands(total) + " bytes, " +
                               withThousands(total - maxBlobSize) + " more than the " +
                               withThousands(maxBlobSize) +
                               " a viewer can carry; it stops fitting at this line"};
}

ReadDocument readBlob(const uint8_t* region, size_t size) {
    const size_t limit = std::min(size, maxBlobSize);
    const auto number = [region](size_t at, int bytes) {
        uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | region[at + static_cast<size_t>(i)];
        return value;
    };
    if (limit < 6) return {std::nullopt, "document region too small"};
    const size_t table = number(0, 4) & 0xFFFF;
    const size_t count = number(4, 2);
    if (count > 32767 || table + 4 * count > limit)
        return {std::nullopt, "damaged document: its line table lies outside the document"};
    std::vector<std::string> lines;
    for (size_t i = 0; i < count; ++i) {
        const size_t start = number(table + 4 * i, 4) & 0xFFFF;
        size_t end = start;
        while (end < limit && region[end] != 0) ++end;
        if (end >= limit)
            return {std::nullopt,
                    "damaged document: line " + std::to_string(i + 1) + " has no end"};
        lines.emplace_back(reinterpret_cast<const char*>(region + start), end - start);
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
