// The ending, once for every back-end: what is unfinished put right, the screen given back,
// and what the program said last left on it.

#include "platform/core/ending.h"
#include "platform/backend.h"
#include "platform/cleanup.h"
#include "platform/console.h"
#include "platform/core/core.h"
#include "platform/core/finaltext.h"
#include "platform/core/screen.h"

void endProgram(int status) {
    runCleanupSteps();
    if (screenOpened()) {
        giveScreenBack();
        leaveFinalText(finalTextOf(textPage));
    }
    exitProcess(status, Ending::normal);
}

void endScreenLost() {
    runCleanupSteps();
    giveScreenBack();
    exitProcess(1, Ending::screenLost);
}

void endByInterrupt() {
    runCleanupSteps();
    giveScreenBack();
    exitProcess(130, Ending::interrupted);
}
