// An artist's ANSI picture as the viewer shows it, and the viewer's pictures given back, held
// against a renderer of the art scene's formats (ansilove, which draws .ans and .bin as PNG):
// the same pixels.

#include <zlib.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "data/codepages.h"
#include "tests/e2e/tmux.h"
#include "tests/support/files.h"

namespace {

const std::string esc = "\x1B[";

// The defaulted comparison takes in width, height and every pixel, so two drawings are equal only
// when nothing at all differs.
struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB
    bool operator==(const Image&) const = default;
};

// Each byte goes through uint8_t first: a plain char may be signed, and a byte such as 0xAA would
// then spread ones over the higher bits. The caller must have four bytes left from at.
uint32_t bigEndian(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(
        static_cast<uint8_t>(bytes[at]) << 24 | static_cast<uint8_t>(bytes[at + 1]) << 16 |
        static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3]));
}

// The pixels of a PNG as ansilove writes them: palette colours of 1, 2, 4 or 8 bits, or RGB.
Image readPng(const std::string& path) {
    const std::string file = readFile(path);
    Image image;
    uint8_t depth = 0, colourType = 0;
    std::string compressed;
    std::vector<uint32_t> palette;
    // The chunks start after the 8-byte signature. Each is a 4-byte length, a 4-byte type, the
    // body and a 4-byte checksum, hence the step of 12 + length; the checksum is passed over
    // unread.
    for (size_t at = 8; at + 8 <= file.size();) {
        const uint32_t length = bigEndian(file, at);
        const std::string type = file.substr(at + 4, 4), body = file.substr(at + 8, length);
        if (type == "IHDR") {
            image.width = bigEndian(body, 0);
            image.height = bigEndian(body, 4);
            depth = static_cast<uint8_t>(body[8]);
            colourType = static_cast<uint8_t>(body[9]);
        } else if (type == "PLTE") {
            for (size_t i = 0; i + 2 < body.size(); i += 3)
                palette.push_back(static_cast<uint32_t>(static_cast<uint8_t>(body[i]) << 16 |
                                                        static_cast<uint8_t>(body[i + 1]) << 8 |
                                                        static_cast<uint8_t>(body[i + 2])));
        } else if (type == "IDAT") {
            // The image data is one zlib stream that may be cut over several chunks, so it is
            // joined first and unpacked once after the loop.
            compressed += body;
        }
        at += 12 + length;
    }
    // Filters work on bytes, not pixels: step is the distance to the same byte of the pixel on the
    // left, and at least 1 where several pixels share a byte. With 4-bit palette colours and a
    // width of 640, stride is 320 and step is 1.
    const size_t channels = colourType == 2 ? 3 : colourType == 6 ? 4 : 1;
    const size_t bits = depth * channels, step = std::max<size_t>(bits / 8, 1);
    const size_t stride = (image.width * bits + 7) / 8;
    // Each row is stored with one filter byte before its pixels, hence stride + 1.
    std::vector<uint8_t> raw(image.height * (stride + 1));
    uLongf rawSize = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(compressed.data()),
                         compressed.size()),
              Z_OK)
        << path;
    // The row above the first one counts as zeros, which is how this vector starts.
    std::vector<uint8_t> previous(stride), line(stride);
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t filter = raw[y * (stride + 1)];
        for (size_t x = 0; x < stride; ++x) {
            // a is the byte to the left, b the one above and c the one above a; left of the row's
            // start they count as 0. The left byte is read from line, already restored, so x must
            // run upwards.
            const int a = x >= step ? line[x - step] : 0, b = previous[x],
                      c = x >= step ? previous[x - step] : 0;
            int predicted = 0;
            if (filter == 1) predicted = a;
            if (filter == 2) predicted = b;
            if (filter == 3) predicted = (a + b) / 2;
            if (filter == 4) {
                // The Paeth filter takes whichever of a, b and c is nearest to a + b - c, with
                // ties going to a, then b. For a = 10, b = 20, c = 15 the sum is 15, the distances
                // are 5, 5 and 0, and c is taken.
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            // The sum is meant to wrap at 256: the cast keeps its low eight bits.
            line[x] = static_cast<uint8_t>(raw[y * (stride + 1) + 1 + x] + predicted);
        }
        previous = line;
        for (uint32_t x = 0; x < image.width; ++x) {
            if (colourType == 3) {
                const size_t bit = x * depth;
                // The leftmost pixel sits in the highest bits. At depth 4, pixel 1 starts at bit 4
                // of byte 0, so the shift is 8 - 4 - 4 = 0 and the mask keeps the low half.
                const unsigned index = line[bit / 8] >> (8 - depth - bit % 8) & ((1u << depth) - 1);
                image.pixels.push_back(index < palette.size() ? palette[index] : 0);
            } else {
                image.pixels.push_back(static_cast<uint32_t>(
                    line[x * step] << 16 | line[x * step + 1] << 8 | line[x * step + 2]));
            }
        }
    }
    return image;
}

