#pragma once
// The title page's large letters: a face of the project's own, five pixels high and up to
// five wide, drawn with the half blocks ▀ ▄ █ two pixels to a cell, so that a row of letters
// is three text rows high, with a shadow one pixel down and to the right.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/imgpack/imageencoder.h"

struct BlockText {
    int width = 0;                                 // in cells
    std::array<std::vector<PictureCell>, 3> rows;  // each width cells
};

// The text (code page 437) in the face, its letters in the colours of top (the first text
// row) to bottom and its shadow in shadow (a background colour, 0-7); nothing when the face
// lacks one of its characters. Lower-case letters are drawn as capitals.
std::optional<BlockText> blockLetters(std::string_view text, const std::array<int, 3>& colours,
                                      int shadow);
