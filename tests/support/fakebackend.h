#pragma once
// A back-end of the test's own under the core (platform/core/): it counts what the core asks
// of it, hands the core what the test scripts for each wait, and keeps a clock of its own, or
// the real one for tests that wait for real processes.

#include <cstdint>
#include <deque>
#include <string>

struct FakeInput {
    std::string keys;
    int motion = 0;
};

struct FakeBackEnd {
    int presents = 0;
    int waits = 0;
    bool realClock = false;
    int64_t clock = 1000;            // the virtual clock, ms
    std::deque<FakeInput> arrivals;  // what each wait takes in, one a wait
};
extern FakeBackEnd fake;

// A fresh back-end, and the core's keys and motion forgotten.
void resetFakeBackEnd();
