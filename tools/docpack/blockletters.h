#pragma once
// The title page's large letters: faces of the project's own, five pixels high and up to five
// wide (or three, in the narrow face), drawn with the half blocks ▀ ▄ █ two pixels to a cell, so
// that a row of letters is three text rows high, four where a letter carries a mark, with a
// shadow one pixel down and to the right.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "data/codepages.h"
#include "tools/imgpack/imageencoder.h"

struct BlockText {
    int width = 0;                               // in cells
    std::vector<std::vector<PictureCell>> rows;  // three or four, each width cells
};

enum class BlockFace : uint8_t { ordinary, narrow };

// The text (in the page) in the face, its letters in the colours of the text rows from the top
// (the first for the marks' row, which a text without marks does not have) and its shadow in
// shadow (a background colour, 0-7); nothing when the face lacks one of its characters. Lower
// case letters are drawn as capitals, a letter with a mark as its letter and the mark (é, ł,
// ç), a letter the face has no form for as the letters that stand in for it (ß as SS).
std::optional<BlockText> blockLetters(std::string_view text, CodePage page, BlockFace face,
                                      const std::array<int, 4>& colours, int shadow);
