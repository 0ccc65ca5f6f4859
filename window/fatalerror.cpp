/*
 * Resets the console first, so that clearing it cannot wipe the message.
 */
#include "window/fatalerror.h"

#include "platform/backend.h"
#include "platform/console.h"

void fatalError(const char* message) {
    clearConsoleWindow();
    setCursorShape(CursorShape::normal);
    writeStandardOutput(message);
    endProgram(255);
}
