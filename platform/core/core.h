#pragma once
// The core under every back-end: it keeps the rules of platform/backend.h (when the page is
// shown, how the program waits) and the keys and motion taken in for the program. A back-end
// supplies three primitives (show the page, wait for input, the time) and gives the core what
// its user does; printing reaches the keyboard through the core too.

#include <cstdint>
#include <string_view>

// --- What every back-end supplies ---------------------------------------------------------

// A descriptor to watch while waiting (a print client's pipe); fd -1 for none. The Windows and
// web back-ends never get one.
struct Watched {
    int fd = -1;
    bool forWriting = false;
};

// Shows the page where it changed since it was last shown.
void presentChanges();
// Waits until the user does something (given to the core with takeKeys and takeMotion), the
// watched descriptor is ready, a signal asks for something, or the clock reaches deadlineMs
// (waitForever: no deadline; a deadline already past: only what is there). True when the
// watched descriptor is ready (readable, writable, or closed).
bool waitForInput(int64_t deadlineMs, Watched watched = {});
// Milliseconds on a clock that never goes back.
int64_t clockMs();

inline constexpr int64_t waitForever = INT64_MAX;

// --- What the core offers the back-ends and printing --------------------------------------

// The key bytes the user typed, in order.
void takeKeys(std::string_view bytes);
// Vertical pointer motion, rows toward the user (wheel notches too).
void takeMotion(int rows);
// Shows the page now.
void presentNow();
// Waits with the keyboard live (the page shown first where due) until the watched descriptor
// is ready or the deadline passes; true when it is ready.
bool waitWithKeysLive(Watched watched, int64_t deadlineMs);
// Takes the first waiting key byte equal to key out of those waiting, the others left in
// their order: whether there was one. Printing takes a Ctrl+X typed meanwhile this way.
bool takeWaitingKey(uint8_t key);
// Whether a key byte equal to key is among those waiting; nothing is taken.
bool keyIsWaiting(uint8_t key);
// Forgets the keys and motion waiting, as a back-end does when the program ends.
void forgetInput();
