#include "tests/support/fakebackend.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/console.h"
#include "platform/core/core.h"

FakeBackEnd fake;

void resetFakeBackEnd() {
    fake = FakeBackEnd{};
    resetCore();
    std::memset(adapterMemory, 0, sizeof adapterMemory);
    console = ConsoleState{};
}

ScreenSize openScreen() {
    return fake.size;
}

void presentFrame(const Frame& frame) {
    ++fake.presents;
    fake.frames.push_back(frame.changedRows);
}

void presentSizeNotice(const std::vector<std::string>&) {
    ++fake.presents;
    ++fake.notices;
}

void giveScreenBack() {
    fake.givenBack = true;
}

void leaveFinalText(const std::vector<FinalRow>&) {}

void exitProcess(int status, Ending ending) {
    throw FakeExit{status, ending};
}

int64_t clockMs() {
    if (!fake.realClock) return fake.clock;
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What was scripted for this wait arrives at once; else the watched descriptor or the
// deadline ends it, on the clock in use. A virtual clock without a deadline and without
// anything scripted would wait for ever: the test has run out of script, a failure.
Arrived waitForInput(int64_t deadlineMs, Watched watched) {
    ++fake.waits;
    Arrived arrived;
    if (!fake.arrivals.empty()) {
        const FakeInput input = fake.arrivals.front();
        fake.arrivals.pop_front();
        arrived.keys = input.keys;
        arrived.motion = input.motion;
        arrived.resized = input.resized;
        arrived.size = input.size;
        return arrived;
    }
    if (watched.fd >= 0 || fake.realClock) {
        const int64_t left = deadlineMs == waitForever ? 60000 : deadlineMs - clockMs();
        pollfd fd{watched.fd, static_cast<short>(watched.forWriting ? POLLOUT : POLLIN), 0};
        const int ready = poll(&fd, watched.fd >= 0 ? 1 : 0,
                               static_cast<int>(std::clamp<int64_t>(left, 0, 60000)));
        arrived.watchedReady = ready > 0;
        return arrived;
    }
    if (deadlineMs == waitForever) throw std::runtime_error("waits for ever with nothing to come");
    fake.clock = std::max(fake.clock, deadlineMs);
    return arrived;
}

void soundBell() {}
bool standardOutputIsScreen() {
    return false;
}
void writeToStandardOutput(const char*) {}
bool pointerReports() {
    return false;
}
void announce(const char*, bool) {}
