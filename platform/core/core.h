#pragma once
// The core under every back-end. It keeps the rules of platform/backend.h once: when the page
// is shown and how the program waits, what the screen shows (the shown copy, the rows that
// changed, the row shifts, the cursor), the size notice, and the ending. A back-end supplies
// the primitives below and nothing else of the program's own; printing (platform/printing/)
// reaches the keyboard through the core too.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/finaltext.h"
#include "platform/core/frame.h"

// --- What every back-end supplies ---------------------------------------------------------

// Takes the screen (the terminal, the console, the canvas) for the program: its size. The core
// calls it once, before anything is shown or waited for.
ScreenSize openScreen();
// Shows a frame (platform/core/frame.h): its row shifts, its changed rows, the cursor. Called
// only when something changed.
void presentFrame(const Frame& frame);

// Shown instead of the page while the screen is too small for it: two lines of text.
void presentSizeNotice(const std::vector<std::string>& lines);

// A descriptor to watch while waiting (a print client's pipe); fd -1 for none. The Windows and
// web back-ends never get one.
struct Watched {
    int fd = -1;
    bool forWriting = false;
};

// What a wait brought.
struct Arrived {
    std::string keys;           // key bytes the user typed, in order
    int motion = 0;             // vertical pointer motion, rows toward the user (wheel too)
    bool watchedReady = false;  // the watched descriptor is readable, writable or closed
    // The screen changed its size, or must be drawn again whole (a resumed stop): its size.
    bool resized = false;
    ScreenSize size;
};
// Waits until the user does something, the watched descriptor is ready, the screen is resized,
// a signal asks for something, or the clock reaches deadlineMs (waitForever: no deadline; a
// deadline already past: only what is there), and returns what arrived.
Arrived waitForInput(int64_t deadlineMs, Watched watched = {});
// Milliseconds on a clock that never goes back.
int64_t clockMs();

// Sounds the bell; the core has shown the page first.
void soundBell();
// Whether standard output is the screen (a terminal, a console, the page itself), where what
// the program writes there is shown on the page; else writeToStandardOutput takes it.
bool standardOutputIsScreen();
void writeToStandardOutput(const char* text);
// Whether a pointing device reports to the program, its reporting switched on where so; the
// screen is open.
bool pointerReports();

inline constexpr int64_t waitForever = INT64_MAX;

// The ending, in the order the core calls them. Gives the screen back as the program found it
// (its modes, its colours, the user's own screen); idempotent.
void giveScreenBack();
// Leaves on the screen given back what the program said last (the farewell, an error).
void leaveFinalText(const std::vector<FinalRow>& rows);
enum class Ending : uint8_t {
    normal,       // the program ended with the status
    interrupted,  // Ctrl+C on the size notice: as the system's interrupt ends a program
    screenLost,   // the screen went away (a hang-up, a closed console): nothing to show on
};
[[noreturn]] void exitProcess(int status, Ending ending);

// --- What the core offers the back-ends and printing --------------------------------------

// Opens the screen where it is not open yet: for a back-end's own calls that need it before
// the first frame (standard output, the mouse).
void openScreenOnce();
// Shows the page now, where it changed.
void presentNow();
// Waits with the keyboard live (the page shown first where due) until the watched descriptor
// is ready or the deadline passes; true when it is ready.
bool waitWithKeysLive(Watched watched, int64_t deadlineMs);
// Takes the first waiting key byte equal to key out of those waiting, the others left in
// their order: whether there was one. Printing takes a Ctrl+X typed meanwhile this way.
bool takeWaitingKey(uint8_t key);
// Whether a key byte equal to key is among those waiting; nothing is taken.
bool keyIsWaiting(uint8_t key);
// The screen is gone: the ending without a final text, status 1.
[[noreturn]] void endScreenLost();
// The core as the program starts: nothing waiting, nothing shown.
void resetCore();
