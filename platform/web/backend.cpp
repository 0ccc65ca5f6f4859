// The web page back-end: the page drawn on the page's canvas with its text mirrored beside it,
// keys and pointer from the browser's events, under the core's rules (platform/core/core.h);
// the export as a download. The core's waits go
// through Asyncify: a wait unwinds the program's stack, lets the browser run, and rewinds it
// when the reader does something or its time is up.

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "data/codepages.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/core/core.h"
#include "platform/core/finaltext.h"
#include "platform/pixels/pixels.h"
#include "platform/web/memoryfiles.h"
#include "platform/web/pagecodec.h"

namespace {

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

// The pixels, the shifts (RowShift records: top, bottom and delta as three 32-bit numbers each),
// the changed rows' text (empty lines for the others), the rows drawn, the row of the cursor
// where the program shows it (asking for text), else 0, and its column, the menu's selected
// choice (its row, or 0) and the search hits of the changed rows (row, first and last column).
EM_JS(void, showScreen, (const uint8_t* shown, const uint8_t* hidden, const void* shifts,
                         int shiftCount, const char* rows, int changedRows, int drawnRows,
                         int cursorRow, int cursorCol, int choice, const int* hits,
                         int hitCount), {
    const pixels = at => at ? new Uint8ClampedArray(HEAPU8.buffer, at, 640 * 400 * 4) : null;
    const texts = UTF8ToString(rows).split('\n');
    const triples = Array.from(HEAP32.subarray(shifts >> 2, (shifts >> 2) + 3 * shiftCount));
    Module.showScreen(pixels(shown), pixels(hidden), triples,
                      texts.map((text, row) => (changedRows & (1 << row)) ? text : null),
                      drawnRows, cursorRow, cursorCol, choice,
                      Array.from(HEAP32.subarray(hits >> 2, (hits >> 2) + 3 * hitCount)));
});

// What the reader asked the browser for: 1 more contrast (or forced colours), 2 less motion.
EM_JS(int, readersWishes, (), {
    return (Module.highContrast ? 1 : 0) | (Module.reducedMotion ? 2 : 0);
});

EM_JS(void, beep, (), { Module.beep(); });
EM_JS(void, say, (const char* text, int alert), { Module.say(UTF8ToString(text), alert !== 0); });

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
    bool blinking = false;  // the last frame had both phases of blinking
    Colours colours;
    bool still = false;  // nothing blinks: the reader asked for less motion
    std::vector<uint8_t> shown = std::vector<uint8_t>(screenPixelBytes);
    std::vector<uint8_t> hidden = std::vector<uint8_t>(screenPixelBytes);
    PointerTracker pointer;
    PageMeaning meaning;  // of the page last shown: what a tap stands for
};

Page page;

// Takes in what the reader did since the last call.
void takeEvents(Arrived& arrived) {
    char key[32];
    int flags = 0, deltaMode = 0;
    double value = 0;
    for (int kind; (kind = takeEvent(key, sizeof key, &flags, &value, &deltaMode)) != 0;) {
        if (kind == 1)
            arrived.keys += keyBytes({key, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0},
                                     adapterCodePage);
        else if (kind == 3)
            arrived.keys += tapKeys(page.meaning, flags, deltaMode);
        else
            arrived.motion +=
                verticalMotion(page.pointer, {static_cast<PointerKind>(flags), value, deltaMode});
    }
}

}  // namespace

// The canvas is the page's own size.
ScreenSize openScreen() {
    const int wishes = readersWishes();
    page.colours.highContrast = (wishes & 1) != 0;
    page.still = (wishes & 2) != 0;
    return {80, 25};
}

