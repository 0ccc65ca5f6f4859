// The web page back-end: the page drawn on the page's canvas with its text mirrored beside it,
// keys and pointer from the browser's events, under the core's rules (platform/core/core.h);
// printing through the browser's print dialog, the export as a download. The core's waits go
// through Asyncify: a wait unwinds the program's stack, lets the browser run, and rewinds it
// when the reader does something or its time is up.

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/codepage437.h"
#include "platform/console.h"
#include "platform/core/core.h"
#include "platform/finaltext.h"
#include "platform/web/memoryfiles.h"
#include "platform/web/pagecodec.h"

namespace {

constexpr uint8_t ctrlX = 24;

// clang-format off
EM_ASYNC_JS(void, waitForReader, (double timeoutMs), {
    await Module.waitForReader(timeoutMs);
});

// The next event as its fields; its kind: 0 none, 1 key, 2 pointer, 3 a tap on cell (flags,
// deltaMode).
EM_JS(int, takeEvent, (char* key, int keySize, int* flags, double* value, int* deltaMode), {
    const event = Module.takeEvent();
    if (!event) return 0;
    if (event.kind === 'key') {
        stringToUTF8(event.key, key, keySize);
        HEAP32[flags >> 2] = (event.ctrl ? 1 : 0) | (event.alt ? 2 : 0) | (event.shift ? 4 : 0);
        return 1;
    }
    if (event.kind === 'tap') {
        HEAP32[flags >> 2] = event.col;
        HEAP32[deltaMode >> 2] = event.row;
        return 3;
    }
    HEAP32[flags >> 2] = ['move', 'wheel', 'touchStart', 'touchMove'].indexOf(event.kind);
    HEAPF64[value >> 3] = event.value;
    HEAP32[deltaMode >> 2] = event.deltaMode || 0;
    return 2;
});

// Rows firstRow..lastRow (0-based) of the pixels changed; the others are as last shown.
EM_JS(void, showScreen, (const uint8_t* shown, const uint8_t* hidden, const char* rows,
                         int changedRows, int firstRow, int lastRow, int cursorShown), {
    const pixels = at => at ? new Uint8ClampedArray(HEAPU8.buffer, at, 640 * 400 * 4) : null;
    const texts = UTF8ToString(rows).split('\n');
    Module.showScreen(pixels(shown), pixels(hidden),
                      texts.map((text, row) => (changedRows & (1 << row)) ? text : null),
                      firstRow, lastRow, cursorShown !== 0);
});

EM_JS(void, beep, (), { Module.beep(); });

EM_JS(void, setPrintView, (const char* text), { Module.setPrintView(UTF8ToString(text)); });

EM_JS(void, openPrintDialog, (), { Module.openPrintDialog(); });

EM_JS(void, downloadFile, (const char* name, const uint8_t* bytes, size_t length), {
    Module.download(UTF8ToString(name), HEAPU8.slice(bytes, bytes + length));
});

// The page keeps showing the program's last screen; the program waits on for good.
EM_ASYNC_JS(void, endPage, (int status), {
    Module.end(status);
    await new Promise(() => {});
});
// clang-format on

struct Page {
    std::array<uint8_t, pageBytes> shownCells{};
    ScreenCursor shownCursor{};
    bool shownKnown = false;
    bool blinking = false;  // the last frame had both phases of blinking
    std::vector<uint8_t> shown = std::vector<uint8_t>(screenPixelBytes);
    std::vector<uint8_t> hidden = std::vector<uint8_t>(screenPixelBytes);
    PointerTracker pointer;
    std::string printed;
};

Page page;

ScreenCursor cursorNow() {
    return {console.cursorShape == CursorShape::normal, console.cursorCol, console.cursorRow};
}

// Only the cells that changed are drawn, and only their rows of the canvas put.
void present() {
    const ScreenCursor cursor = cursorNow();
    const bool sameCursor = page.shownCursor.visible == cursor.visible &&
                            page.shownCursor.col == cursor.col &&
                            page.shownCursor.row == cursor.row;
    if (page.shownKnown && sameCursor &&
        std::memcmp(page.shownCells.data(), textPage, pageBytes) == 0)
        return;
    std::string rows;
    int changedRows = 0;
    for (int row = 0; row < 25; ++row) {
        const size_t first = static_cast<size_t>(row) * 160;
        if (!page.shownKnown || std::memcmp(&page.shownCells[first], textPage + first, 160) != 0) {
            changedRows |= 1 << row;
            rows += rowText(textPage, row);
        }
        rows += "\n";
    }
    const uint8_t* before = page.shownKnown ? page.shownCells.data() : nullptr;
    const DrawnRows drawn =
        drawScreen(textPage, before, cursor, page.shownCursor, true, page.shown.data());
    const bool blinks = screenBlinks(textPage, cursor);
    // The hidden phase is drawn whole when blinking begins, and then kept as the shown one is.
    if (blinks)
        drawScreen(textPage, page.blinking ? before : nullptr, cursor, page.shownCursor, false,
                   page.hidden.data());
    page.blinking = blinks;
    showScreen(page.shown.data(), blinks ? page.hidden.data() : nullptr, rows.c_str(), changedRows,
               drawn.first - 1, drawn.last - 1, cursor.visible ? 1 : 0);
    std::memcpy(page.shownCells.data(), textPage, pageBytes);
    page.shownCursor = cursor;
    page.shownKnown = true;
}

// Takes in what the reader did since the last call.
void takeEvents() {
    char key[32];
    int flags = 0, deltaMode = 0;
    double value = 0;
    for (int kind; (kind = takeEvent(key, sizeof key, &flags, &value, &deltaMode)) != 0;) {
        if (kind == 1) {
            takeKeys(keyBytes({key, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0}));
        } else if (kind == 3) {
            takeKeys(tapKeys(textPage, flags, deltaMode));
        } else {
            const int rows =
                verticalMotion(page.pointer, {static_cast<PointerKind>(flags), value, deltaMode});
            if (rows != 0) takeMotion(rows);
        }
    }
}

}  // namespace

