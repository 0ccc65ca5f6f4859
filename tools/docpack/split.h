#pragma once
// A text too large for one viewer, cut into consecutive parts that each fit one.

#include <string>
#include <vector>

// The parts, each as many lines as fit a viewer, cut after an empty line where one is near
// the end of what fits (in its last quarter), else after the last line that fits; a heading
// there (a short line alone between empty lines, or a line with a rule of = or - under it)
// begins the next part instead of ending this one. Together they are the lines again, in
// order.
std::vector<std::vector<std::string>> splitLines(const std::vector<std::string>& lines);
