#pragma once
// The words the viewer itself shows, each in a place of its own on the screen: the start-up
// line, the legends, the search's dialogue, the messages, the export box, the printing notice,
// the error lines, and what the title page docpack makes says. An author may give them in their
// own language; a viewer that carries none shows its English ones.

#include <array>
#include <cstdint>
#include <string_view>

enum class Word : uint8_t {
    startUp,
    viewerLegend,
    searchLegend,
    searchPrompt,
    caseQuestion,
    yesChosen,
    yesOffered,
    noChosen,
    noOffered,
    searchEnded,
    exportTitle,
    exportWait,
    exportDone,
    exportFailed,
    exportContinue,
    printing,
    printerNotReady,
    damagedDocument,
    noMemory,
    unknownError,
    cannotCreate,
    readChoice,
    saveChoice,
    chooseHint,
    leaveHint,
    madeWith,
    byLine,
    farewell,
    continuedIn,
    lastPart,
};
inline constexpr size_t wordCount = static_cast<size_t>(Word::lastPart) + 1;

// How an author's text shorter than its place fills it: as it is (the place's own code centres
// or clears around it), with spaces after it, or centred between spaces.
enum class Fill : uint8_t { asIs, left, centre };

struct WordPlace {
    std::string_view name;   // in the source an author edits
    std::string_view where;  // the place, in the author's terms
    uint8_t width;           // the most characters shown there
    uint8_t size;            // the cells a shorter text is filled to (0: as it is)
    Fill fill;
    bool coded;  // may hold colour codes (| and two digits)
    // A place of a pattern holds one %s: the title, the by-line's author.
    bool pattern;
    const char* english;
};
extern const std::array<WordPlace, wordCount> wordPlaces;

// The texts the program shows now: the English ones until the viewer reads its own.
extern std::array<const char*, wordCount> viewerWords;
inline const char* wordText(Word word) {
    return viewerWords[static_cast<size_t>(word)];
}
