/*
 * Moves screen pictures of 25 rows by 80 cells between editable UTF-8 text, a grid of glyph bytes
 * and attributes, and a packed byte stream, and reads and writes the coded farewell line. A parse
 * builds its grid privately and hands it over only after every check has passed; until then the
 * result carries a problem with its line and column. The menu check needs a grid that parsed, and
 * uses the line numbers recorded with it to point back into the text. Packing walks the grid row
 * by row through one encoder, whose colour state carries over from row to row.
 */
#include "tools/imgpack/imageencoder.h"

#include <cctype>
#include <sstream>

#include "data/codepages.h"
#include "data/menulayout.h"

namespace {

// Bytes below 32 are instructions in the stream: 0 to 15 set the foreground, 16 to 23 the
// background, and these four do the rest.
constexpr uint8_t rowCode = 24, spaceRun = 25, charRun = 26, blinkToggle = 27;

// Mirrors the colour state the decoder has after reading out, so a colour costs bytes only where
// it changes. Whatever appends a colour code must keep attribute in step.
struct Encoder {
    std::vector<uint8_t> out;
    int attribute = 0;  // the decoder starts black on black

    // Writes only the parts that differ: from 0 to 0x1E it appends 14 and then 17 (16 + 1), from
    // 0x1E to 0x1F just 15.
    void setAttribute(int wanted) {
        if ((wanted & 0x0F) != (attribute & 0x0F))
            out.push_back(static_cast<uint8_t>(wanted & 0x0F));
        if ((wanted & 0x70) != (attribute & 0x70))
            out.push_back(static_cast<uint8_t>(16 + ((wanted >> 4) & 0x07)));
        // Blink has a toggle instead of separate on and off codes, so one written without a change
        // would invert the blink of all that follows.
        if ((wanted & 0x80) != (attribute & 0x80)) out.push_back(blinkToggle);
        attribute = wanted;
    }

    // Appends count copies of ch in the current attribute, by whichever form is shortest; a count
    // of 0 appends nothing.
    void run(uint8_t ch, int count) {
        while (count > 0) {
            // A run's length is stored less one in a byte, so 256 is the longest: 600 would go out
            // as 256, 256 and 88.
            const int n = count > 256 ? 256 : count;
            // A space run takes two bytes, so it pays from three spaces on.
            if (ch == ' ' && n >= 3) {
                out.insert(out.end(), {spaceRun, static_cast<uint8_t>(n - 1)});
            } else if (ch < 32 || n >= 4) {
                // This form takes three bytes and pays from four glyphs on. A glyph below 32 needs
                // it even when single, because as a plain byte it would be read as an instruction.
                out.insert(out.end(), {charRun, static_cast<uint8_t>(n - 1), ch});
            } else {
                out.insert(out.end(), static_cast<size_t>(n), ch);
            }
            count -= n;
        }
    }
};

}  // namespace

std::vector<uint8_t> encodePicture(const Picture& picture) {
    // The decoder writes a row from its first cell on: a cell left alone that lies before a
    // written one is written as the clear before the picture left it.
    const auto shown = [](const PictureCell& cell) {
        return cell.attribute < 0 ? PictureCell{' ', clearedAttribute} : cell;
    };
    Encoder encoder;
    for (int row = 0; row < 25; ++row) {
        const PictureCell* cells = &picture[static_cast<size_t>(row * 80)];
        // Trailing cells left alone are dropped; a row with none written leaves last at -1 and
        // becomes a bare row code.
        int last = 79;
        while (last >= 0 && cells[last].attribute < 0) --last;
        for (int col = 0; col <= last;) {
            const PictureCell cell = shown(cells[col]);
            encoder.setAttribute(cell.attribute);
            int count = 1;
            // Cells are compared as shown, so a cell left alone joins a run of written spaces in
            // the cleared attribute.
            while (col + count <= last && shown(cells[col + count]).ch == cell.ch &&
                   shown(cells[col + count]).attribute == cell.attribute)
                ++count;
            encoder.run(cell.ch, count);
            col += count;
        }
        encoder.out.push_back(rowCode);
    }
    encoder.out.push_back(0);
    return encoder.out;
}

