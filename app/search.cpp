/*
 * Asks for a text, then steps through the document a page at a time from the page on screen and
 * stops at each page that holds it. askSearch leaves its answers in searchText, searchPattern and
 * caseSensitive; pageHasMatch and highlightMatches then compare the pattern with folded copies of
 * the lines. Pattern and lines must be folded by the same table, or hits are missed. ESC on a page
 * of hits makes that page the viewer's; running to the end leaves topLine alone.
 */
#include "app/search.h"

#include <array>
#include <cstring>

#include "app/document.h"
#include "app/mainflow.h"
#include "app/viewer.h"
#include "data/viewerwords.h"
#include "input/keys.h"
#include "input/messagebox.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "window/textwindow.h"

char searchText[33];
char searchPattern[33];
int16_t caseSensitive = 0;
// Owned here: askSearch creates it, and closeSearchDialog deletes it on both ways out.
TextWindow* searchDialog = nullptr;

namespace {

// By the letters of the viewer's page: code page 437 folds a to z alone.
void upperCase(char* text) {
    const std::array<uint8_t, 256>& capitals = upperCaseTable(adapterCodePage);
    for (char* p = text; *p != '\0'; ++p)
        *p = static_cast<char>(capitals[static_cast<uint8_t>(*p)]);
}

// A line as the search compares it: a copy, upper-cased unless case matters. A line has at most
// 80 characters.
void comparableLine(int16_t line, char (&copy)[82]) {
    // Folding swaps byte for byte, so an offset in the copy is the same column in the line shown;
    // highlightMatches relies on that.
    const char* text = lineText(line);
    // The identity where case matters: one pass either way.
    static const std::array<uint8_t, 256> same = [] {
        std::array<uint8_t, 256> bytes{};
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
        return bytes;
    }();
    const std::array<uint8_t, 256>& fold =
        caseSensitive == 0 ? upperCaseTable(adapterCodePage) : same;
    size_t length = 0;
    for (; length < sizeof copy - 1 && text[length] != '\0'; ++length)
        copy[length] = static_cast<char>(fold[static_cast<uint8_t>(text[length])]);
    copy[length] = '\0';
}

}  // namespace

namespace {

int16_t closeSearchDialog(int16_t result) {
    searchDialog->close();
    delete searchDialog;
    searchDialog = nullptr;
    return result;
}

}  // namespace

// ESC at the text leaves the dialog; ESC at the case question only goes back to the text, as does
// a text with nothing visible in it.
int16_t askSearch() {
    searchDialog = makeWindow(0, 10, 38, 5, 0, 7);
    searchDialog->open(1);
    fieldBackground = 1;
    fillChar = 0xB0;
    searchDialog->putString(wordText(Word::searchPrompt), 0, 1);
    searchDialog->putString(wordText(Word::caseQuestion), 0, 4);
    drawYesNo(16, 5);
    for (;;) {
        if (searchDialog->editLine(searchText, 4, 2, 32, 0) == 0) return closeSearchDialog(0);
        if (hasVisibleChar() == 0) continue;
        if (askYesNo(16, 5) == 0) continue;
        // Folded only now that the case answer is final. searchText stays as typed, so a later
        // search can fold it differently.
        std::strcpy(searchPattern, searchText);
        if (caseSensitive == 0) upperCase(searchPattern);
        return closeSearchDialog(1);
    }
}

void drawYesNo(int16_t col, int16_t row) {
    TextWindow& dialog = *searchDialog;
    if (caseSensitive == 1) {
        dialog.putStringColored(wordText(Word::yesChosen), col, row, 14, 1);
        dialog.putStringColored(wordText(Word::noOffered), static_cast<int16_t>(col + 5), row,
                                dialog.foreground(), dialog.background());
    } else {
        dialog.putStringColored(wordText(Word::noChosen), static_cast<int16_t>(col + 5), row, 14,
                                1);
        dialog.putStringColored(wordText(Word::yesOffered), col, row, dialog.foreground(),
                                dialog.background());
    }
    dialog.putCharColored(' ', static_cast<int16_t>(col + 7), row, 14, dialog.background());
    dialog.moveTo(static_cast<int16_t>(col + 7), row);
}

