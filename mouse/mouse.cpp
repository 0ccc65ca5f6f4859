/*
 * Turns the driver's presence and motion count into the values the program uses.
 */
#include "mouse/mouse.h"

#include "platform/backend.h"

int16_t detectMouse() {
    return mouseDriverPresent() ? 1 : 0;
}

void setMouseSensitivity(int16_t speed, int16_t threshold) {
    setDriverSensitivity(speed, threshold);
}

MouseMotion readMouseMotion() {
    // Reading restarts the count, so one reading serves both tests.
    const int16_t vertical = readMotionCounter();
    if (vertical > 0) return MouseMotion::down;
    if (vertical < 0) return MouseMotion::up;
    return MouseMotion::none;
}