// Only the cells that changed are drawn, and only their rows of the canvas put.
void presentFrame(const Frame& frame) {
    if (frame.meaning != nullptr) page.meaning = *frame.meaning;
    std::string rows;
    std::vector<int32_t> hits;
    for (int row = 0; row < 25; ++row) {
        if ((frame.changedRows & (uint32_t{1} << row)) != 0) {
            rows += rowText(frame.page, row, adapterCodePage);
            for (const auto& [first, last] : hitRuns(page.meaning, row))
                hits.insert(hits.end(), {row, first, last});
        }
        rows += "\n";
    }
    static_assert(sizeof(RowShift) == 3 * sizeof(int32_t) && std::is_standard_layout_v<RowShift>);
    // In high contrast the screen's plain background is black: where another becomes plain
    // (the menu's black, the viewer's blue), every cell is drawn again.
    Colours colours = page.colours;
    if (colours.highContrast) colours.plainBackground = plainBackgroundOf(frame.page);
    const bool recoloured = colours != page.colours;
    page.colours = colours;
    const Frame whole = wholePage(frame.page, frame.cursor);
    const uint32_t drawn = drawScreen(recoloured ? whole : frame, true, page.shown.data(), colours);
    const bool blinks = !page.still && screenBlinks(frame.page, frame.cursor);
    // The hidden phase is drawn whole when blinking begins, and then kept as the shown one is.
    if (blinks)
        drawScreen(page.blinking && !recoloured ? frame : whole, false, page.hidden.data(),
                   colours);
    page.blinking = blinks;
    showScreen(page.shown.data(), blinks ? page.hidden.data() : nullptr, frame.shifts.data(),
               static_cast<int>(frame.shifts.size()), rows.c_str(),
               static_cast<int>(frame.changedRows), static_cast<int>(drawn),
               frame.cursor.visible ? frame.cursor.row : 0, frame.cursor.col,
               selectedChoiceRow(page.meaning), hits.data(), static_cast<int>(hits.size() / 3));
}

// The canvas never is too small: the page scales to the window.
void presentSizeNotice(const std::vector<std::string>&) {}

// A wait with a deadline already past still lets the browser run: a long job stays alive.
Arrived waitForInput(int64_t deadlineMs, Watched) {
    Arrived arrived;
    takeEvents(arrived);
    const double left =
        deadlineMs == waitForever ? -1.0 : std::max<double>(0, deadlineMs - clockMs());
    waitForReader(arrived.keys.empty() && arrived.motion == 0 ? left : 0);
    takeEvents(arrived);
    return arrived;
}

int64_t clockMs() {
    return static_cast<int64_t>(emscripten_get_now());
}

void soundBell() {
    beep();
}

// After the frame that shows it, so that the reader hears what the screen has.
void announce(const char* text, bool alert) {
    presentNow();
    say(utf8Of(adapterCodePage, text).c_str(), alert ? 1 : 0);
}

// A page has no standard output: what the program says there shows on the screen, as on the
// PC's console, and nothing is written anywhere else.
bool standardOutputIsScreen() {
    return true;
}

void writeToStandardOutput(const char*) {}

// The page stays: there is nothing to give back.
void giveScreenBack() {}

// What the program said last (the farewell, or an error) stays at the top of a black page.
void leaveFinalText(const std::vector<FinalRow>& rows) {
    std::memset(textPage, 0, pageBytes);
    for (size_t row = 0; row < rows.size() && row < 25; ++row)
        for (size_t col = 0; col < rows[row].glyphs.size(); ++col) {
            textPage[2 * (row * 80 + col)] = rows[row].glyphs[col];
            textPage[2 * (row * 80 + col) + 1] = rows[row].attributes[col];
        }
    markRowsWritten(0, 24);
    console.cursorShape = CursorShape::hidden;
    presentNow();
}

void exitProcess(int status, Ending) {
    endPage(status);
    __builtin_unreachable();
}

// The program's files are in the page's memory: the reader gets the file as a download.
void handOverFile(const char* name) {
    const std::string_view content = fileContent(name);
    downloadFile(name, reinterpret_cast<const uint8_t*>(content.data()), content.size());
}

// A browser always has a pointer: the mouse, or a finger.
bool pointerReports() {
    return true;
}

// The pointer moves by text rows; there is no sensitivity to set.
void setDriverSensitivity(int16_t, int16_t) {}
