/*
 * Builds two sentences around the program's name and the screen size, then wraps each to the
 * screen's width.
 */
#include "platform/core/sizenotice.h"

#include <array>

std::vector<std::string> sizeNoticeLines(std::string_view program, int cols, int rows) {
    const std::array<std::string, 2> sentences = {
        std::string(program) + " needs a terminal of at least 80 x 25; this one is " +
            std::to_string(cols) + " x " + std::to_string(rows) + ".",
        "Enlarge it, or press Ctrl+C to end the program."};
    // At least 1, since a cut of 0 would never shorten the text and the loop would not end.
    const auto width = static_cast<size_t>(cols > 1 ? cols : 1);
    std::vector<std::string> lines;
    for (std::string_view text : sentences) {
        while (text.size() > width) {
            // Searching from index width lets a line fill the width exactly.
            size_t cut = text.rfind(' ', width);
            if (cut == std::string_view::npos || cut == 0) cut = width;
            lines.emplace_back(text.substr(0, cut));
            text.remove_prefix(cut);
            while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        }
        lines.emplace_back(text);
    }
    return lines;
}