PictureSource parsePictureSource(std::string_view text, CodePage page) {
    PictureSource source;
    Picture picture;
    // Colours are held apart from the grid, -1 for a dot, because the layers may come in any order
    // and can be matched only once all are read.
    std::array<int, 2000> foregrounds{}, backgrounds{};
    enum class Layer { none, glyphs, foreground, background } layer = Layer::none;
    // Indexed by Layer. Each layer has its own count, so one that is interrupted by another
    // resumes at its next row.
    int rowsRead[4] = {};
    // Editors may save the source with a byte-order mark and CR LF line ends.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::istringstream in{std::string(text)};
    int lineNumber = 0;
    // Copies source as it stands; its picture is still empty at every call, which is how a caller
    // can tell failure. The line reported is whatever lineNumber holds.
    auto fail = [&](int col, std::string problem) {
        source.line = lineNumber;
        source.col = col;
        source.problem = std::move(problem);
        return source;
    };
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line == "glyphs") {
            layer = Layer::glyphs;
            continue;
        }
        if (line == "foreground") {
            layer = Layer::foreground;
            continue;
        }
        if (line == "background") {
            layer = Layer::background;
            continue;
        }
        if (layer == Layer::none || line[0] != '|')
            return fail(1, "expected a layer name or a row between | marks");
        int& row = rowsRead[static_cast<int>(layer)];
        if (row >= 25) return fail(1, "more than 25 rows in this layer");
        if (layer == Layer::glyphs) source.glyphLines[static_cast<size_t>(row)] = lineNumber;
        std::vector<char32_t> cells;
        for (size_t pos = 1; pos < line.size();) {
            char32_t ch = 0;
            if (decodeUtf8(line, pos, ch) != Utf8Result::ok)
                return fail(static_cast<int>(pos), "invalid UTF-8");
            cells.push_back(ch);
        }
        // With the opening mark in column 1, the last character read is in column cells.size() +
        // 1; a lone mark gives 1.
        if (cells.empty() || cells.back() != U'|')
            return fail(static_cast<int>(cells.size() + 1), "a row ends with a | mark");
        // 80 cells and the closing mark. Only the last character is taken as the mark, so a |
        // inside the row is an ordinary glyph.
        if (cells.size() != 81)
            return fail(1, "a row has 80 cells between | marks; this one has " +
                               std::to_string(cells.size() - 1));
        for (int col = 0; col < 80; ++col) {
            const char32_t ch = cells[static_cast<size_t>(col)];
            const size_t at = static_cast<size_t>(row * 80 + col);
            if (layer == Layer::glyphs) {
                int byte = glyphByteOf(page, ch);  // the control bytes' pictures are glyphs too
                if (const int standIn = byte < 0 ? typedByteOf(page, ch) : -1; standIn >= 0) {
                    byte = standIn;
                    countReplacement(source.replacements, ch,
                                     std::string(1, static_cast<char>(standIn)));
                }
                if (byte < 0)
                    return fail(col + 2, "no code page " + std::to_string(static_cast<int>(page)) +
                                             " glyph for this character");
                picture[at].ch = static_cast<uint8_t>(byte);
            } else {
                const std::string digits =
                    layer == Layer::foreground ? "0123456789ABCDEF" : "01234567";
                // The cast keeps only the low byte, so the test for ch > 127 below is needed:
                // U+0130 would otherwise pass as the digit 0.
                const size_t value = digits.find(static_cast<char>(ch));
                if (ch != U'.' && (ch > 127 || value == std::string::npos))
                    return fail(col + 2, "a colour is a digit of " + digits + " or .");
                (layer == Layer::foreground ? foregrounds : backgrounds)[at] =
                    ch == U'.' ? -1 : static_cast<int>(value);
            }
        }
        ++row;
    }
    constexpr const char* layerNames[] = {"", "glyphs", "foreground", "background"};
    for (int layerIndex = 1; layerIndex <= 3; ++layerIndex)
        if (rowsRead[layerIndex] != 25)
            return fail(1, std::string("the layer \"") + layerNames[layerIndex] +
                               "\" needs 25 rows; it has " + std::to_string(rowsRead[layerIndex]));
    for (size_t i = 0; i < 2000; ++i) {
        const int glyphLine = source.glyphLines[i / 80], col = static_cast<int>(i % 80 + 2);
        if ((foregrounds[i] < 0) != (backgrounds[i] < 0)) {
            // The reading loop is over, so lineNumber is set back to the cell's row in the glyph
            // layer for fail to report.
            lineNumber = glyphLine;
            return fail(col,
                        "the foreground and background layers disagree on whether this "
                        "cell is written (. in one of them only)");
        }
        // A glyph in a cell the picture leaves alone would never be seen.
        if (foregrounds[i] < 0 && picture[i].ch != ' ') {
            lineNumber = glyphLine;
            return fail(col,
                        "a glyph in a cell whose colours are . (left alone): give it a "
                        "foreground and a background");
        }
        // Foreground E on background 1 gives 14 | 1 << 4 = 0x1E. Both are known to be set here,
        // and a cell with neither keeps its -1.
        if (foregrounds[i] >= 0) picture[i].attribute = foregrounds[i] | backgrounds[i] << 4;
    }
    source.picture = picture;
    return source;
}