int16_t askYesNo(int16_t col, int16_t row) {
    setCursorShape(CursorShape::normal);
    uint8_t key = 0;
    for (;;) {
        drawYesNo(col, row);
        key = readKeyByte();
        if (key == keyEnter || key == keyEscape) break;
        caseSensitive = static_cast<int16_t>(1 - caseSensitive);
    }
    setCursorShape(CursorShape::hidden);
    return key == keyEnter ? 1 : 0;
}

// On code page 437 only the set from ! to ~ counts; other code pages also accept the bytes
// typedAsText allows.
int16_t hasVisibleChar() {
    for (const char* p = searchText; *p != '\0'; ++p) {
        const auto byte = static_cast<uint8_t>(*p);
        if (keyInSet(byte, "!..~") != 0) return 1;
        if (adapterCodePage != CodePage::cp437 && typedAsText(adapterCodePage, byte)) return 1;
    }
    return 0;
}

// Lines are compared one by one, so a text that runs over a line's end is not found. The caller
// keeps first + pageLines - 1 within lastLine.
int16_t pageHasMatch(int16_t first) {
    char copy[82];
    for (int16_t i = first; i < first + pageLines; ++i) {
        comparableLine(i, copy);
        if (std::strstr(copy, searchPattern) != nullptr) return 1;
    }
    return 0;
}

void highlightMatches(int16_t first) {
    char copy[82];
    // Never 0, because askSearch refuses a text without a visible character; an empty pattern
    // would keep the loop below on the same spot forever.
    const auto length = static_cast<int16_t>(std::strlen(searchPattern));
    for (int16_t i = first; i < first + pageLines; ++i) {
        comparableLine(i, copy);
        const auto row = static_cast<int16_t>(i - first + 1);
        // Hits are found left to right and never overlap: the next one is looked for behind.
        for (const char* hit = std::strstr(copy, searchPattern); hit != nullptr;
             hit = std::strstr(hit + length, searchPattern)) {
            // Window columns count from 1. ANA in BANANA is found at offset 1 and painted from
            // column 2 to 4; the search resumes at offset 4, where NA no longer matches.
            const auto col = static_cast<int16_t>(hit - copy + 1);
            docWindow->paintBackground(col, row, 4, length);
            pageMeaning.markHits(cellOffset(static_cast<int16_t>(docWindow->left + col),
                                            static_cast<int16_t>(docWindow->top + row)),
                                 length);
        }
    }
}

void runSearchMode() {
    if (askSearch() == 0) return;
    int16_t start = topLine;
    // A search that begins on the last page looks at it once, not twice.
    bool endReached = start + pageLines - 1 >= lastLine;
    statusWindow->putCodedString(wordText(Word::searchLegend), 1, 1);
    for (;;) {
        // A page without hits is not drawn: the previous page stays up while the search moves on.
        if (pageHasMatch(start) == 1) {
            docWindow->clear();
            pageMeaning = PageMeaning{Scene::searchPage};
            for (int16_t i = 0; i < pageLines; ++i)
                docWindow->putString(lineText(static_cast<int16_t>(start + i)), 1,
                                     static_cast<int16_t>(i + 1));
            highlightMatches(start);
            docWindow->moveTo(1, 1);  // the hidden cursor on the page's first line
            announce(lineText(start), false);
            if (readKey(" \033", "", 0) == keyEscape) {
                topLine = start;
                return;
            }
        }
        if (endReached) {
            messageBox(wordText(Word::searchEnded), 0, 12, 0, 7, 1500);
            return;
        }
        if (start + 2 * pageLines - 1 < lastLine)
            start = static_cast<int16_t>(start + pageLines);
        else
            start = static_cast<int16_t>(lastLine - pageLines + 1);
        endReached = start + pageLines - 1 >= lastLine;
    }
}
