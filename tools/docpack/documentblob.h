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

struct ConvertOptions {
    bool cp437 = false;  // the text is code page 437 already, not UTF-8
    bool wrap = false;   // fold lines longer than 80 characters at word boundaries
};

// Text (UTF-8 with an optional BOM, or code page 437) into code page 437 lines. Line ends are
// LF, CR LF or CR, and a final one adds no empty line; tabs go to the next 8-column stop;
// trailing spaces stay.
ConvertedDocument convertText(std::string_view text, const ConvertOptions& options = {});
// The lines as UTF-8 text, each followed by a line feed.
std::string linesAsUtf8(const std::vector<std::string>& lines);

size_t blobSize(const std::vector<std::string>& lines);
// 65536 as "65,536", as docpack writes byte counts.
std::string withThousands(size_t value);
// The blob: header, texts with their NULs, then the line table.
std::vector<uint8_t> buildBlob(const std::vector<std::string>& lines);
// Where the lines stop fitting into a viewer, if they do.
std::optional<DocumentProblem> blobProblem(const std::vector<std::string>& lines);

// The lines of the blob at the start of a document region, read with the viewer's rules
// but with every offset checked, since the file may be anything.
struct ReadDocument {
    std::optional<std::vector<std::string>> lines;
    std::string problem;
};
ReadDocument readBlob(const uint8_t* region, size_t size);

// Offset of the document region in a viewer's image, or an explanation why it has none.
struct RegionSearch {
    std::optional<size_t> offset;
    std::string problem;
};
RegionSearch findDocumentRegion(const std::vector<uint8_t>& image);
// Replaces the region's document with the blob; everything outside the region stays.
void stampDocument(std::vector<uint8_t>& image, size_t regionOffset,
                   const std::vector<uint8_t>& blob);