// The heading is copied unchanged, so its lines must start with # and the last must end in a line
// feed, or the text will not parse again.
std::string pictureSourceText(const Picture& picture, std::string_view heading, CodePage page) {
    std::string out(heading);
    constexpr std::string_view digits = "0123456789ABCDEF";
    for (const char* layer : {"glyphs", "foreground", "background"}) {
        out += layer;
        out += '\n';
        for (int row = 0; row < 25; ++row) {
            out += '|';
            for (int col = 0; col < 80; ++col) {
                const PictureCell& cell = picture[static_cast<size_t>(row * 80 + col)];
                // The layer is told by its first letter. A cell left alone gets a space whatever
                // its ch holds, since the parser refuses another glyph there.
                if (layer[0] == 'g')
                    out += glyphUtf8(page, cell.attribute < 0 ? ' ' : cell.ch);
                else if (cell.attribute < 0)
                    out += '.';
                else
                    out += digits[static_cast<size_t>(layer[0] == 'f' ? cell.attribute & 0x0F
                                                                      : (cell.attribute >> 4) & 7)];
            }
            out += "|\n";
        }
    }
    return out;
}

// Call it only with a picture present, as the optional is read unchecked. Rows and columns count
// from 1: row 17, column 27 is cell 16 * 80 + 26 = 1306. The first row that fails is the one
// reported.
std::string menuPictureProblem(PictureSource& source) {
    for (int row = menuBar.firstRow; row < menuBar.firstRow + menuBar.choices; ++row) {
        bool shows = false;
        for (int col = menuBar.firstCol; col <= menuBar.lastCol; ++col) {
            const PictureCell& cell =
                (*source.picture)[static_cast<size_t>((row - 1) * 80 + col - 1)];
            // Seen only where the glyph is not blank and not drawn in its own background.
            shows = shows || (cell.attribute >= 0 && !isBlankGlyph(cell.ch) &&
                              (cell.attribute & 0x0F) != ((cell.attribute >> 4) & 0x07));
        }
        if (!shows) {
            source.line = source.glyphLines[static_cast<size_t>(row - 1)];
            source.col = menuBar.firstCol + 1;  // after the row's | mark
            return "row " + std::to_string(row) + " shows nothing in columns " +
                   std::to_string(menuBar.firstCol) + " to " + std::to_string(menuBar.lastCol) +
                   ", where the menu shows its choices";
        }
    }
    return "";
}

// Empty input is good and gives an empty coded, so success is told by an empty problem. col counts
// characters of the input, shown the characters on screen: "|14Hi" has H in column 4 and shows 2.
FarewellSource parseFarewell(std::string_view utf8, CodePage page) {
    FarewellSource out;
    int shown = 0;
    auto fail = [&out](int col, std::string problem) {
        out.col = col;
        out.problem = std::move(problem);
        out.coded.clear();
        return out;
    };
    int col = 0;
    for (size_t pos = 0; pos < utf8.size();) {
        ++col;
        char32_t ch = 0;
        if (decodeUtf8(utf8, pos, ch) != Utf8Result::ok) return fail(col, "invalid UTF-8");
        if (ch == '|') {
            const std::string_view code = utf8.substr(pos, 2);
            // The length and digit tests come first because std::stoi throws on text without a
            // number and would accept a sign or a leading space.
            if (code.size() < 2 || !isdigit(static_cast<unsigned char>(code[0])) ||
                !isdigit(static_cast<unsigned char>(code[1])) || std::stoi(std::string(code)) > 16)
                return fail(col,
                            "| begins a colour code: two digits, 00 to 15 a colour, 16 blinking");
            out.coded += '|';
            out.coded += code;
            pos += 2;
            col += 2;
            continue;
        }
        const int byte = printableByteOf(page, ch);
        const std::optional<std::string> standIn = byte >= 0 ? std::nullopt : standInFor(ch, page);
        if (byte < 0 && !standIn)
            return fail(col, "this character has no printable code page " +
                                 std::to_string(static_cast<int>(page)) + " form");
        if (standIn) countReplacement(out.replacements, ch, *standIn);
        const std::string bytes = standIn ? *standIn : std::string(1, static_cast<char>(byte));
        out.coded += bytes;
        shown += static_cast<int>(bytes.size());
        if (shown > 80) return fail(col, "the farewell shows more than 80 characters");
    }
    return out;
}

std::string farewellText(std::string_view coded, CodePage page) {
    return utf8Of(page, coded);
}
