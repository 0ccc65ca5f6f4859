#pragma once
// Plain text into the lines a viewer can carry: a code page's bytes, at most 80 characters a line,
// the whole within the 65,536 bytes of a document (or, split, within a few hundred of them).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "data/codepages.h"
#include "data/standins.h"
#include "tools/docpack/documentblob.h"

inline constexpr size_t maxLineLength = 80;
// A text split into viewers may fill this many of them at most.
inline constexpr size_t maxSplitParts = 256;

// Something a viewer cannot carry, told once with the place it was first met and how often
// the text has it.
struct DocumentProblem {
    int line;  // 1-based
    int col;   // 1-based, in characters of the input line
    std::string message;
    size_t count = 1;
    bool perLine = false;  // counted in lines, not in occurrences
};

inline constexpr size_t problemsKept = 20;

struct ConvertedDocument {
    CodePage codePage = CodePage::cp437;
    std::vector<std::string> lines;  // in the code page, without line ends
    // Everything the text has that a viewer cannot carry, the first problemsKept distinct
    // ones in the order of the text, and the one that stopped the reading, if any;
    // problemCount counts the distinct ones.
    std::vector<DocumentProblem> problems;
    size_t problemCount = 0;
    std::vector<Replacement> replacements;  // in the order first met
    std::vector<std::string> hints;         // what the author could do about the problems
    // The line a reader would call the text by, as the text has it (before any fold, up to a
    // few lines' worth): its first that holds a letter, so not a rule of ____ or ====; in a
    // manual page, the line under its NAME heading rather than the page's header.
    std::string firstLine;
    std::string firstLineAsWritten;  // the same in UTF-8, before any stand-in
    int titleLineNumber = 0;         // of firstLine; 0 when the text has none
    bool titleSkippedLines = false;  // lines with text came before it
};

struct ConvertOptions {
    bool cp437 = false;    // the text is code page 437 already, not UTF-8
    size_t wrapWidth = 0;  // fold lines longer than this at word boundaries; 0: do not fold
    bool strict = false;   // refuse what the code page has no form for instead of replacing it
    bool split = false;    // the text may fill several viewers
    CodePage codePage = CodePage::cp437;  // of the lines
};

// Text (UTF-8 with an optional BOM, or code page 437) into lines of the code page, converted as
// it arrives, so that a reader stops as soon as the document can no longer fit. Line ends are
// LF, CR LF or CR, and a final one adds no empty line; tabs go to the next 8-column stop;
// trailing spaces stay; a folded line's continuations keep its indentation.
struct TextConverter {
    ConvertOptions options;
    ConvertedDocument document;
    std::string line;   // the line being read, folded where --wrap folds it
    size_t column = 0;  // characters of the input line so far, for tab stops
    size_t indent = 0;  // the leading spaces of the input line, which its folds keep
    bool indenting = true;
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
    bool stopped = false;         // the document cannot fit: nothing more is converted
    // What the text showed of itself, for the hints: invalid UTF-8, valid UTF-8 beyond ASCII,
    // backspaces in a manual page's overstrikes (X, backspace, X for bold; _, backspace, X for
    // underlined), not a binary file's that happen to be there.
    bool invalidUtf8 = false, multiByteUtf8 = false, backspaces = false;
    char32_t previous = 0;    // the character taken before this one
    char32_t struckOver = 0;  // the character before a backspace just taken, or 0
    // The text as a whole, counted on past the point where converting stopped.
    size_t textBytes = 0, textLines = 0;
    bool endUnknown = false;                 // the reader gave up counting before the text's end
    std::unordered_set<std::string> untold;  // the problems past those kept, to count each once
    std::string inputLine;  // the line being read as the text has it, until firstLine is found
    std::string inputLineAsWritten;  // the same in UTF-8, before any stand-in
    // A manual page's header ("VIM(1) General Commands Manual VIM(1)"), met where the title was
    // looked for: the title is the line after the NAME heading, or the header where there is none.
    enum class ManualPage : uint8_t { none, header, name } manualPage = ManualPage::none;
    std::string header, headerAsWritten;
    int headerLineNumber = 0;
};
// Takes the next piece of the text; false once the text is known not to fit, and further
// pieces are only counted. Other problems are noted and the reading goes on, so that all
// are told.
bool feedText(TextConverter& converter, std::string_view piece);
// Ends the text: the lines, and the problems if it has any.
ConvertedDocument finishText(TextConverter& converter);
ConvertedDocument convertText(std::string_view text, const ConvertOptions& options = {});
// The lines as UTF-8 text, each followed by a line feed.
std::string linesAsUtf8(const std::vector<std::string>& lines, CodePage page);
// 65536 as "65,536", as docpack writes counts.
std::string withThousands(size_t value);
