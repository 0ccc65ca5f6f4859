#pragma once
// A back-end of the test's own under the core (platform/core/): it counts what the core asks
// of it, hands the core what the test scripts for each wait, and keeps a clock of its own, or
// the real one for tests that wait for real processes.

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/core.h"

struct FakeInput {
    std::string keys;
    int motion = 0;
    bool resized = false;
    ScreenSize size;
    FakeInput(std::string typed, int moved = 0) : keys(std::move(typed)), motion(moved) {}
    // The screen resized to the given size.
    explicit FakeInput(ScreenSize resizedTo) : resized(true), size(resizedTo) {}
};

// What ended the program, thrown by the back-end's exit.
struct FakeExit {
    int status;
    Ending ending;
};

struct FakeBackEnd {
    int presents = 0;  // frames and notices
    int waits = 0;
    ScreenSize size;
    std::vector<uint32_t> frames;  // the changed rows of each frame
    int notices = 0;
    bool givenBack = false;
    bool realClock = false;
    int64_t clock = 1000;            // the virtual clock, ms
    std::deque<FakeInput> arrivals;  // what each wait takes in, one a wait
};
extern FakeBackEnd fake;

// A fresh back-end, and a fresh core.
void resetFakeBackEnd();