// Draws file with ansilove and reads the picture back. The PNG is named after the input, so
// drawing the same file again writes to the same place.
Image rendered(const std::string& file, const std::vector<std::string>& options) {
    const std::string png = file + ".png";
    std::vector<std::string> command = {"ansilove", "-q"};
    command.insert(command.end(), options.begin(), options.end());
    command.insert(command.end(), {"-o", png, file});
    const Ran ran = run(command);
    EXPECT_EQ(ran.status, 0) << ran.err;
    return readPng(png);
}

// The screen as binary text: its glyphs in code page 437, its colours as the adapter's.
std::string screenAsBinaryText(const Screen& screen) {
    // The order matters: a colour's place here is its number in the attribute byte, so blue is 1
    // and white is 15.
    static constexpr std::array<uint32_t, 16> vga = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    // A cell with no colour of its own, or one outside the palette, takes the fallback: 7 for the
    // text and 0 for the ground, grey on black.
    const auto index = [&](std::optional<uint32_t> rgb, int fallback) {
        for (size_t i = 0; i < vga.size(); ++i)
            if (rgb == vga[i]) return static_cast<int>(i);
        return fallback;
    };
    std::string bin;
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            const Cell& cell = screen.at(static_cast<size_t>(row)).at(static_cast<size_t>(col));
            size_t pos = 0;
            char32_t ch = ' ';
            if (!cell.glyph.empty()) decodeUtf8(cell.glyph, pos, ch);
            const int byte = glyphByteOf(CodePage::cp437, ch);
            bin += static_cast<char>(byte < 0 ? ' ' : byte);
            // The low four bits are the text colour, the next ones the ground: white on blue is 15
            // | 1 << 4 = 0x1F. Blink is bit 7, the same bit that a ground colour of 8 to 15 sets.
            bin += static_cast<char>(index(cell.fg, 7) | index(cell.bg, 0) << 4 |
                                     (cell.blink ? 0x80 : 0));
        }
    return bin;
}

// A picture of this test's own, in the sequences the scene's editors write: colours, bold and
// blink, reverse, cursor moves of every kind, a row that wraps at 80, LF and CR LF line ends,
// and a SUB before a SAUCE record with a comment.
std::string artistsPicture() {
    // The 80 half blocks fill row 1 exactly and no line end follows, so the next text reaches row
    // 2 by wrapping alone; closingScreen looks for it there.
    std::string art = esc + "2J" + esc + "0;1;33;44m" + std::string(80, '\xDF');  // wraps
    art += esc + "0;36m  \xDA\xC4\xC4\xBF " + esc + "1;37mD A W N" + esc + "0m\r\n";
    for (int row = 3; row <= 12; ++row) {
        art += esc + std::to_string(row) + ";" + std::to_string(row * 2) + "H";
        // The colours change with the row: row 3 gets text colour 33 on ground 46.
        art += esc + "0;" + std::to_string(30 + row % 8) + ";" +
               std::to_string(40 + (row + 3) % 8) + "m\xB0\xB1\xB2\xDB";
        // On row 3 the four blocks fill columns 6 to 9 and column 10 is saved. The star lands five
        // further on, at 15; back at 10 and two to the left, the reversed mark replaces the third
        // block, at column 8.
        art += "\x1B[s\x1B[5C\x1B[1m*\x1B[u\x1B[2D\x1B[0;7m!";
        art += "\n";
    }
    // The word ends before column 9 of row 14. Two down and three back is row 16, column 6, for
    // the square; one up from there puts the plus at row 15, column 7.
    art += esc + "14;1f" + esc + "0;5;31;47mblinking" + esc + "0m" + esc + "2B" + esc + "3D" +
           "\xFE" + esc + "A" + esc + "1;32m+";
    art += esc + "17;20H" + esc + "0;34;42m" + std::string(40, '\xB1');  // under the choices
    // Seven letters from column 70 end at column 76, short of the edge, so the last row neither
    // wraps nor scrolls.
    art += esc + "25;70H" + esc + "0;1;35mthe end";
    // A comment line in SAUCE is 64 bytes wide: 18 of text and 46 spaces.
    const std::string comment = "COMNT" + std::string("drawn for the test").append(46, ' ');
    std::string sauce = "SAUCE00";
    // Fields are padded to fixed widths: 35 for the title, 20 for the author and 20 for the group,
    // then the date. Altogether the record must come to 128 bytes.
    sauce += std::string("Dawn").append(31, ' ') + std::string("Ann Artist").append(10, ' ');
    sauce += std::string(20, ' ') + "20261226" + std::string(4, '\0');
    // The length is given because the string holds zero bytes and would otherwise end at the first
    // one. 0x50 is the width of 80, 0x19 the 25 rows, and the later 1 counts the single comment
    // line.
    sauce += std::string("\x01\x01\x50\x00\x19\x00\x00\x00\x00\x00\x01\x00", 12);
    sauce += std::string("IBM VGA").append(15, '\0');
    return art + "\x1A" + comment + sauce;
}

