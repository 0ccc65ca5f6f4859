#pragma once
// The art scene's picture files: ANSI (.ans, code page 437 text with ESC [ sequences), binary
// text (.bin, the text page's own bytes) and XBin (.xb), with the SAUCE record that describes
// them; read into cells, taken as a viewer's picture, and written from one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/codepages.h"
#include "data/standins.h"
#include "tools/imgpack/imageencoder.h"

// The 128-byte record at a file's end (after a SUB and a block of comment lines, if any).
struct Sauce {
    std::string title, author, font;  // trailing spaces and NULs cut
    uint8_t dataType = 0, fileType = 0;
    uint16_t width = 0, height = 0;  // TInfo1 and TInfo2
    bool iceColours = false;         // attribute bit 7 is a bright background, not blink
    size_t contentSize = 0;          // what comes before the SUB, the comments and the record
};
std::optional<Sauce> readSauce(std::string_view bytes);

// One cell as a file holds it; a background of 8 to 15 is a bright one (iCE colours or SGR 100
// to 107), which the viewer's adapter, whose bit 7 is blink, cannot show.
struct ArtCell {
    uint8_t ch = ' ';
    uint8_t fg = 7, bg = 0;
    bool blink = false;
    bool operator==(const ArtCell&) const = default;
};
struct ArtImage {
    int width = 80;
    std::vector<ArtCell> cells;  // rows of width cells
    std::optional<Sauce> sauce;
    CodePage page = CodePage::cp437;  // of the glyphs: 437 unless the SAUCE font names another
    std::string problem;              // why the file cannot be taken, when it cannot
    int rows() const { return static_cast<int>(cells.size()) / width; }
};

enum class ArtFormat : uint8_t { source, ansi, binary, xbin };
// What a picture file is, told by its bytes first (XBin's signature, a SAUCE record's type, ESC
// [ sequences, a source's layers), by its name's suffix where the bytes leave it open.
ArtFormat artFormatOf(std::string_view bytes, std::string_view name);
std::string_view artFormatName(ArtFormat format);  // "ANSI", "binary text", "XBin"
ArtImage readArt(std::string_view bytes, ArtFormat format);

// An art file's 25 rows from firstRow (1-based; 0 when the author chose none) as a picture in
// the viewer's page: a narrower one centred, its bright backgrounds as the nearest of the eight
// (refused when strict), cells shown as the clear left them left alone.
struct TakenArt {
    std::optional<Picture> picture;
    std::string problem;
    std::vector<std::string> notes;  // what docpack tells the author of what it did
    std::vector<Replacement> replacements;
};
TakenArt pictureOfArt(const ArtImage& art, int firstRow, bool strict, CodePage page);

// A viewer's picture given back: title and author (in the page) go into the SAUCE record;
// lost counts the cells whose glyph an ANSI file cannot hold (its line ends, tab, SUB, ESC),
// written as spaces.
std::string ansiOf(const Picture& picture, std::string_view title, std::string_view author,
                   CodePage page, int& lost);
std::string binaryTextOf(const Picture& picture, std::string_view title, std::string_view author,
                         CodePage page);
