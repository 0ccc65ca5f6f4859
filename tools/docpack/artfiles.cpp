/*
 * Reads pictures stored as ANSI text, binary text or XBin into a grid of cells, and writes a
 * picture back out as ANSI or binary text. For input, artFormatOf picks the format and readArt
 * cuts the SAUCE record off the end and hands the rest to the reader for that format. pictureOfArt
 * then takes up to 25 rows of the grid, centres them in 80 columns and converts glyphs between
 * code pages. The readers report a failure as text in the image's problem field, and pictureOfArt
 * passes that text on before it looks at any cell. The writers end their output with a SAUCE
 * record laid out at the offsets readSauce reads.
 */
#include "tools/docpack/artfiles.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string>

#include "tools/docpack/targets.h"

namespace {

// A SAUCE record fills the last 128 bytes of a file; the comment lines that may stand before it
// are 64 bytes each.
constexpr size_t sauceSize = 128, commentLineSize = 64;
// SUB marks the end of the content: the writers put it before the SAUCE record, readSauce drops
// it, and readArt stops ANSI text at the first one.
constexpr uint8_t sub = 0x1A, esc = 0x1B;
constexpr uint8_t characterData = 1, binaryTextData = 5, xbinData = 6;
// Rows an ANSI file may reach with its cursor moves: a long scroll, not a runaway.
constexpr int mostArtRows = 10000;

// The caller makes sure that at + 1 is inside bytes. The casts to uint8_t keep a byte of 0x80 or
// more from being sign-extended where char is signed. Bytes 0x50 0x01 give 0x0150, which is 336.
uint16_t le16(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// Cuts the padding from the end of a fixed-size field, be it spaces or NULs. The set is built with
// its length of 2, as the NUL in it would otherwise end it after the space. A field of nothing but
// padding gives an empty string.
std::string sauceText(std::string_view field) {
    const size_t end = field.find_last_not_of(std::string_view(" \0", 2));
    return std::string(field.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// ANSI numbers its colours red, green, blue as bits 0 to 2; the adapter as bits 2 to 0.
constexpr std::array<uint8_t, 8> ansiToAdapter = {0, 4, 2, 6, 1, 5, 3, 7};

// The VGA palette's 6-bit values (0, 21, 42, 63) of red, green and blue for each colour.
constexpr uint8_t vgaLevel(int colour, int channel) {
    // The adapter's colour bits are 4 for red, 2 for green and 1 for blue. Colour 6 comes out as
    // 42, 21, 0, and colour 14, which the brown exception leaves alone, as 63, 63, 21.
    const int bit = channel == 0 ? 4 : channel == 1 ? 2 : 1;
    int level = (colour & bit) != 0 ? 42 : 0;
    if (colour == 6 && channel == 1) level = 21;  // brown, not dark yellow
    return static_cast<uint8_t>(level + ((colour & 8) != 0 ? 21 : 0));
}

// A small terminal that draws into its own copy of the image. That copy must have its width and
// SAUCE record before reading starts, since pen and put depend on them; the caller takes the
// result back from art.
struct AnsiReader {
    ArtImage art;
    // Rows and columns count from 0. Each cursor move keeps col below art.width, which put relies
    // on for its index.
    int row = 0, col = 0, savedRow = 0, savedCol = 0;
    uint8_t fg = 7, bg = 0;  // 0-15; fg 8-15 from 90-97 is bright without bold
    bool bold = false, blink = false, inverse = false;

    void reset() { fg = 7, bg = 0, bold = blink = inverse = false; }

    // Bold and a bright foreground set the same bit, so having both changes nothing. With iCE
    // colours a blinking cell gets a bright background and does not blink.
    ArtCell pen(uint8_t ch) const {
        uint8_t shownFg = fg | (bold ? 8 : 0), shownBg = bg;
        bool shownBlink = blink;
        if (art.sauce && art.sauce->iceColours && blink) shownBg |= 8, shownBlink = false;
        // Reversed as DOS reversed it: the colours change places, the brightness stays put.
        if (inverse) {
            // Bold white on blue has foreground 15 and background 1; reversed it becomes 9 on 7,
            // as only the low three bits are exchanged.
            const uint8_t low = shownFg & 7;
            shownFg = static_cast<uint8_t>((shownFg & 8) | (shownBg & 7));
            shownBg = static_cast<uint8_t>((shownBg & 8) | low);
        }
        return {ch, shownFg, shownBg, shownBlink};
    }

    bool put(uint8_t ch) {
        // Tested before the cells grow, so that a far cursor move cannot ask for a huge grid. Line
        // feeds and downward moves may leave row at or past the limit; only a character drawn
        // there is an error.
        if (row >= mostArtRows) {
            art.problem = "reaches past row " + std::to_string(mostArtRows);
            return false;
        }
        // The grid grows by whole rows: with a width of 80, a character in row 2 makes it 240
        // cells. Cells that the cursor jumped over keep the values resize gives them.
        const size_t needed = static_cast<size_t>(row + 1) * static_cast<size_t>(art.width);
        if (art.cells.size() < needed) art.cells.resize(needed);
        art.cells[static_cast<size_t>(row * art.width + col)] = pen(ch);
        // The cursor wraps at once, as DOS's did: a full row's line end makes an empty row.
        if (++col == art.width) col = 0, ++row;
        return true;
    }

    // Values apply from left to right, so 0;1;31 resets first, then sets bold and red (31 gives
    // adapter colour 4). A colour from 30 to 37 replaces a bright one from 90 to 97 but leaves
    // bold on. Values without a branch change nothing.
    void graphics(const std::vector<int>& values) {
        for (const int v : values) {
            if (v == 0)
                reset();
            else if (v == 1)
                bold = true;
            else if (v == 5)
                blink = true;
            else if (v == 7)
                inverse = true;
            else if (v >= 30 && v <= 37)
                fg = ansiToAdapter[static_cast<size_t>(v - 30)];
            else if (v >= 40 && v <= 47)
                bg = ansiToAdapter[static_cast<size_t>(v - 40)];
            else if (v >= 90 && v <= 97)
                fg = ansiToAdapter[static_cast<size_t>(v - 90)] | 8;
            else if (v >= 100 && v <= 107)
                bg = ansiToAdapter[static_cast<size_t>(v - 100)] | 8;
        }
    }

    void sequence(const std::vector<int>& values, char final) {
        const int first = values.empty() ? 0 : values[0];
        // A missing parameter and a 0 both move the cursor by one step.
        const int count = std::max(first, 1);
        switch (final) {
            case 'm':
                graphics(values.empty() ? std::vector<int>{0} : values);
                break;
            case 'A':
                row = std::max(row - count, 0);
                break;
            case 'B':
                // Stops one row beyond the last that can be drawn, so a later character is
                // reported by put instead of landing in the wrong row.
                row = std::min(row + count, mostArtRows);
                break;
            case 'C':
                col = std::min(col + count, art.width - 1);
                break;
            case 'D':
                col = std::max(col - count, 0);
                break;
            case 'H':
            case 'f':
                // Positions in the file count from 1, and missing or zero values mean 1: 5;10 goes
                // to row 4, column 9 here.
                row = std::min(std::max(first, 1), mostArtRows) - 1;
                col = std::min(std::max(values.size() > 1 ? values[1] : 1, 1), art.width) - 1;
                break;
            case 's':
                savedRow = row, savedCol = col;
                break;
            case 'u':
                row = savedRow, col = savedCol;
                break;
            case 'J':
                // Only a full clear (2) counts. It drops the cells drawn so far and sends the
                // cursor home, but keeps the saved position and the colours.
                if (first == 2) art.cells.clear(), row = col = 0;
                break;
            default:
                break;  // what a picture does not need: erasing lines, modes, music
        }
    }

    // Runs until the text ends, a sequence is cut off or put reports a problem. Bytes other than
    // LF, CR, tab and ESC are drawn as glyphs, control codes included.
    void read(std::string_view text) {
        for (size_t at = 0; at < text.size() && art.problem.empty(); ++at) {
            const auto byte = static_cast<uint8_t>(text[at]);
            if (byte == '\n') {
                ++row, col = 0;
            } else if (byte == '\r') {
                // A line ends at its LF; a CR before it, or alone, moves nothing.
            } else if (byte == '\t') {
                col = std::min(col + 8, art.width - 1);
            } else if (byte == esc) {
                // An ESC without a bracket after it is dropped alone; the byte that follows is
                // read as usual.
                if (at + 1 >= text.size() || text[at + 1] != '[') continue;
                size_t end = at + 2;
                // The first byte from 0x40 to 0x7E ends the sequence and names its command. The
                // search gives up 64 bytes from the ESC, so that stray bytes cannot swallow the
                // rest of the picture in search of an end.
                while (end < text.size() && end - at < 64 &&
                       (static_cast<uint8_t>(text[end]) < 0x40 ||
                        static_cast<uint8_t>(text[end]) > 0x7E))
                    ++end;
                if (end >= text.size() || end - at >= 64) break;  // cut off: nothing more
                const std::string_view params = text.substr(at + 2, end - at - 2);
                // A sequence with anything else among its parameters, such as ?7h, is passed over
                // whole, without being drawn.
                if (params.find_first_not_of("0123456789;") == std::string_view::npos) {
                    std::vector<int> values;
                    // The loop also runs with p equal to the size, so that an empty last parameter
                    // counts: "1;" gives 1 and 0, and ";5" gives 0 and 5.
                    for (size_t p = 0; p <= params.size();) {
                        const size_t semi = std::min(params.find(';', p), params.size());
                        int value = 0;
                        // The cap holds after each digit, so value * 10 + 9 stays under a million
                        // and a long run of digits cannot overflow an int.
                        for (size_t d = p; d < semi; ++d)
                            value = std::min(value * 10 + (params[d] - '0'), 99999);
                        values.push_back(value);
                        p = semi + 1;
                    }
                    if (params.empty()) values.clear();
                    sequence(values, text[end]);
                }
                // Stands on the command byte; the loop's own step moves past it.
                at = end;
            } else if (!put(byte)) {
                break;
            }
        }
    }
};

// The cells of a binary text or an XBin: a glyph and an attribute each.
void takeCells(ArtImage& art, std::string_view pairs, bool iceColours) {
    // An odd byte at the end is left out. Attribute 0x9C gives foreground 12 on background 1,
    // blinking, or with iCE colours foreground 12 on background 9, steady.
    for (size_t at = 0; at + 1 < pairs.size(); at += 2) {
        const auto attribute = static_cast<uint8_t>(pairs[at + 1]);
        art.cells.push_back({static_cast<uint8_t>(pairs[at]), static_cast<uint8_t>(attribute & 15),
                             static_cast<uint8_t>(attribute >> 4 & (iceColours ? 15 : 7)),
                             !iceColours && (attribute & 0x80) != 0});
    }
}

// The image data of an XBin: runs of up to 64 cells, each led by a byte whose top two bits say
// what repeats (nothing, the glyph, the attribute, both) and whose low six the count less one.
bool expandXBin(std::string_view data, size_t cellCount, std::string& pairs) {
    // Expects pairs to be empty at the start. Returns false when the data ends before cellCount
    // cells are filled; bytes left over after them are ignored.
    size_t at = 0;
    while (pairs.size() < cellCount * 2) {
        if (at >= data.size()) return false;
        const auto lead = static_cast<uint8_t>(data[at++]);
        const size_t count = (lead & 0x3F) + 1u;
        const int kind = lead >> 6;
        // fixed is the number of bytes stored once for the run, each the number stored for every
        // cell. A lead of 0xC4 is kind 3 with a count of 5: the two bytes after it make five equal
        // cells.
        const size_t fixed = kind == 0 ? 0 : kind == 3 ? 2 : 1;
        const size_t each = kind == 0 ? 2 : kind == 3 ? 0 : 1;
        // Checks the whole run at once, so the reads below need no checks of their own.
        if (at + fixed + each * count > data.size()) return false;
        const std::string_view held = data.substr(at, fixed);
        at += fixed;
        for (size_t i = 0; i < count; ++i) {
            const std::string_view own = data.substr(at, each);
            at += each;
            if (kind == 0)
                pairs += own;
            else if (kind == 1)
                pairs += std::string(held) + std::string(own);
            else if (kind == 2)
                pairs += std::string(own) + std::string(held);
            else
                pairs += held;
        }
    }
    // The last run may go past the end of the image; the extra cells are cut off.
    pairs.resize(cellCount * 2);
    return true;
}

// The palette of the VGA's text mode as an XBin writes it: 16 colours of three 6-bit values.
bool isVgaPalette(std::string_view palette) {
    // Reads 48 bytes without checking, so the caller must know that they are there. Byte i belongs
    // to colour i / 3 and channel i % 3.
    for (size_t i = 0; i < 48; ++i)
        if (static_cast<uint8_t>(palette[i]) !=
            vgaLevel(static_cast<int>(i / 3), static_cast<int>(i % 3)))
            return false;
    return true;
}

// The palette comes straight after the header and the image data after that, so at moves on as
// each part is accepted. Widths above 80 are read here too and refused by pictureOfArt.
void readXBin(ArtImage& art, std::string_view bytes) {
    constexpr size_t headerSize = 11;
    if (bytes.size() < headerSize || bytes.substr(0, 5) != "XBIN\x1A") {
        art.problem = "has no XBin header";
        return;
    }
    const int width = le16(bytes, 5), height = le16(bytes, 7);
    const auto fontHeight = static_cast<uint8_t>(bytes[9]);
    const auto flags = static_cast<uint8_t>(bytes[10]);
    const bool hasPalette = (flags & 1) != 0, hasFont = (flags & 2) != 0,
               compressed = (flags & 4) != 0, iceColours = (flags & 8) != 0,
               twoFonts = (flags & 16) != 0;
    size_t at = headerSize;
    if (width == 0) {
        art.problem = "has no image (its width is 0)";
        return;
    }
    art.width = width;
    if (hasPalette) {
        // The size test has to come first, since isVgaPalette reads all 48 bytes.
        if (bytes.size() < at + 48 || !isVgaPalette(bytes.substr(at, 48))) {
            art.problem =
                "carries a palette of its own; the viewer shows the VGA's colours: save it "
                "without a palette (or with the standard one)";
            return;
        }
        at += 48;
    }
    if (hasFont || twoFonts) {
        art.problem = "carries a font of its own (" + std::to_string(fontHeight) +
                      " lines high); the viewer draws its glyphs in its own: save it without "
                      "a font";
        return;
    }
    const size_t cellCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::string pairs;
    const std::string_view data = bytes.substr(at);
    // Two bytes a cell: 80 by 25 needs 4000 bytes when not compressed. Data past the image is
    // ignored.
    if (compressed ? !expandXBin(data, cellCount, pairs) : data.size() < cellCount * 2) {
        art.problem = "ends before its " + std::to_string(height) + " rows of " +
                      std::to_string(width) + " cells";
        return;
    }
    takeCells(art, compressed ? std::string_view(pairs) : data.substr(0, cellCount * 2),
              iceColours);
}

// A SAUCE font name that names one of the viewer's pages ("IBM VGA 850"), or 437.
CodePage pageOfFont(std::string_view font) {
    // The prefix ends in a space, so plain "IBM VGA", which sauceRecord writes for code page 437,
    // does not match and gives 437.
    constexpr std::string_view prefix = "IBM VGA ";
    if (font.substr(0, prefix.size()) != prefix) return CodePage::cp437;
    const std::string_view number = font.substr(prefix.size());
    // Digits alone, and three at most, so std::stol cannot throw. A number that codePageNumbered
    // does not know gives 437 as well.
    if (number.empty() || number.size() > 3 ||
        number.find_first_not_of("0123456789") != std::string_view::npos)
        return CodePage::cp437;
    return codePageNumbered(std::stol(std::string(number))).value_or(CodePage::cp437);
}

// The time a SAUCE record is dated with: SOURCE_DATE_EPOCH where it is set (seconds since
// 1970, as reproducible builds give it), so that the same viewer gives the same bytes on any
// day; else now.
std::chrono::system_clock::time_point sauceTime() {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    const std::string_view digits = epoch == nullptr ? "" : epoch;
    // An unset, empty, overlong or non-numeric value falls back to the clock. The limit of 12
    // digits also keeps std::stoll from throwing.
    if (digits.empty() || digits.size() > 12 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::chrono::system_clock::now();
    return std::chrono::system_clock::time_point(std::chrono::seconds(std::stoll(epoch)));
}

// Builds the 128 bytes in order, so each field's size fixes the offset of the next: title at 7,
// author at 42, data type at 94, font at 106. Changing a size here breaks readSauce.
std::string sauceRecord(std::string_view title, std::string_view author, size_t contentSize,
                        uint8_t dataType, uint8_t fileType, uint16_t width, uint16_t height,
                        CodePage page) {
    std::string record = "SAUCE00";
    // Text is cut or padded with spaces to exactly size bytes.
    const auto field = [&](std::string_view text, size_t size) {
        std::string padded(text.substr(0, size));
        padded.resize(size, ' ');
        record += padded;
    };
    const auto number = [&](uint32_t value, size_t size) {
        for (size_t i = 0; i < size; ++i) record += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    field(title, 35);
    field(author, 20);
    field("", 20);  // group
    const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(sauceTime())};
    const auto digits = [](unsigned value, size_t count) {
        std::string text = std::to_string(value);
        // Pads with zeros on the left, so March is 03. The std::min keeps the subtraction from
        // wrapping when the text is longer than count.
        return std::string(count - std::min(count, text.size()), '0') + text;
    };
    field(digits(static_cast<unsigned>(static_cast<int>(today.year())), 4) +
              digits(static_cast<unsigned>(today.month()), 2) +
              digits(static_cast<unsigned>(today.day()), 2),
          8);
    number(static_cast<uint32_t>(contentSize), 4);
    number(dataType, 1);
    number(fileType, 1);
    number(width, 2);
    number(height, 2);
    number(0, 4);  // TInfo3, TInfo4
    number(0, 1);  // no comment lines
    number(0, 1);  // blink, not iCE colours; no letter spacing or aspect asked for
    std::string font = page == CodePage::cp437
                           ? std::string("IBM VGA")
                           : "IBM VGA " + std::to_string(static_cast<int>(page));
    font.resize(22, '\0');
    record += font;
    return record;
}

}  // namespace

// Works back from the end of the file: the record, then the comment block, then one SUB. What
// stands before them is contentSize, the part that holds the picture. A file without a record
// gives nullopt.
std::optional<Sauce> readSauce(std::string_view bytes) {
    if (bytes.size() < sauceSize) return std::nullopt;
    const std::string_view record = bytes.substr(bytes.size() - sauceSize);
    if (record.substr(0, 5) != "SAUCE") return std::nullopt;
    Sauce sauce;
    sauce.title = sauceText(record.substr(7, 35));
    sauce.author = sauceText(record.substr(42, 20));
    sauce.dataType = static_cast<uint8_t>(record[94]);
    sauce.fileType = static_cast<uint8_t>(record[95]);
    sauce.width = le16(record, 96);
    sauce.height = le16(record, 98);
    const auto comments = static_cast<uint8_t>(record[104]);
    sauce.iceColours = (static_cast<uint8_t>(record[105]) & 1) != 0;
    sauce.font = sauceText(record.substr(106, 22));
    size_t content = bytes.size() - sauceSize;
    // The block is the word COMNT and its lines, 133 bytes for two of them. If the word is not
    // where the count puts it, the bytes stay part of the content.
    const size_t block = 5 + comments * commentLineSize;
    if (comments > 0 && content >= block && bytes.substr(content - block, 5) == "COMNT")
        content -= block;
    if (content > 0 && static_cast<uint8_t>(bytes[content - 1]) == sub) --content;
    sauce.contentSize = content;
    return sauce;
}

// Goes from the surest sign to the weakest: the XBin signature, the SAUCE data type, an escape
// sequence anywhere, then the name. A SAUCE record of another data type decides nothing and the
// later tests go on.
ArtFormat artFormatOf(std::string_view bytes, std::string_view name) {
    if (bytes.substr(0, 5) == "XBIN\x1A") return ArtFormat::xbin;
    if (const std::optional<Sauce> sauce = readSauce(bytes)) {
        if (sauce->dataType == xbinData) return ArtFormat::xbin;
        if (sauce->dataType == binaryTextData) return ArtFormat::binary;
        if (sauce->dataType == characterData) return ArtFormat::ansi;
    }
    if (bytes.find("\x1B[") != std::string_view::npos) return ArtFormat::ansi;
    if (nameEndsWith(name, ".ans")) return ArtFormat::ansi;
    if (nameEndsWith(name, ".bin")) return ArtFormat::binary;
    if (nameEndsWith(name, ".xb")) return ArtFormat::xbin;
    return ArtFormat::source;
}

std::string_view artFormatName(ArtFormat format) {
    switch (format) {
        case ArtFormat::ansi:
            return "ANSI";
        case ArtFormat::binary:
            return "binary text";
        case ArtFormat::xbin:
            return "XBin";
        case ArtFormat::source:
            break;
    }
    return "picture source";
}

ArtImage readArt(std::string_view bytes, ArtFormat format) {
    ArtImage art;
    art.sauce = readSauce(bytes);
    // Without this cut the record at the end would be read as cells or drawn as text.
    const std::string_view content = art.sauce ? bytes.substr(0, art.sauce->contentSize) : bytes;
    if (art.sauce) art.page = pageOfFont(art.sauce->font);
    if (format == ArtFormat::xbin) {
        readXBin(art, content);
        return art;
    }
    if (format == ArtFormat::binary) {
        // A binary text's SAUCE gives its width, in its file type, as half the columns.
        if (art.sauce && art.sauce->dataType == binaryTextData && art.sauce->fileType > 0)
            art.width = art.sauce->fileType * 2;
        takeCells(art, content, art.sauce && art.sauce->iceColours);
        // Drops an unfinished last row: 2005 cells at 80 columns become 2000. The width must be
        // settled before this.
        art.cells.resize(art.cells.size() / static_cast<size_t>(art.width) *
                         static_cast<size_t>(art.width));
        return art;
    }
    if (art.sauce && art.sauce->dataType == characterData && art.sauce->width > 0)
        art.width = art.sauce->width;
    if (art.width > 80) return art;  // refused with its width when it is taken
    AnsiReader reader{art};
    // If there is no SUB, find gives npos and substr takes the whole content.
    reader.read(content.substr(0, content.find(static_cast<char>(sub))));
    return reader.art;
}

// firstRow counts from 1, and 0 means that no row was asked for. Each early return sets problem
// and hands back taken through the comma operator, with no picture in it.
TakenArt pictureOfArt(const ArtImage& art, int firstRow, bool strict, CodePage page) {
    TakenArt taken;
    if (!art.problem.empty()) return taken.problem = art.problem, taken;
    if (art.width > 80)
        return taken.problem =
                   "is " + std::to_string(art.width) + " columns wide; a picture is at most 80",
               taken;
    const int rows = art.rows();
    if (rows == 0) return taken.problem = "holds no picture", taken;
    // The last start that still gives 25 rows is rows - 24, so 60 rows allow 1 to 36. A picture of
    // 25 rows or fewer can only start at row 1.
    if (firstRow > 0 && firstRow > std::max(rows - 24, 1))
        return taken.problem = "has " + std::to_string(rows) + " rows: its 25 begin at row 1" +
                               (rows > 25 ? " to " + std::to_string(rows - 24) : std::string()),
               taken;
    const int top = std::max(firstRow, 1) - 1;
    if (rows > 25 && firstRow == 0)
        taken.notes.push_back("has " + std::to_string(rows) +
                              " rows: rows 1 to 25 are taken (FILE:ROW takes 25 from ROW)");
    // Art 40 columns wide starts at column 20; with an odd number of columns to spare, the extra
    // one falls on the right.
    const int left = (80 - art.width) / 2;
    int bright = 0;
    Picture picture;
    for (int row = 0; row < std::min(rows - top, 25); ++row)
        for (int col = 0; col < art.width; ++col) {
            const ArtCell& cell = art.cells[static_cast<size_t>((top + row) * art.width + col)];
            uint8_t bg = cell.bg;
            // The nearest of the eight: the same colour without its brightness, as the
            // adapter itself shows a bright background when bit 7 blinks.
            if (bg > 7) ++bright, bg &= 7;
            uint8_t ch = cell.ch;
            if (art.page != page) {
                const char32_t glyph = glyphOf(art.page, ch);
                int byte = glyphByteOf(page, glyph);
                if (byte < 0 && glyph != 0) {
                    byte = typedByteOf(page, glyph);
                    countReplacement(taken.replacements, glyph,
                                     byte < 0 ? " " : std::string(1, static_cast<char>(byte)));
                }
                ch = static_cast<uint8_t>(byte < 0 ? ' ' : byte);
            }
            // bg is at most 7 by now, which leaves bit 7 free for blink: white 15 on blue 1,
            // blinking, gives 0x9F.
            const int attribute = cell.fg | bg << 4 | (cell.blink ? 0x80 : 0);
            // A blank on black looks as the clear left it: left alone, the picture packs small.
            if (isBlankGlyph(ch) && (attribute & 0x70) == 0) continue;
            picture[static_cast<size_t>(row * 80 + left + col)] = {ch, attribute};
        }
    // Tested after the loop, so that the message can give the full count.
    if (bright > 0 && strict)
        return taken.problem = "has " + std::to_string(bright) +
                               " cells on a bright background (iCE colours), which the viewer, "
                               "whose colour bit 7 is blink, cannot show",
               taken;
    if (bright > 0)
        taken.notes.push_back(std::to_string(bright) +
                              " cells on a bright background (iCE colours) get the nearest of "
                              "the eight the viewer shows (--strict refuses them)");
    if (art.width < 80) taken.notes.push_back(std::to_string(art.width) + " columns wide: centred");
    taken.picture = picture;
    return taken;
}

// Remembers the colours in force and writes only what changes between cells. lost returns how many
// glyphs had to be written as spaces.
std::string ansiOf(const Picture& picture, std::string_view title, std::string_view author,
                   CodePage page, int& lost) {
    std::string out = "\x1B[0m";
    // These match what the reset at the start of out sets; if the two differed, the first cells
    // would get wrong colours.
    int fg = 7, bg = 0;
    bool bold = false, blink = false;
    lost = 0;
    const auto setAttribute = [&](int attribute) {
        const int wantFg = attribute & 7, wantBg = attribute >> 4 & 7;
        const bool wantBold = (attribute & 8) != 0, wantBlink = (attribute & 0x80) != 0;
        std::string params;
        const auto add = [&](int value) {
            params += (params.empty() ? "" : ";") + std::to_string(value);
        };
        // Bold and blink are only switched off by a full reset, which also takes the colours back
        // to 7 on 0, so these are written again if needed. Going from bold red to plain green
        // writes 0;32.
        if ((bold && !wantBold) || (blink && !wantBlink))
            add(0), fg = 7, bg = 0, bold = blink = false;
        if (wantBold && !bold) add(1);
        if (wantBlink && !blink) add(5);
        // The table swaps bits 0 and 2, so it is its own inverse and serves here from adapter to
        // ANSI: adapter 4 gives 31, red.
        if (wantFg != fg) add(30 + ansiToAdapter[static_cast<size_t>(wantFg)]);
        if (wantBg != bg) add(40 + ansiToAdapter[static_cast<size_t>(wantBg)]);
        if (!params.empty()) out += "\x1B[" + params + "m";
        fg = wantFg, bg = wantBg, bold = wantBold, blink = wantBlink;
    };
    const auto shown = [&](size_t at) {
        const PictureCell& cell = picture[at];
        // A negative attribute marks a cell that the picture never set; it shows as a space in the
        // cleared colours.
        return cell.attribute < 0 ? PictureCell{' ', clearedAttribute} : cell;
    };
    for (int row = 0; row < 25; ++row) {
        int last = 79;
        // Tells whether a cell needs writing at the end of a row: a blank on black does not, a
        // blank on a coloured background does.
        const auto seen = [&](int col) {
            const PictureCell cell = shown(static_cast<size_t>(row * 80 + col));
            return !isBlankGlyph(cell.ch) || (cell.attribute >> 4 & 7) != 0;
        };
        while (last >= 0 && !seen(last)) --last;
        // The last row is written, if only a space, so that a renderer shows all 25.
        if (row == 24 && last < 0) last = 0;
        for (int col = 0; col <= last; ++col) {
            const PictureCell cell = shown(static_cast<size_t>(row * 80 + col));
            // A blank shows only its background: the colours in force do when it is theirs.
            if (!isBlankGlyph(cell.ch) || (cell.attribute >> 4 & 7) != bg)
                setAttribute(cell.attribute);
            uint8_t ch = cell.ch == 0 ? ' ' : cell.ch;
            // These bytes have glyphs, but in a file they would move the cursor, start a sequence
            // or end the text.
            if (ch == '\t' || ch == '\n' || ch == '\r' || ch == sub || ch == esc) ch = ' ', ++lost;
            out += static_cast<char>(ch);
        }
        // A full row wraps by itself.
        if (last < 79 && row < 24) out += "\r\n";
    }
    out += "\x1B[0m";
    // Taken before the SUB is added, so it covers the picture and its last reset alone.
    const size_t contentSize = out.size();
    out += static_cast<char>(sub);
    out += sauceRecord(title, author, contentSize, characterData, 1, 80, 25, page);
    return out;
}

std::string binaryTextOf(const Picture& picture, std::string_view title, std::string_view author,
                         CodePage page) {
    std::string out;
    for (const PictureCell& cell : picture) {
        out += static_cast<char>(cell.attribute < 0 ? ' ' : cell.ch);
        out += static_cast<char>(cell.attribute < 0 ? clearedAttribute : cell.attribute);
    }
    const size_t contentSize = out.size();
    out += static_cast<char>(sub);
    // The 40 is the width: in binary text the file type holds half the columns, and readArt
    // doubles it to 80.
    out += sauceRecord(title, author, contentSize, binaryTextData, 40, 80, 25, page);
    return out;
}