// Makes a viewer with the artist's picture as both its menu and its closing picture. dir has to
// stay the first member, since the two paths after it are built from its path.
struct ArtViewer {
    TempDir dir;
    std::string viewer = dir.path + "/viewer", art = dir.path + "/dawn.ans";
    ArtViewer() {
        std::ofstream(art, std::ios::binary) << artistsPicture();
        std::ofstream(dir.path + "/notes.txt") << "Notes\n";
        const Ran made = run({DOCPACK, dir.path + "/notes.txt", "-o", viewer, "--author", "Ann",
                              "--menu", art, "--closing", art});
        EXPECT_EQ(made.status, 0) << made.err;
        // The picture is accepted, with status 0, yet docpack must still tell that the menu's
        // choices cover part of it.
        EXPECT_NE(made.err.find("dawn.ans: the menu's two choices are drawn over"),
                  std::string::npos)
            << made.err;
    }
    // The closing picture in a terminal, as binary text.
    std::string closingScreen() {
        Tmux tmux(80, 25);
        tmux.start(viewer);
        EXPECT_TRUE(tmux.waitFor(
            [](const Screen& s) { return rowText(s, 18).find("ASCII.DOX") != std::string::npos; }));
        const Screen menu = tmux.capture();
        EXPECT_NE(rowText(menu, 17).find("Read it here"), std::string::npos);
        EXPECT_NE(rowText(menu, 2).find("D A W N"), std::string::npos) << "the art around it";
        tmux.escape();
        // This text is the last thing the picture draws, so once it is on the screen the rest is
        // there too. The capture must come before the key that ends the viewer.
        EXPECT_TRUE(tmux.waitForText(25, "the end"));
        const Screen closing = tmux.capture();
        tmux.keys({"q"});
        EXPECT_EQ(tmux.exitStatus(), 0);
        return screenAsBinaryText(closing);
    }
};

}  // namespace

TEST(ArtInTmux, AnArtistsPictureShowsAsTheScenesRendererDrawsIt) {
    ArtViewer made;
    const std::string screen = made.dir.path + "/screen.bin";
    std::ofstream(screen, std::ios::binary) << made.closingScreen();
    // The artist's file is drawn by its own SAUCE record, while the captured screen has none and
    // must be told its 80 columns. Both should be 80 cells of 8 pixels by 25 rows of 16: 640 by
    // 400.
    const Image drawn = rendered(made.art, {"-S"});
    EXPECT_EQ(drawn.width, 640u);
    EXPECT_EQ(drawn.height, 400u);
    EXPECT_TRUE(drawn == rendered(screen, {"-c", "80"}));
}

TEST(ArtInTmux, PicturesGivenBackRenderAsTheViewerShowsThem) {
    ArtViewer made;
    const std::string screen = made.dir.path + "/screen.bin";
    std::ofstream(screen, std::ios::binary) << made.closingScreen();
    // The screen is drawn once, and both formats are held against that one image, so they must
    // also match each other.
    const Image shown = rendered(screen, {"-c", "80"});
    for (const char* format : {"ans", "bin"}) {
        const std::string back = made.dir.path + "/" + format;
        const Ran given = run({DOCPACK, "--pictures", std::string("--format=") + format, "--author",
                               "Ann", made.viewer, back});
        ASSERT_EQ(given.status, 0) << given.err;
        const std::string closing = back + "/closing." + format;
        EXPECT_TRUE(rendered(closing, {"-S"}) == shown) << format;
        const Ran sauce = run({"ansilove", "-s", closing});
        EXPECT_NE(sauce.out.find("Title: Notes"), std::string::npos) << "the text's title";
        EXPECT_NE(sauce.out.find("Author: Ann"), std::string::npos) << sauce.out;
        EXPECT_NE(sauce.out.find("Tinfos: IBM VGA"), std::string::npos) << sauce.out;
    }
}
