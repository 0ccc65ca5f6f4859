// Printing's rules, once for every system, over its spooler's primitives (spooler.h): the
// program-facing printer of platform/backend.h.

#include "platform/printing/job.h"

#include <algorithm>

#include "platform/backend.h"
#include "platform/core/core.h"
#include "platform/printing/spooler.h"

namespace {

constexpr uint8_t ctrlX = 24;

PrintLimits limits;

struct Job {
    bool open = false;
    bool shown = false;      // the notice has been on the screen
    bool failed = false;     // the spooler lost the job, or did not take it in time
    bool cancelled = false;  // a Ctrl+X came while the spooler would not take the document
    int64_t deadline = 0;
};
Job job;

// Waits for the spooler with the keyboard live, within the job's bound.
void waitFor(const SpoolerStep& step) {
    waitWithKeysLive(step.watched, std::min(step.untilMs, job.deadline));
}

}  // namespace

void setPrintLimits(const PrintLimits& given) {
    limits = given;
}

uint8_t printerStatus() {
    return spoolerStatus(clockMs() + limits.askMs);
}

bool printerStatusCancelled() {
    return takeWaitingKey(ctrlX);
}

bool spoolerCancelAsked() {
    return keyIsWaiting(ctrlX);
}

uint8_t initialisePrinter() {
    job = Job{};
    if (!spoolerOpen()) return printerIoError;
    job.open = true;
    job.deadline = clockMs() + limits.jobMs;
    return printerReadyStatus;
}

bool writeToPrinter(const char* bytes, size_t length) {
    // The notice is on screen before the first byte goes out.
    if (!job.shown) presentNow();
    job.shown = true;
    while (job.open && !job.failed && !job.cancelled && length > 0) {
        const SpoolerStep step = spoolerWrite(bytes, length);
        if (step.state == SpoolerStep::State::failed) {
            job.failed = true;
        } else if (step.state == SpoolerStep::State::working) {
            // A spooler slower than the program: waited for, but not past the job's bound, and
            // not once the user has asked to stop; the program takes that Ctrl+X itself.
            job.cancelled = keyIsWaiting(ctrlX);
            job.failed = !job.cancelled && clockMs() >= job.deadline;
            if (!job.cancelled && !job.failed) waitFor(step);
        }
    }
    return job.open && !job.failed;
}

// Waits, with the keyboard live, until the spooler has the job whole: a Ctrl+X, typed now or
// while the spooler would not take the document, ends the job before it is printed.
PrintEnd finishPrinting() {
    if (!job.open) return PrintEnd::failed;
    job.open = false;
    waitWithKeysLive({}, clockMs());
    while (!job.cancelled && !job.failed) {
        if (takeWaitingKey(ctrlX)) {
            job.cancelled = true;
            break;
        }
        const SpoolerStep step = spoolerFinish();
        if (step.state == SpoolerStep::State::done) return PrintEnd::printed;
        job.failed = step.state == SpoolerStep::State::failed || clockMs() >= job.deadline;
        if (!job.failed) waitFor(step);
    }
    spoolerAbort();
    return job.cancelled ? PrintEnd::cancelled : PrintEnd::failed;
}
