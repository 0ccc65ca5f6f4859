// The rules of platform/backend.h, once for every back-end: the program-facing functions of
// the keyboard, the delay, the bell, standard output and the mouse, over the back-end's waits,
// clock and primitives.

#include <algorithm>
#include <cstdint>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/core/core.h"
#include "platform/core/ending.h"
#include "platform/core/keyqueue.h"
#include "platform/core/screen.h"

namespace {

constexpr int64_t framesApartMs = 16;  // a long job shows at most about 60 frames a second
constexpr char ctrlC = 3;

struct Core {
    KeyQueue keys;
    int64_t motion = 0;
    int64_t lastShownMs = INT64_MIN / 2;
};

Core core;

void show() {
    showPage();
    core.lastShownMs = clockMs();
}

// A long job is shown, and the back-end given a moment to take in what the user does, at most
// about 60 times a second.
bool showIfDue() {
    if (clockMs() - core.lastShownMs < framesApartMs) return false;
    show();
    return true;
}

// Waits, and takes in what arrived: whether the watched descriptor is ready. A resize or a
// resumed stop draws the screen again at once, whatever the program is doing.
bool wait(int64_t deadlineMs, Watched watched = {}) {
    openScreenOnce();
    const Arrived arrived = waitForInput(deadlineMs, watched);
    if (sizeNoticeShown() && arrived.keys.find(ctrlC) != std::string::npos) endByInterrupt();
    for (const char byte : arrived.keys) core.keys.push_back(static_cast<uint8_t>(byte));
    core.motion += arrived.motion;
    if (arrived.resized) screenResized(arrived.size);
    return arrived.watchedReady;
}

}  // namespace

void presentNow() {
    show();
}

// The page the bell belongs to is on the screen before it sounds.
void ringBell() {
    show();
    soundBell();
}

void writeStandardOutput(const char* text) {
    openScreenOnce();
    if (!standardOutputIsScreen()) {
        writeToStandardOutput(text);
        return;
    }
    consolePrint(text);
    show();
}

bool mouseDriverPresent() {
    openScreenOnce();
    return pointerReports();
}

bool waitWithKeysLive(Watched watched, int64_t deadlineMs) {
    showIfDue();
    return wait(deadlineMs, watched);
}

bool takeWaitingKey(uint8_t key) {
    return takeWaitingKey(core.keys, key);
}

bool keyIsWaiting(uint8_t key) {
    return std::find(core.keys.begin(), core.keys.end(), key) != core.keys.end();
}

void resetCore() {
    core = Core{};
    resetScreenState();
}

uint8_t readKeyByte() {
    if (core.keys.empty()) {
        show();
        do wait(waitForever);
        while (core.keys.empty());
    }
    return takeFirstKey(core.keys);
}

// A job that looks at the keyboard as it goes looks outward only when its frame is due.
bool keyWaiting() {
    if (core.keys.empty() && showIfDue()) wait(clockMs());
    return !core.keys.empty();
}

void showProgress() {
    if (showIfDue()) wait(clockMs());
}

void delayMilliseconds(uint16_t ms) {
    show();
    const int64_t until = clockMs() + ms;
    while (clockMs() < until) wait(until);
}

// A jump of the pointer further than the motion counter reaches is as far as it reaches.
int16_t readMotionCounter() {
    if (core.motion == 0 && core.keys.empty()) {
        show();
        wait(waitForever);
    }
    const int64_t motion = std::clamp<int64_t>(core.motion, INT16_MIN, INT16_MAX);
    core.motion = 0;
    return static_cast<int16_t>(motion);
}
