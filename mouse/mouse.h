#pragma once

#include <cstdint>

enum class MouseMotion : uint8_t { none = 0, up = 3, down = 4 };

// 1 when a mouse answers, else 0.
int16_t detectMouse();
// Horizontal and vertical speed both become speed; the double-speed threshold threshold.
void setMouseSensitivity(int16_t speed, int16_t threshold);
// Vertical mouse motion since the last call.
MouseMotion readMouseMotion();
