/*
 * Builds the size notice as plain text; showing it is the caller's part.
 */
#include "platform/sizenotice.h"

std::array<std::string, 2> sizeNoticeLines(std::string_view program, int cols, int rows) {
    // The copy into a string gives + something to append to.
    return {std::string(program) + " needs a terminal of at least 80 x 25; this one is " +
                std::to_string(cols) + " x " + std::to_string(rows) + ".",
            "Enlarge it, or press Ctrl+C to end the program."};
}
