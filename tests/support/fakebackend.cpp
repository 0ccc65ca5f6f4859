#include "tests/support/fakebackend.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "platform/core/core.h"

FakeBackEnd fake;

void resetFakeBackEnd() {
    fake = FakeBackEnd{};
    forgetInput();
}

void presentChanges() {
    ++fake.presents;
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
bool waitForInput(int64_t deadlineMs, Watched watched) {
    ++fake.waits;
    if (!fake.arrivals.empty()) {
        const FakeInput input = fake.arrivals.front();
        fake.arrivals.pop_front();
        takeKeys(input.keys);
        if (input.motion != 0) takeMotion(input.motion);
        return false;
    }
    if (watched.fd >= 0 || fake.realClock) {
        const int64_t left = deadlineMs == waitForever ? 60000 : deadlineMs - clockMs();
        pollfd fd{watched.fd, static_cast<short>(watched.forWriting ? POLLOUT : POLLIN), 0};
        const int ready = poll(&fd, watched.fd >= 0 ? 1 : 0,
                               static_cast<int>(std::clamp<int64_t>(left, 0, 60000)));
        return ready > 0;
    }
    if (deadlineMs == waitForever) throw std::runtime_error("waits for ever with nothing to come");
    fake.clock = std::max(fake.clock, deadlineMs);
    return false;
}
