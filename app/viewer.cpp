#include "app/viewer.h"

#include <cmath>
#include <cstring>

#include "app/document.h"
#include "app/mainflow.h"
#include "app/printing.h"
#include "app/search.h"
#include "data/viewerwords.h"
#include "mouse/mouse.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "window/textwindow.h"

int16_t topLine = 0;

namespace {

bool lastLineShown() {
    return topLine + pageLines - 1 >= lastLine;
}

// The last line on screen as a percentage of the document's last line. A one-line document
// has no such ratio (it would divide by zero); like every other short document it shows 100.
double percentRead() {
    if (lastLine == 0) return 100.0;
    return percentShown(static_cast<int16_t>(topLine + pageLines - 1), lastLine);
}

// What a reader who does not see the screen is told after a move: the line that came into
// view at the bottom or the top after a line's move, else the first line shown; and how much
// of the document is read.
void announceMove(int16_t previousTop) {
    const bool lineOn = previousTop >= 0 && topLine == previousTop + 1;
    // An empty document has no line to tell of, only its share read.
    const char* line =
        lineCount == 0 ? ""
                       : lineText(lineOn ? static_cast<int16_t>(topLine + pageLines - 1) : topLine);
    const std::array<char, 4> figure = percentFigure(percentRead());
    const char* digits = figure.data();
    while (*digits == ' ') ++digits;
    // On the stack: a key's move costs no allocation, whatever the back-end does with it.
    std::array<char, 80 + 2 + 4 + 1> said;
    const size_t length = std::strlen(line);
    std::memcpy(said.data(), line, length);
    size_t at = length;
    if (length > 0) said[at++] = ',', said[at++] = ' ';
    for (; *digits != '\0'; ++digits) said[at++] = *digits;
    said[at++] = '%';
    said[at] = '\0';
    announce(said.data(), false);
}

void writeDocumentRow(int16_t line, int16_t row) {
    docWindow->putStringPadded(lineText(line), 1, row, 80, ' ');
}

}  // namespace

void runViewer() {
    searchText[0] = '\0';
    caseSensitive = 0;
    saveScreen();
    topLine = 0;
    statusWindow->drawFrame();
    statusWindow->putCodedString(wordText(Word::viewerLegend), 1, 1);
    // Rows below a short document's last line show as blank document rows.
    if (pageLines < 22) docWindow->clear();
    showPage(topLine);
    pageMeaning = PageMeaning{Scene::viewer};
    int16_t announcedTop = -1;
    for (;;) {
        showPercentRead(percentRead());
        // The hidden cursor where a screen reader takes up the page: on the line a move down by
        // one brought into view at the bottom, else on the first line shown.
        const bool lineOn = announcedTop >= 0 && topLine == announcedTop + 1;
        docWindow->moveTo(1, lineOn ? pageLines : 1);
        if (topLine != announcedTop) announceMove(announcedTop);
        announcedTop = topLine;
        const KeyCode key = readViewerKey();
        switch (key) {
            case keyF1:
                runSearchMode();
                statusWindow->putCodedString(wordText(Word::viewerLegend), 1, 1);
                showPage(topLine);
                pageMeaning = PageMeaning{Scene::viewer};
                break;
            case keyF2:
                printDocument();
                break;
            case keyHome:
                if (topLine > 0) {
                    topLine = 0;
                    showPage(0);
                }
                break;
            case keyUp:
                if (topLine > 0) lineUp();
                break;
            case keyPageUp:
                if (topLine > 0) pageUp();
                break;
            case keyEnd:
                if (!lastLineShown()) {
                    topLine = static_cast<int16_t>(lastLine - pageLines + 1);
                    showPage(topLine);
                }
                break;
            case keyDown:
                if (!lastLineShown()) lineDown();
                break;
            case keyPageDown:
                if (!lastLineShown()) pageDown();
                break;
            default:
                break;
        }
        if (key == keyEscape) break;
    }
    restoreScreen();
}

void showPage(int16_t first) {
    for (int16_t i = 0; i < pageLines; ++i)
        writeDocumentRow(static_cast<int16_t>(first + i), static_cast<int16_t>(i + 1));
}

void lineDown() {
    ++topLine;
    moveRect(1, 5, 80, 25, 1, 4);
    writeDocumentRow(static_cast<int16_t>(topLine + pageLines - 1), pageLines);
}

void lineUp() {
    --topLine;
    moveRect(1, 4, 80, 24, 1, 5);
    writeDocumentRow(topLine, 1);
}

void pageDown() {
    if (topLine + 2 * pageLines - 1 < lastLine)
        topLine = static_cast<int16_t>(topLine + pageLines);
    else
        topLine = static_cast<int16_t>(lastLine - 21);
    showPage(topLine);
}

void pageUp() {
    if (topLine - pageLines > 0)
        topLine = static_cast<int16_t>(topLine - pageLines);
    else
        topLine = 0;
    showPage(topLine);
}

double percentShown(int16_t lastShown, int16_t lastOfDocument) {
    return static_cast<double>(static_cast<float>(lastShown) * 100.0f /
                               static_cast<float>(lastOfDocument));
}

// nearbyint rounds as the default rounding mode does, halves to even, as printf does for a
// double that is exactly a half: no formatting machinery for three digits a key.
std::array<char, 4> percentFigure(double figure) {
    auto whole = static_cast<int>(std::nearbyint(figure));
    std::array<char, 4> text = {' ', ' ', ' ', '\0'};
    for (int at = 2; at >= 0; --at) {
        text[static_cast<size_t>(at)] = static_cast<char>('0' + whole % 10);
        whole /= 10;
        if (whole == 0) break;
    }
    return text;
}

void showPercentRead(double figure) {
    const std::array<char, 4> text = percentFigure(figure);
    const uint8_t attribute = makeAttribute(0, 7);
    // Most keys leave the figure as it was: its three cells are then only looked at.
    const uint8_t* cells = textPage + 2 * cellOffset(static_cast<int16_t>(statusWindow->left + 77),
                                                     static_cast<int16_t>(statusWindow->top + 1));
    bool shown = true;
    for (size_t i = 0; i < 3; ++i)
        shown =
            shown && cells[2 * i] == static_cast<uint8_t>(text[i]) && cells[2 * i + 1] == attribute;
    if (shown) return;
    statusWindow->moveTo(77, 1);
    setTextAttribute(attribute);
    consolePrint(text.data());
}

KeyCode readViewerKey() {
    if (mousePresent != 0) {
        for (;;) {
            const MouseMotion motion = readMouseMotion();
            if (motion == MouseMotion::up) return keyUp;
            if (motion == MouseMotion::down) return keyDown;
            if (keyWaiting()) break;
        }
    }
    const uint8_t key = readKeyByte();
    if (key == 0) return static_cast<KeyCode>(100 + readKeyByte());
    if (key >= 0x80 && adapterCodePage != CodePage::cp437)
        return static_cast<KeyCode>(typedTextBase + key);
    return key;
}

void saveScreen() {
    std::memcpy(secondPage, textPage, pageBytes);
}

void restoreScreen() {
    std::memcpy(textPage, secondPage, pageBytes);
    markRowsWritten(0, 24);
}
