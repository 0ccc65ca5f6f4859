// The rules of platform/backend.h, once for every back-end: the program-facing functions of
// the keyboard, the delay and the mouse's motion, over the back-end's three primitives.

#include <algorithm>
#include <cstdint>

#include "platform/backend.h"
#include "platform/core/core.h"
#include "platform/keyqueue.h"

namespace {

constexpr int64_t framesApartMs = 16;  // a long job shows at most about 60 frames a second

struct Core {
    KeyQueue keys;
    int64_t motion = 0;
    int64_t lastShownMs = INT64_MIN / 2;
};

Core core;

void show() {
    presentChanges();
    core.lastShownMs = clockMs();
}

// A long job is shown, and the back-end given a moment to take in what the user does, at most
// about 60 times a second.
bool showIfDue() {
    if (clockMs() - core.lastShownMs < framesApartMs) return false;
    show();
    return true;
}

}  // namespace

void takeKeys(std::string_view bytes) {
    for (const char byte : bytes) core.keys.push_back(static_cast<uint8_t>(byte));
}

void takeMotion(int rows) {
    core.motion += rows;
}

void presentNow() {
    show();
}

bool waitWithKeysLive(Watched watched, int64_t deadlineMs) {
    showIfDue();
    return waitForInput(deadlineMs, watched);
}

bool takeWaitingKey(uint8_t key) {
    return takeWaitingKey(core.keys, key);
}

bool keyIsWaiting(uint8_t key) {
    return std::find(core.keys.begin(), core.keys.end(), key) != core.keys.end();
}

void forgetInput() {
    core.keys.clear();
    core.motion = 0;
}

uint8_t readKeyByte() {
    if (core.keys.empty()) {
        show();
        do waitForInput(waitForever);
        while (core.keys.empty());
    }
    return takeFirstKey(core.keys);
}

// A job that looks at the keyboard as it goes looks outward only when its frame is due.
bool keyWaiting() {
    if (core.keys.empty() && showIfDue()) waitForInput(clockMs());
    return !core.keys.empty();
}

void showProgress() {
    if (showIfDue()) waitForInput(clockMs());
}

void delayMilliseconds(uint16_t ms) {
    show();
    const int64_t until = clockMs() + ms;
    while (clockMs() < until) waitForInput(until);
}

// A jump of the pointer further than the motion counter reaches is as far as it reaches.
int16_t readMotionCounter() {
    if (core.motion == 0 && core.keys.empty()) {
        show();
        waitForInput(waitForever);
    }
    const int64_t motion = std::clamp<int64_t>(core.motion, INT16_MIN, INT16_MAX);
    core.motion = 0;
    return static_cast<int16_t>(motion);
}
