#pragma once
// What the program says where the screen it is given (a terminal, a console window) is too
// small for its page, and how to leave.

#include <array>
#include <string>
#include <string_view>

// The notice's two lines, for the program by its name and a screen of cols x rows cells.
std::array<std::string, 2> sizeNoticeLines(std::string_view program, int cols, int rows);
