// What the screen shows, kept once for every back-end (platform/core/shown.h), and whether the
// size notice stands in for the page.

#include "platform/core/screen.h"

#include <optional>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/core/core.h"
#include "platform/core/shown.h"
#include "platform/core/sizenotice.h"
#include "platform/programname.h"

namespace {

struct Screen {
    bool opened = false;
    ScreenSize size;
    bool noticeShown = false;
    ShownCopy shown;
    std::optional<PageMeaning> meaningShown;  // what the last frame said the page means
};

Screen screen;

// The rows the program moved since the last frame move on the screen too, where it shows the
// page; moves that did not fit their room are looked for row by row instead.
void takePendingShifts() {
    if (showsPage(screen.size) && !screen.noticeShown) {
        for (size_t i = 0; i < pendingShifts.count; ++i)
            noteShift(screen.shown, pendingShifts.moves[i]);
        if (pendingShifts.overflowed) rowsWritten = allRows;
    }
    pendingShifts = PendingShifts{};
}

}  // namespace

void openScreenOnce() {
    if (screen.opened) return;
    // Set before the call, so that an ending reached while the screen is being opened still gives
    // it back.
    screen.opened = true;
    screen.size = openScreen();
}

bool screenOpened() {
    return screen.opened;
}

bool sizeNoticeShown() {
    return screen.noticeShown;
}

void showPage() {
    openScreenOnce();
    takePendingShifts();
    if (!showsPage(screen.size)) {
        if (screen.noticeShown) return;
        presentSizeNotice(sizeNoticeLines(programName(), screen.size.cols, screen.size.rows));
        screen.noticeShown = true;
        forgetShown(screen.shown);
        screen.meaningShown.reset();
        return;
    }
    screen.noticeShown = false;
    const FrameCursor cursor{console.cursorShape == CursorShape::normal, console.cursorCol,
                             console.cursorRow};
    const bool sameMeaning = screen.meaningShown == pageMeaning;
    if (sameMeaning && showsAlready(screen.shown, cursor, rowsWritten)) return;
    Frame frame = nextFrame(screen.shown, textPage, cursor, rowsWritten);
    frame.meaning = &pageMeaning;
    rowsWritten = 0;
    if (sameMeaning && frameIsEmpty(frame)) return;
    presentFrame(frame);
    frameShown(screen.shown, frame);
    screen.meaningShown = pageMeaning;
}

void screenResized(ScreenSize size) {
    screen.size = size;
    screen.noticeShown = false;
    forgetShown(screen.shown);
    screen.meaningShown.reset();
    showPage();
}

void resetScreenState() {
    screen = Screen{};
}
