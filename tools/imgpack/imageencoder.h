#pragma once
// The packed screen encoding, written from a picture whose cells may be left unwritten.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/codepages.h"
#include "data/standins.h"

struct PictureCell {
    uint8_t ch = ' ';
    int attribute = -1;  // -1: the picture writes nothing here
};
using Picture = std::array<PictureCell, 2000>;

// A glyph that shows only its cell's background: the space, 0 and 255.
inline bool isBlankGlyph(uint8_t ch) {
    return ch == ' ' || ch == 0 || ch == 0xFF;
}

// What the screen holds where a picture writes nothing: the menu and the closing picture are
// each decoded onto a screen just cleared to spaces in light grey on black.
inline constexpr int clearedAttribute = 0x07;

// Each row from column 1 to its last written cell (a cell left alone before it written as the
// clear left it), runs and colour codes only where they save bytes, code 24 after every row,
// and a foreground-0 code at the end.
std::vector<uint8_t> encodePicture(const Picture& picture);

struct PictureSource {
    std::optional<Picture> picture;
    int line = 0, col = 0;  // where the source is wrong, when it is
    std::string problem;
    std::array<int, 25> glyphLines{};       // the source line of each row of the glyph layer
    std::vector<Replacement> replacements;  // glyphs the page lacks, by one of its own
};
// The readable source: the layers "glyphs", "foreground" and "background", 25 rows of 80
// cells each between | marks; "." in the colour layers for a cell the picture leaves alone
// (its glyph a space); lines starting with # are comments; a byte-order mark and CR LF line
// ends are taken.
PictureSource parsePictureSource(std::string_view text, CodePage page);
// The readable source of a picture, after the comment lines of heading.
std::string pictureSourceText(const Picture& picture, std::string_view heading, CodePage page);
// The menu paints its selection over columns 27 to 54 of rows 17 and 18: a menu picture
// must show something there (a glyph that is not blank nor in its background's colour).
// Empty when it does, else why not (line and col set).
std::string menuPictureProblem(PictureSource& source);

// A farewell line: a coded text of the code page's characters and colour codes (| and two
// digits, 00 to 15 a colour, 16 blinking), at most 80 characters shown.
struct FarewellSource {
    std::string coded;  // in the code page, when the text is good
    int col = 0;        // where it is wrong, 1-based, when it is
    std::string problem;
    std::vector<Replacement> replacements;  // characters the page lacks, by its stand-ins
};
FarewellSource parseFarewell(std::string_view utf8, CodePage page);
// The coded farewell as UTF-8 text, as parseFarewell reads it.
std::string farewellText(std::string_view coded, CodePage page);
