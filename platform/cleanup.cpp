#include "platform/cleanup.h"

#include <atomic>

namespace {

// A handful of steps at most: the program has two kinds of unfinished things.
constexpr int maxSteps = 8;
CleanupStep steps[maxSteps];
std::atomic<int> stepCount{0};

}  // namespace

void addCleanupStep(CleanupStep step) {
    const int count = stepCount.load();
    for (int i = 0; i < count; ++i)
        if (steps[i] == step) return;
    if (count == maxSteps) return;
    steps[count] = step;
    stepCount.store(count + 1);  // the step is in place before a handler can see it
}

void runCleanupSteps() {
    const int count = stepCount.load();
    for (int i = 0; i < count; ++i) steps[i]();
}
