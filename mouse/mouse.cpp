#include "mouse/mouse.h"

#include "platform/mousedriver.h"

MouseMotion readMouseMotion() {
    const int16_t vertical = readMotionCounter();
    if (vertical > 0) return MouseMotion::down;
    if (vertical < 0) return MouseMotion::up;
    return MouseMotion::none;
}
