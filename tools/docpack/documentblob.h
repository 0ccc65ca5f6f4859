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

// A character that has no code page 437 form but an obvious stand-in, and how often the
// text had it.
struct Replacement {
    char32_t ch;
    std::string_view by;  // code page 437
    size_t count;
};

inline constexpr size_t problemsKept = 20;

struct ConvertedDocument {
    std::vector<std::string> lines;  // code page 437, without line ends
    // Everything the text has that a viewer cannot carry, the first problemsKept of them in
    // the order of the text, and the one that stopped the reading, if any; problemCount
    // counts them all.
    std::vector<DocumentProblem> problems;
    size_t problemCount = 0;
    std::vector<Replacement> replacements;  // in the order first met
};

struct ConvertOptions {
    bool cp437 = false;   // the text is code page 437 already, not UTF-8
    bool wrap = false;    // fold lines longer than 80 characters at word boundaries
    bool strict = false;  // refuse what has no code page 437 form instead of replacing it
};

// The stand-in of a character without a code page 437 form (dashes, quotes, the ellipsis,
// signs, odd spaces, arrows), or nothing.
std::optional<std::string_view> standInFor(char32_t ch);

// Text (UTF-8 with an optional BOM, or code page 437) into code page 437 lines, converted as
// it arrives, so that a reader stops as soon as the document can no longer fit a viewer. Line
// ends are LF, CR LF or CR, and a final one adds no empty line; tabs go to the next 8-column
// stop; trailing spaces stay.
struct TextConverter {
    ConvertOptions options;
    ConvertedDocument document;
    std::string line;   // the line being read, folded where --wrap folds it
    size_t column = 0;  // characters of the input line so far, for tab stops
    int lineNumber = 1;
    int charNumber = 0;    // characters of the input line read so far
    size_t blobBytes = 6;  // the blob of the lines ended so far
    // Characters left out for a problem, each counted as the byte it would have taken, so
    // that a text of nothing but problems still ends where a carried one would.
    size_t refusedBytes = 0;
    std::string pending;          // the start of a character that the next piece completes
    bool started = false;         // a byte-order mark has been looked for
    bool afterCr = false;         // an LF now ends no line: it is the second half of CR LF
    bool skippingSpaces = false;  // the spaces at a fold belong to neither part
    bool lineTooLong = false;     // reported for the line being read
    bool stopped = false;         // the document cannot fit: nothing more is read
};
// Takes the next piece of the text; false once the document can no longer fit, which ends
// the reading. Other problems are noted and the reading goes on, so that all are told.
bool feedText(TextConverter& converter, std::string_view piece);
// Ends the text: the lines, and the problems if it has any.
ConvertedDocument finishText(TextConverter& converter);
ConvertedDocument convertText(std::string_view text, const ConvertOptions& options = {});
// The lines as UTF-8 text, each followed by a line feed.
std::string linesAsUtf8(const std::vector<std::string>& lines);

size_t blobSize(const std::vector<std::string>& lines);
// 65536 as "65,536", as docpack writes byte counts.
std::string withThousands(size_t value);
// The blob: header, texts with their NULs, then the line table.
std::vector<uint8_t> buildBlob(const std::vector<std::string>& lines);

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
// The region of regionSize bytes whose unread tail ends with marker; what names it in a
// problem ("document region").
RegionSearch findRegion(const std::vector<uint8_t>& image, std::string_view marker,
                        size_t regionSize, const std::string& what);
// Replaces the region's document with the blob; everything outside the region stays.
void stampDocument(std::vector<uint8_t>& image, size_t regionOffset,
                   const std::vector<uint8_t>& blob);
