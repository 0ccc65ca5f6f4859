#pragma once
// What each system's printer supplies to the print job (job.cpp), which keeps the rules: the
// notice on screen before the first byte, Ctrl+X alone cancels, every wait bounded with the
// keyboard live. lp/ is the Unix spooler's, winspool.cpp Windows', browser.cpp the web page's;
// the tests' scripted back-end has its own.

#include <cstddef>
#include <cstdint>

#include "platform/core/core.h"

// How a spooler call left the job: done with what it was asked, lost, or still at it, with
// what to wait for before asking again (the watched descriptor, or until untilMs).
struct SpoolerStep {
    enum class State : uint8_t { done, working, failed } state = State::done;
    Watched watched;
    int64_t untilMs = waitForever;
};
inline SpoolerStep spoolerDone() {
    return {};
}
inline SpoolerStep spoolerFailed() {
    return {SpoolerStep::State::failed, {}, waitForever};
}
inline SpoolerStep spoolerWorking(Watched watched, int64_t untilMs = waitForever) {
    return {SpoolerStep::State::working, watched, untilMs};
}

// The default printer's status (platform/backend.h's bits), found out by deadlineMs; its
// questions may wait with the keyboard live, and end at once, the printer not ready, where
// spoolerCancelAsked says so.
uint8_t spoolerStatus(int64_t deadlineMs);
// Whether the reader has asked, with Ctrl+X, to stop: a spooler's question waits no longer.
bool spoolerCancelAsked();
// Opens a job on the default printer: whether it took one.
bool spoolerOpen();
// Hands the job what it takes of bytes now, moving bytes and length on past it: done once it
// has taken them all.
SpoolerStep spoolerWrite(const char*& bytes, size_t& length);
// Ends the document: done once the spooler has the job whole; asked again while working.
SpoolerStep spoolerFinish();
// Ends the job so that nothing of it is printed.
void spoolerAbort();
