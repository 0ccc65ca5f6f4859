#pragma once
// The packed screen encoding, written from a picture whose cells may be left unwritten.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PictureCell {
    uint8_t ch = ' ';
    int attribute = -1;  // -1: the picture writes nothing here
};
using Picture = std::array<PictureCell, 2000>;

// Each row from column 1 to its last written cell, runs and colour codes only where they
// save bytes, code 24 after every row, and a foreground-0 code at the end.
std::vector<uint8_t> encodePicture(const Picture& picture);

struct PictureSource {
    std::optional<Picture> picture;
    int line = 0, col = 0;  // where the source is wrong, when it is
    std::string problem;
};
// The readable source: the layers "glyphs", "foreground" and "background", 25 rows of 80
// cells each between | marks; "." in the colour layers for a cell the picture leaves alone.
PictureSource parsePictureSource(std::string_view text);
