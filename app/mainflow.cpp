/*
 * Takes the program from its first cursor change to its exit, with a two-row menu in between.
 * runProgram loads the pictures and the document and builds both windows before the menu loop
 * starts, since the viewer and the export work from them; a damaged document ends the program
 * before the menu appears. The menu is a picture decoded into textPage: moving the selection
 * repaints attributes alone, and the words to announce are read back from the page. ESC leaves the
 * loop for the closing picture and the farewell.
 */
#include "app/mainflow.h"

#include <string>

#include "app/document.h"
#include "app/export.h"
#include "app/pictures.h"
#include "app/viewer.h"
#include "data/menulayout.h"
#include "data/viewerwords.h"
#include "input/keys.h"
#include "mouse/mouse.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "screenimage/screenimage.h"
#include "window/textwindow.h"

int16_t mousePresent = 0;
TextWindow* docWindow = nullptr;
TextWindow* statusWindow = nullptr;
int16_t menuSelection = 0;

void runProgram() {
    setCursorShape(CursorShape::hidden);
    // The words and the code page of the viewer come with its pictures, before the first line.
    setupPictures();
    writeStandardOutput(wordText(Word::startUp));
    if (detectMouse() != 0) {
        mousePresent = 1;
        setMouseSensitivity(17, 17);
    }
    docWindow = makeWindow(0, 3, 80, 22, 14, 1);
    statusWindow = makeWindow(0, 1, 80, 1, 0, 7);
    setupDocument();
    runMainMenu();
    showExitScreen();
    endProgram(0);
}

void runMainMenu() {
    setConsoleWindow(1, 1, 80, 25);
    setTextBackground(0);
    clearConsoleWindow();
    decodeScreenImage(menuScreen.bytes, textPage, menuScreen.length);
    // The picture is decoded straight into textPage, so its 25 rows, 0 to 24, are marked as
    // written separately.
    markRowsWritten(0, 24);
    menuSelection = 0;
    // previous equals the selection, so the first pass has no old row to repaint; -1 matches no
    // choice, so the first one is announced.
    int16_t previous = 0, announced = -1;
    for (;;) {
        if (previous != menuSelection) {
            highlightMenuRow(previous, false);
            previous = menuSelection;
        }
        highlightMenuRow(menuSelection, true);
        pageMeaning = PageMeaning{Scene::menu, static_cast<int8_t>(menuSelection)};
        if (announced != menuSelection) announceChoice(menuSelection);
        announced = menuSelection;
        // The hidden cursor on the choice selected, for a screen reader to read it.
        setCursorPosition(menuBar.wordsCol, static_cast<int16_t>(menuBar.firstRow + menuSelection));
        const KeyCode key = readKey("\r\033", "HP", 1);
        if (key == keyEscape) return;
        if (key == keyUp || key == keyDown) {
            // With two choices Up and Down are the same step: 0 becomes 1 and 1 becomes 0, so the
            // selection wraps.
            menuSelection = static_cast<int16_t>(1 - menuSelection);
        } else if (key == keyEnter) {
            pageMeaning = PageMeaning{};
            if (menuSelection == 0)
                runViewer();
            else
                exportAscii();
            previous = menuSelection;
        }
    }
}

// The choice's words as the menu's picture shows them, for a reader who does not see it.
void announceChoice(int16_t option) {
    std::string words;
    for (int16_t col = menuBar.wordsCol; col < menuBar.wordsCol + menuBar.wordsWidth; ++col)
        words += static_cast<char>(
            textPage[2 * cellOffset(col, static_cast<int16_t>(menuBar.firstRow + option))]);
    // Trims the blanks around the words: with letters in places 2 to 5, 5 - 2 + 1 = 4 characters
    // are kept. A blank row gives an empty text.
    const size_t first = words.find_first_not_of(' ');
    words = first == std::string::npos
                ? ""
                : words.substr(first, words.find_last_not_of(' ') - first + 1);
    announce(words.c_str(), false);
}

void highlightMenuRow(int16_t option, bool selected) {
    const auto row = static_cast<int16_t>(menuBar.firstRow + option);
    const uint8_t ends = selected ? menuBar.endsSelected : menuBar.endsOther;
    const uint8_t words = selected ? menuBar.wordsSelected : menuBar.wordsOther;
    const int16_t endsWidth = menuBar.wordsCol - menuBar.firstCol;
    // An attribute holds the foreground in its low four bits and the background above them: 0x1E
    // is 14 on 1.
    paintCellRun(menuBar.firstCol, row, ends & 0x0F, ends >> 4, endsWidth);
    paintCellRun(menuBar.wordsCol, row, words & 0x0F, words >> 4, menuBar.wordsWidth);
    paintCellRun(static_cast<int16_t>(menuBar.wordsCol + menuBar.wordsWidth), row, ends & 0x0F,
                 ends >> 4, endsWidth);
}

void paintCellRun(int16_t col, int16_t row, int16_t fg, int16_t bg, int16_t count) {
    const int first = cellOffset(col, row);
    for (int index = first; index < first + count; ++index)
        if (index >= 0 && index < pageCells) textPage[2 * index + 1] = makeAttribute(fg, bg);
    markCellsWritten(first, count);
}

void showExitScreen() {
    pageMeaning = PageMeaning{};
    setConsoleWindow(1, 1, 80, 25);
    setTextColor(7);
    setTextBackground(0);
    clearConsoleWindow();
    decodeScreenImage(exitScreen.bytes, textPage, exitScreen.length);
    markRowsWritten(0, 24);
    readKeyByte();
    setCursorShape(CursorShape::normal);
    screenWindow.setBackground(0);
    clearConsoleWindow();
    screenWindow.putCodedString(farewellLine, 1, 1);
    // Replaces the 17 that runProgram set, which it did only where a mouse was found.
    if (mousePresent != 0) setMouseSensitivity(50, 50);
}
