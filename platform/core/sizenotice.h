#pragma once
// What the program says where the screen it is given (a terminal, a console window) is too
// small for its page, and how to leave.

#include <string>
#include <string_view>
#include <vector>

// The notice's lines, for the program by its name and a screen of cols x rows cells: its two
// sentences, each broken at spaces into lines of at most cols characters (a word longer than
// that cut), so that nothing of it is lost on a narrow screen.
std::vector<std::string> sizeNoticeLines(std::string_view program, int cols, int rows);
