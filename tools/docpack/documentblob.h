#pragma once
// The core of docpack: plain text into the lines a viewer can carry, lines into a
// DocumentBlob, and a blob into the document region of a built viewer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t maxLineLength = 80;
inline constexpr size_t maxBlobSize = 65536;

struct DocumentProblem {
    int line;  // 1-based
    int col;   // 1-based, in characters of the input line
    std::string message;
};

struct ConvertedDocument {
    std::vector<std::string> lines;  // code page 437, without line ends
    std::optional<DocumentProblem> problem;
};

// UTF-8 text (a leading BOM is skipped) into code page 437 lines. Line ends are LF, CR LF or
// CR, and a final one adds no empty line; tabs go to the next 8-column stop.
ConvertedDocument convertText(std::string_view text);

size_t blobSize(const std::vector<std::string>& lines);
// The blob: header, texts with their NULs, then the line table.
std::vector<uint8_t> buildBlob(const std::vector<std::string>& lines);
// Where the lines stop fitting into a viewer, if they do.
std::optional<DocumentProblem> blobProblem(const std::vector<std::string>& lines);

// Offset of the document region in a viewer's image, or an explanation why it has none.
struct RegionSearch {
    std::optional<size_t> offset;
    std::string problem;
};
RegionSearch findDocumentRegion(const std::vector<uint8_t>& image);
// Replaces the region's document with the blob; everything outside the region stays.
void stampDocument(std::vector<uint8_t>& image, size_t regionOffset,
                   const std::vector<uint8_t>& blob);
