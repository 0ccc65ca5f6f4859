// What the screen shows, kept once for every back-end (platform/core/shown.h), and whether the
// size notice stands in for the page.

#include "platform/core/screen.h"

#include <optional>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/core/core.h"
#include "platform/core/shown.h"
#include "platform/programname.h"
#include "platform/sizenotice.h"

namespace {

struct Screen {
    bool opened = false;
    ScreenSize size;
    bool noticeShown = false;
    ShownCopy shown;
    std::optional<PageMeaning> meaningShown;  // what the last frame said the page means
};

Screen screen;

bool fits(ScreenSize size) {
    return size.cols >= 80 && size.rows >= 25;
}

}  // namespace

void openScreenOnce() {
    if (screen.opened) return;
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
    if (!fits(screen.size)) {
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

void noteRowShift(int16_t top, int16_t bottom, int16_t delta) {
    if (screen.opened && !screen.noticeShown) noteShift(screen.shown, {top, bottom, delta});
}

void resetScreenState() {
    screen = Screen{};
}
