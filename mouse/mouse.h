#pragma once

#include <cstdint>

enum class MouseMotion : uint8_t { none = 0, up = 3, down = 4 };

// Vertical mouse motion since the last call.
MouseMotion readMouseMotion();
