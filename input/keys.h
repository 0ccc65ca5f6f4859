#pragma once
// Key values: an ordinary key is its character code (1 to 255), an extended key is
// 100 + its scan code.

#include <cstdint>

using KeyCode = int16_t;

inline constexpr KeyCode keyBackspace = 8;
inline constexpr KeyCode keyEnter = 13;
inline constexpr KeyCode keyCtrlX = 24;
inline constexpr KeyCode keyEscape = 27;
inline constexpr KeyCode keySpace = 32;
inline constexpr KeyCode keyF1 = 159;
inline constexpr KeyCode keyF2 = 160;
inline constexpr KeyCode keyHome = 171;
inline constexpr KeyCode keyUp = 172;
inline constexpr KeyCode keyPageUp = 173;
inline constexpr KeyCode keyLeft = 175;
inline constexpr KeyCode keyRight = 177;
inline constexpr KeyCode keyEnd = 179;
inline constexpr KeyCode keyDown = 180;
inline constexpr KeyCode keyPageDown = 181;
inline constexpr KeyCode keyDelete = 183;