void presentChanges() {
    present();
}

// A wait with a deadline already past still lets the browser run: a long job stays alive.
bool waitForInput(int64_t deadlineMs, Watched) {
    takeEvents();
    const double left =
        deadlineMs == waitForever ? -1.0 : std::max<double>(0, deadlineMs - clockMs());
    waitForReader(left);
    takeEvents();
    return false;
}

int64_t clockMs() {
    return static_cast<int64_t>(emscripten_get_now());
}

void ringBell() {
    presentNow();
    beep();
}

// A page has no standard output: what the program says there shows on the screen, as on the
// PC's console.
void writeStandardOutput(const char* text) {
    consolePrint(text);
    presentNow();
}

// What the program said last (the farewell, or an error) stays at the top of a black page.
void endProgram(int status) {
    const std::vector<FinalRow> finalRows = finalTextOf(textPage);
    std::memset(textPage, 0, pageBytes);
    for (size_t row = 0; row < finalRows.size() && row < 25; ++row)
        for (size_t col = 0; col < finalRows[row].glyphs.size(); ++col) {
            textPage[2 * (row * 80 + col)] = finalRows[row].glyphs[col];
            textPage[2 * (row * 80 + col) + 1] = finalRows[row].attributes[col];
        }
    console.cursorShape = CursorShape::hidden;
    present();
    forgetInput();
    endPage(status);
    __builtin_unreachable();
}

// The canvas is drawn whole anyway: a row shift gains nothing.
void noteRowShift(int16_t, int16_t, int16_t) {}

// The program's files are in the page's memory: the reader gets the file as a download.
void handOverFile(const char* name) {
    const std::string_view content = fileContent(name);
    downloadFile(name, reinterpret_cast<const uint8_t*>(content.data()), content.size());
}

// A browser always has a pointer: the mouse, or a finger.
bool mouseDriverPresent() {
    return true;
}

// The pointer moves by text rows; there is no sensitivity to set.
void setDriverSensitivity(int16_t, int16_t) {}

// The printer is the browser's print dialog, which is always there.
uint8_t printerStatus() {
    return printerReadyStatus;
}

uint8_t initialisePrinter() {
    page.printed.clear();
    return printerReadyStatus;
}

bool writeToPrinter(const char* bytes, size_t length) {
    page.printed.append(bytes, length);
    return true;
}

// The document goes to the print view once it is whole, and to the print dialog after the
// notice has been on the screen for a moment: a Ctrl+X typed by then cancels it. The notice
// stays while the dialog is open.
PrintEnd finishPrinting() {
    constexpr int64_t cancelMomentMs = 500;
    presentNow();
    setPrintView(printViewText(page.printed).c_str());
    page.printed.clear();
    for (const int64_t until = clockMs() + cancelMomentMs;
         !keyIsWaiting(ctrlX) && clockMs() < until;)
        waitWithKeysLive({}, until);
    if (takeWaitingKey(ctrlX)) {
        setPrintView("");
        return PrintEnd::cancelled;
    }
    openPrintDialog();
    return PrintEnd::printed;
}
