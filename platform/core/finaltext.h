#pragma once
// What stays on the screen when the program ends: the rows of the page from the first to the
// last that hold text (the farewell line, or an error message), each up to its last cell that
// holds text. Every back-end leaves them on the screen it gives back.

#include <cstdint>
#include <vector>

struct FinalRow {
    std::vector<uint8_t> glyphs, attributes;
};

std::vector<FinalRow> finalTextOf(const uint8_t* page);
