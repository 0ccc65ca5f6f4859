/*
 * Holds the viewer's words in two tables indexed by Word: wordPlaces, the constant limits and
 * English text of each place, and viewerWords, the pointers that wordText returns and that can
 * change at run time. A row is matched to its Word by position alone, so both must be added or
 * moved together: Word::yesChosen is 5 and takes the sixth row. Sizes count cells, not colour
 * codes: the viewer-legend text has 80 characters once its codes are left out. The include has to
 * stand above the table, because the header's extern declaration gives the constexpr array its
 * external linkage.
 */
#include "data/viewerwords.h"

// The places in the order of Word. Where a text is filled to a size, it overwrites what stood
// there before: the other legend on the status bar, the export box's last line, a box's width.
// \xB3 is │, \x18 and \x19 the arrows ↑ and ↓.
constexpr std::array<WordPlace, wordCount> wordPlaces = {{
    {"start-up", "the line written as the program starts", 80, 0, Fill::asIs, false, false,
     "Mouse Autodetection - Please wait..."},
    {"viewer-legend", "the viewer's status bar, before the percentage read", 76, 80, Fill::left,
     true, false,
     " |00Quit |04ESC|00\xB3|00Search |04F1|00\xB3Print |04F2|00\xB3 Scroll|04 [Mouse \x18 \x19"
     " PgUp-PgDn Home-End]|00 \xB3% Read     "},
    {"search-legend", "the status bar while the search shows its hits", 80, 80, Fill::left, true,
     false,
     " |04[ SEARCH MODE ]|00           \xB3 Find Again |04Space bar|00 \xB3              End "
     "Search "
     "|04ESC "},
    {"search-prompt", "the search box's first line", 38, 0, Fill::asIs, false, false,
     "Enter text string to search for:"},
    {"case-question", "the search box's question", 38, 0, Fill::asIs, false, false,
     "Case-sensitive search?"},
    {"yes-chosen", "the answer yes, chosen", 3, 3, Fill::left, false, false, "YES"},
    {"yes-offered", "the answer yes, not chosen", 3, 3, Fill::left, false, false, "yes"},
    {"no-chosen", "the answer no, chosen", 2, 2, Fill::left, false, false, "NO"},
    {"no-offered", "the answer no, not chosen", 2, 2, Fill::left, false, false, "no"},
    {"search-ended", "the box at the search's end", 18, 18, Fill::centre, false, false,
     "  End of Search!  "},
    {"export-title", "the export box's first line", 43, 0, Fill::asIs, false, false,
     "Creating ASCII DoX..."},
    {"export-wait", "the export box's last line while it writes", 46, 46, Fill::centre, false,
     false, "[ Please wait ]"},
    {"export-done", "the export box's line once the file is written", 44, 0, Fill::asIs, true,
     false, "All done, ASCII.DOX Created in current dir."},
    {"export-failed", "the export box's line when the file cannot be written", 44, 0, Fill::asIs,
     true, false, "ERROR: Could not write ASCII.DOX!"},
    {"export-continue", "the export box's last line at its end", 46, 46, Fill::centre, false, false,
     "[ Press any key to continue ]"},
    {"printing", "the notice while the document prints", 39, 39, Fill::centre, false, false,
     "  Now Printing... Press [^X] to Abort  "},
    {"printer-not-ready", "the box when the printer is not ready", 22, 22, Fill::centre, false,
     false, "  Printer not ready!  "},
    {"damaged-document", "the error line of a damaged viewer", 80, 0, Fill::asIs, false, false,
     "ERROR: Damaged document!"},
    {"no-memory", "the error line when memory runs out", 80, 0, Fill::asIs, false, false,
     "ERROR: Not enuff memory!"},
    {"unknown-error", "the error line of an error with no name", 80, 0, Fill::asIs, false, false,
     "ERROR: Unknown error!"},
    {"cannot-create", "the error line when ASCII.DOX cannot be created", 80, 0, Fill::asIs, false,
     false, "ERROR: Could not create ASCII.DOX!"},
    {"read-choice", "the title page's first choice", 22, 0, Fill::asIs, false, false,
     "Read it here"},
    {"save-choice", "the title page's second choice", 22, 0, Fill::asIs, false, false,
     "Save it as ASCII.DOX"},
    {"choose-hint", "the title page's line over the choices", 78, 0, Fill::asIs, false, false,
     "Choose with the arrow keys and Enter."},
    {"leave-hint", "the title page's line under the choices", 18, 18, Fill::centre, false, false,
     "Press ESC to leave"},
    {"made-with", "the closing picture's last line", 50, 0, Fill::asIs, false, false,
     "made with docpack"},
    {"by-line", "the title page's by-line, %s the author", 76, 0, Fill::asIs, false, true, "by %s"},
    {"farewell", "the farewell made for the text, %s the title", 80, 0, Fill::asIs, true, true,
     "|07Thank you for reading |15%s|07."},
    {"continued-in", "a part of a split text: its closing picture and farewell, %s the next part",
     56, 0, Fill::asIs, false, true, "Continued in %s"},
    {"last-part", "the last part of a split text: its closing picture", 56, 0, Fill::asIs, false,
     false, "This is the last part."},
}};

// Starts as a copy of the English pointers, so wordText has a text to return before anything else
// is loaded. Only pointers are held: a text put here later must stay alive for as long as it may
// be shown, and replacing one leaves the English text in wordPlaces as it was. A pattern keeps its
// %s here, for the code that shows it to fill in.
std::array<const char*, wordCount> viewerWords = [] {
    std::array<const char*, wordCount> words{};
    // The table's length comes from wordCount, not from its rows. With a row too few it would
    // still compile, and the last entry's english, and so its word here, would be a null pointer.
    for (size_t i = 0; i < wordCount; ++i) words[i] = wordPlaces[i].english;
    return words;
}();
