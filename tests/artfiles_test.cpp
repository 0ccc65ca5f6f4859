// The art scene's picture files: ANSI sequences read into cells, SAUCE records, binary text and
// XBin in both forms, taken as a viewer's picture and given back.

#include "tools/docpack/artfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace {

// Opens each control sequence below; the letter that ends the sequence says what it does.
const std::string esc = "\x1B[";

// A SAUCE record as an editor writes it, built here byte by byte from the format's layout.
std::string sauceRecord(uint8_t dataType, uint8_t fileType, uint16_t width, uint16_t height,
                        uint8_t flags = 0, uint8_t comments = 0, const std::string& title = "Dawn",
                        const std::string& author = "Ann") {
    // The sizes add up to the 128 bytes a reader looks for at the end of the file: 7 here, 83 of
    // text fields, 4 of size, 2 of type, 8 of numbers, 2 of counts and flags, 22 of font.
    std::string record = "SAUCE00";
    // resize cuts as well as pads, so a long title cannot shift the fields after it.
    const auto field = [&](std::string text, size_t size) {
        text.resize(size, ' ');
        record += text;
    };
    field(title, 35);
    field(author, 20);
    field("ACiD", 20);
    field("19960801", 8);
    record += std::string(4, '\0');  // the file size, which readers do not need
    record += static_cast<char>(dataType);
    record += static_cast<char>(fileType);
    // Low byte first: a width of 80 goes out as 0x50 0x00.
    for (const uint16_t value : {width, height, uint16_t{0}, uint16_t{0}}) {
        record += static_cast<char>(value & 0xFF);
        record += static_cast<char>(value >> 8);
    }
    record += static_cast<char>(comments);
    record += static_cast<char>(flags);
    std::string font = "IBM VGA";
    // The font's name is padded with zeros, where the text fields take spaces.
    font.resize(22, '\0');
    return record + font;
}

ArtImage ansi(const std::string& bytes) {
    return readArt(bytes, ArtFormat::ansi);
}

ArtCell cellAt(const ArtImage& art, int row, int col) {
    // Cells lie row by row in the picture's own width, which can be less than 80.
    const size_t at = static_cast<size_t>(row * art.width + col);
    return at < art.cells.size() ? art.cells[at] : ArtCell{};  // beyond its rows: blank
}

// A picture as the screen shows it: a cell left alone shows as the clear left it, a blank glyph
// (0, a space, 255) only its background.
std::vector<std::pair<uint8_t, int>> shown(const Picture& picture) {
    // Both sides of a comparison go through this, so that differences nobody can see do not count.
    // A space with attribute 0x9E becomes 0x17: its background stays, its foreground and blink go.
    std::vector<std::pair<uint8_t, int>> cells;
    for (const PictureCell& cell : picture) {
        const int attribute = cell.attribute < 0 ? clearedAttribute : cell.attribute;
        const bool blank = cell.attribute < 0 || cell.ch == 0 || cell.ch == ' ' || cell.ch == 0xFF;
        cells.emplace_back(blank ? ' ' : cell.ch, blank ? (attribute & 0x70) | 0x07 : attribute);
    }
    return cells;
}

// Every colour pair, blinking and not, glyphs of every kind, and cells left alone.
Picture everyKindOfCell() {
    Picture picture;
    // The glyphs run from 0x20 to 0xFB and so stay clear of the control codes. As 7 and 256 share
    // no factor, the cells left alone fall on different attributes in each round of 256, and no
    // attribute is lost to them.
    for (size_t i = 0; i < picture.size(); ++i) {
        if (i % 7 == 3) continue;  // left alone
        picture[i] = {static_cast<uint8_t>(i % 7 == 5 ? 0xDB : 0x20 + i % 220),
                      static_cast<int>(i % 256)};
    }
    // Cell 10 is one that the loop left alone, since 10 % 7 is 3.
    picture[10] = {0x01, 0x1E};  // ☺, a glyph below 32
    return picture;
}

// Takes from the top and lets bright backgrounds be replaced. A refusal is recorded as a failure
// and gives a blank picture, so the caller's comparison still runs.
Picture taken(const ArtImage& art, CodePage page = CodePage::cp437) {
    const TakenArt result = pictureOfArt(art, 0, false, page);
    EXPECT_EQ(result.problem, "");
    return result.picture.value_or(Picture{});
}

}  // namespace

TEST(AnsiFiles, SequencesMoveTheCursorAndSetTheColours) {
    // Glyph, foreground, background, blink. Colours are in the adapter's order, not ANSI's: SGR 31
    // is red, 4 here, and 12 when bright.
    const ArtCell plain{'X', 7, 0, false};
    const std::string eighty(80, 'X');
    // Some positions need tracing. In the swap, red 4 and blue 1 change places and the brightness
    // adds 8 to the new foreground, giving 9 on 4. After 80 glyphs the cursor is already on row 1,
    // so a line end takes it to row 2. The tab starts from column 1, after the A, and so ends at
    // 9.
    const struct {
        const char* what;
        std::string bytes;
        int row, col;
        ArtCell cell;
    } cases[] = {
        {"text begins light grey on black", "X", 0, 0, plain},
        {"SGR 1 brightens the foreground", esc + "1;31mX", 0, 0, {'X', 12, 0, false}},
        {"SGR 0 resets", esc + "1;5;31;44m" + esc + "0mX", 0, 0, plain},
        {"an empty SGR resets", esc + "1;31m" + esc + "mX", 0, 0, plain},
        {"SGR 5 blinks", esc + "5;44mX", 0, 0, {'X', 7, 1, true}},
        {"SGR 7 swaps the colours, brightness staying on the foreground",
         esc + "1;7;31;44mX",
         0,
         0,
         {'X', 9, 4, false}},
        {"30 to 37 in ANSI's order", esc + "33mX", 0, 0, {'X', 6, 0, false}},
        {"40 to 47 likewise", esc + "46mX", 0, 0, {'X', 7, 3, false}},
        {"90 to 97 are bright without bold", esc + "94mX", 0, 0, {'X', 9, 0, false}},
        {"100 to 107 are bright backgrounds", esc + "103mX", 0, 0, {'X', 7, 14, false}},
        {"C moves right", "A" + esc + "5CX", 0, 6, plain},
        {"C stops at the last column", esc + "200CX", 0, 79, plain},
        {"D moves left and stops at the first", "AB" + esc + "9DX", 0, 0, plain},
        {"A moves up and stops at the top", "\nAB" + esc + "9AX", 0, 2, plain},
        {"B moves down", "A" + esc + "2BX", 2, 1, plain},
        {"H places row;column", esc + "3;4HX", 2, 3, plain},
        {"f places too", esc + "2;3fX", 1, 2, plain},
        {"H alone goes home", "AB" + esc + "HX", 0, 0, plain},
        {"u comes back to where s was", "s" + esc + "s" + esc + "5;5Hz" + esc + "uX", 0, 1, plain},
        {"2J clears and goes home", "AAAA" + esc + "2JX", 0, 0, plain},
        {"2J leaves nothing of what was", "AAAA" + esc + "2JX", 0, 1, ArtCell{}},
        {"a row wraps at 80", eighty + "X", 1, 0, plain},
        {"a full row's line end makes an empty row", eighty + "\r\nX", 2, 0, plain},
        {"LF alone ends a line", "AB\nX", 1, 0, plain},
        {"a CR alone moves nothing", "AB\rX", 0, 2, plain},
        {"a tab moves eight on", "A\tX", 0, 9, plain},
        {"SUB ends the file", "A\x1AX", 0, 1, ArtCell{}},
        {"sequences a picture does not need are skipped", esc + "?7h" + esc + "KX", 0, 0, plain},
        {"a sequence cut off ends the file", "A" + esc + "12", 0, 1, ArtCell{}},
    };
    for (const auto& c : cases) {
        const ArtImage art = ansi(c.bytes);
        // Skipped and cut-off sequences must not be reported as problems either.
        EXPECT_EQ(art.problem, "") << c.what;
        EXPECT_EQ(cellAt(art, c.row, c.col), c.cell) << c.what;
    }
}

TEST(AnsiFiles, TheSauceRecordGivesWidthIceColoursAndCredits) {
    // iCE colours: blink is a bright background. The comment block and the SUB before it are
    // not picture.
    const std::string comment = "COMNT" + std::string(64, 'c');
    // The last numbers are the flags, whose lowest bit asks for iCE colours, and one comment line.
    // Blinking on blue, 1, must therefore come out as a steady background of 9.
    const ArtImage ice =
        ansi(esc + "5;44mX\x1A" + comment + sauceRecord(1, 1, 80, 1, 1, 1, "Dawn", "Ann"));
    // Stops the test here if there is no record, as the next lines read through it.
    ASSERT_TRUE(ice.sauce);
    EXPECT_EQ(ice.sauce->title, "Dawn");
    EXPECT_EQ(ice.sauce->author, "Ann");
    EXPECT_EQ(ice.rows(), 1);
    EXPECT_EQ(cellAt(ice, 0, 0), (ArtCell{'X', 7, 9, false}));
    // A narrower picture wraps at its own width, and is centred.
    const ArtImage narrow = ansi(std::string(41, 'X') + sauceRecord(1, 1, 40, 2));
    EXPECT_EQ(narrow.width, 40);
    EXPECT_EQ(cellAt(narrow, 1, 0).ch, 'X');
    const TakenArt centred = pictureOfArt(narrow, 0, false, CodePage::cp437);
    ASSERT_TRUE(centred.picture);
    // The margin is (80 - 40) / 2 = 20 cells on each side, so the first row fills cells 20 to 59
    // and the second begins at 80 + 20.
    EXPECT_EQ((*centred.picture)[19].attribute, -1);
    EXPECT_EQ((*centred.picture)[20].ch, 'X');
    EXPECT_EQ((*centred.picture)[59].ch, 'X');
    EXPECT_EQ((*centred.picture)[60].attribute, -1);
    EXPECT_EQ((*centred.picture)[100].ch, 'X');
    // A wider one is refused with its width.
    const TakenArt wide =
        pictureOfArt(ansi("X" + sauceRecord(1, 1, 132, 1)), 0, false, CodePage::cp437);
    // The record's width decides, although the only glyph would fit.
    EXPECT_FALSE(wide.picture);
    EXPECT_EQ(wide.problem, "is 132 columns wide; a picture is at most 80");
}

TEST(AnsiFiles, APictureTallerThanTheScreenGivesTheRowsChosen) {
    std::string rows;
    for (int row = 1; row <= 40; ++row) rows += "row " + std::to_string(row) + "\r\n";
    const ArtImage tall = ansi(rows);
    // The last line end leaves the cursor on a 41st row, which does not count as nothing was
    // written there.
    EXPECT_EQ(tall.rows(), 40);
    const TakenArt first = pictureOfArt(tall, 0, false, CodePage::cp437);
    ASSERT_TRUE(first.picture);
    // Four characters, "row ", stand before the number, so cell 4 holds its first digit.
    EXPECT_EQ((*first.picture)[4].ch, '1');
    ASSERT_EQ(first.notes.size(), 1u);
    EXPECT_EQ(first.notes[0], "has 40 rows: rows 1 to 25 are taken (FILE:ROW takes 25 from ROW)");
    // Rows are counted from 1, and 0 means that none was chosen, which is why only the first
    // taking leaves a note. Row 16 is the last start possible: 16 to 40 is 25 rows, the cells
    // showing 16 at the top and 40 at the bottom.
    const TakenArt last = pictureOfArt(tall, 16, false, CodePage::cp437);
    ASSERT_TRUE(last.picture);
    EXPECT_EQ((*last.picture)[4].ch, '1');
    EXPECT_EQ((*last.picture)[5].ch, '6');
    EXPECT_EQ((*last.picture)[24 * 80 + 4].ch, '4');
    EXPECT_TRUE(last.notes.empty());
    // From row 17 only 24 rows remain, so the taking is refused, not filled up with blanks.
    const TakenArt past = pictureOfArt(tall, 17, false, CodePage::cp437);
    EXPECT_EQ(past.problem, "has 40 rows: its 25 begin at row 1 to 16");
}

TEST(AnsiFiles, BrightBackgroundsGetTheNearestOfTheEightOrAreRefused) {
    // Three bright backgrounds and a plain one, so that the count in the note shows D was left out
    // of it.
    const ArtImage art = ansi(esc + "104mA" + esc + "103mB" + esc + "100mC" + esc + "40mD");
    const TakenArt near = pictureOfArt(art, 0, false, CodePage::cp437);
    ASSERT_TRUE(near.picture);
    // The high digit is the background, here 9 brought down to 1; the foreground stays 7.
    EXPECT_EQ((*near.picture)[0].attribute, 0x17) << "light blue: blue";
    EXPECT_EQ((*near.picture)[1].attribute, 0x67) << "yellow: brown";
    EXPECT_EQ((*near.picture)[2].attribute, 0x07) << "dark grey: black";
    ASSERT_EQ(near.notes.size(), 1u);
    EXPECT_EQ(near.notes[0].substr(0, 44), "3 cells on a bright background (iCE colours)");
    // The same finding, with the third argument set, is a refusal and not a note.
    const TakenArt strict = pictureOfArt(art, 0, true, CodePage::cp437);
    EXPECT_FALSE(strict.picture);
    EXPECT_NE(strict.problem.find("3 cells on a bright background"), std::string::npos);
}

TEST(AnsiFiles, GlyphsComeIntoTheViewersPage) {
    // é (0x82 in 437) has no place in 866: its letter stands in, and is told.
    const TakenArt cyrillic = pictureOfArt(ansi("\x82\xDB"), 0, false, CodePage::cp866);
    ASSERT_TRUE(cyrillic.picture);
    EXPECT_EQ((*cyrillic.picture)[0].ch, 'e');
    EXPECT_EQ((*cyrillic.picture)[1].ch, 0xDB) << "the full block is at home everywhere";
    // One entry, not two: the block kept its code and needed no replacement.
    ASSERT_EQ(cyrillic.replacements.size(), 1u);
    EXPECT_EQ(cyrillic.replacements[0].ch, U'é');
}

TEST(ArtFiles, APictureGivenBackIsTakenAgainCellForCell) {
    const Picture picture = everyKindOfCell();
    const std::string bin = binaryTextOf(picture, "Title", "Author", CodePage::cp437);
    // 2000 cells of two bytes, the SUB that ends the picture, and the record.
    EXPECT_EQ(bin.size(), 4000u + 1 + 128);
    // The name says text on purpose, to show that the record outweighs it.
    EXPECT_EQ(artFormatOf(bin, "menu.txt"), ArtFormat::binary) << "by its SAUCE record";
    // Compared as shown, because two bytes a cell cannot say that a cell was left alone.
    EXPECT_EQ(shown(taken(readArt(bin, ArtFormat::binary))), shown(picture));

    // Starts at a value no count can have, so the 0 below proves that ansiOf set it.
    int lost = -1;
    const std::string ans = ansiOf(picture, "Title", "Author", CodePage::cp437, lost);
    EXPECT_EQ(lost, 0);
    // A name without an extension leaves only the bytes to tell the kind.
    const ArtImage read = readArt(ans, artFormatOf(ans, "menu"));
    ASSERT_TRUE(read.sauce);
    EXPECT_EQ(read.sauce->title, "Title");
    EXPECT_EQ(read.sauce->author, "Author");
    EXPECT_EQ(read.sauce->font, "IBM VGA");
    EXPECT_EQ(read.sauce->width, 80);
    EXPECT_EQ(read.sauce->height, 25);
    EXPECT_EQ(read.rows(), 25) << "written to its last row, so that renderers show all 25";
    EXPECT_EQ(shown(taken(read)), shown(picture));

    // Dated as reproducible builds say, so that the same viewer gives the same file any day.
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    // Copied before the loop, as setenv may invalidate the pointer that getenv gave. From here on
    // epoch is only compared with null.
    const std::string before = epoch == nullptr ? "" : epoch;
    // The last two are one second apart across a year's end, which shows that the day is reckoned
    // in UTC and not in local time.
    for (const auto& [seconds, date] : {std::pair<const char*, const char*>{"0", "19700101"},
                                        {"1767225599", "20251231"},
                                        {"1767225600", "20260101"}}) {
        setenv("SOURCE_DATE_EPOCH", seconds, 1);
        const std::string dated = ansiOf(picture, "Title", "Author", CodePage::cp437, lost);
        // The record is the last 128 bytes, and its date follows 7 + 35 + 20 + 20 = 82 of them.
        EXPECT_EQ(dated.substr(dated.size() - 128 + 82, 8), date) << seconds;
    }
    // Put back for the tests that run later in this process; a variable that was unset is not the
    // same as an empty one.
    if (epoch == nullptr)
        unsetenv("SOURCE_DATE_EPOCH");
    else
        setenv("SOURCE_DATE_EPOCH", before.c_str(), 1);

    // What ANSI takes as controls cannot be glyphs there: counted, written as spaces.
    Picture controls = picture;
    controls[0] = {'\t', 0x07};
    controls[1] = {0x1B, 0x07};
    ansiOf(controls, "", "", CodePage::cp437, lost);
    // Only the two cells just changed count. The 0x01 in cell 10 is below 32 as well, but it can
    // be written as a glyph.
    EXPECT_EQ(lost, 2);
    // Another page says so in the font's name.
    const ArtImage greek =
        readArt(binaryTextOf(picture, "", "", CodePage::cp737), ArtFormat::binary);
    EXPECT_EQ(greek.sauce->font, "IBM VGA 737");
    // The page is read back from the font's name, so a picture keeps its page through the file.
    EXPECT_EQ(greek.page, CodePage::cp737);
}

TEST(ArtFiles, XBinInBothFormsAndWhatItMayCarry) {
    const Picture picture = everyKindOfCell();
    std::string cells;
    for (const PictureCell& cell : picture) {
        // Glyph first, then attribute. A cell left alone has no form here and is written as the
        // space the clear would leave.
        cells += static_cast<char>(cell.attribute < 0 ? ' ' : cell.ch);
        cells += static_cast<char>(cell.attribute < 0 ? clearedAttribute : cell.attribute);
    }
    const auto header = [](uint8_t flags) {
        // The length is given because the literal holds zeros, which would otherwise end it. Width
        // 80 and height 25 are low byte first, 16 is the font's height, and the flags make the
        // eleventh byte.
        return std::string("XBIN\x1A\x50\x00\x19\x00\x10", 10) + static_cast<char>(flags);
    };
    // Compressed: each row as two runs of cells as they are, of 64 and of 16.
    std::string compressed;
    // A run's top two bits are its kind and the low six its count less one: 0x3F is 64 cells and
    // 0x0F is 16, together a row of 80 cells, or 160 bytes.
    for (size_t row = 0; row < 25; ++row)
        compressed +=
            '\x3F' + cells.substr(row * 160, 128) + '\x0F' + cells.substr(row * 160 + 128, 32);
    for (const auto& [form, bytes] : {std::pair{"uncompressed", header(0) + cells},
                                      std::pair{"compressed", header(4) + compressed}}) {
        // Named as text, so the signature has to tell the kind.
        const ArtImage read = readArt(bytes, artFormatOf(bytes, "picture.txt"));
        EXPECT_EQ(read.problem, "") << form;
        EXPECT_EQ(shown(taken(read)), shown(picture)) << form;
    }
    // The other run kinds, in a picture 8 cells wide: an attribute held for 3 glyphs, a glyph
    // held for 2 attributes, a cell repeated 3 times.
    const std::string runs = std::string("XBIN\x1A\x08\x00\x01\x00\x10\x04", 11) +
                             "\x82\x1E"
                             "abc"
                             "\x41z\x07\x70"
                             "\xC2\xDB\x4F";
    const ArtImage read = readArt(runs, ArtFormat::xbin);
    ASSERT_EQ(read.problem, "");
    // Checked before the cells are indexed.
    ASSERT_EQ(read.cells.size(), 8u);
    // Attribute 0x1E splits into background 1 and foreground 14.
    EXPECT_EQ(read.cells[2], (ArtCell{'c', 0xE, 1, false}));
    EXPECT_EQ(read.cells[4], (ArtCell{'z', 0, 7, false}));
    EXPECT_EQ(read.cells[7], (ArtCell{0xDB, 0xF, 4, false}));
    // A palette that is the VGA's is none; any other, or a font, is refused with what helps.
    std::string vga;
    // Sixteen colours of red, green and blue, each from 0 to 63. The seventh is brown, with its
    // green halved to 21.
    for (const int v : {0,  0,  0,  0,  0,  42, 0,  42, 0,  0,  42, 42, 42, 0,  0,  42,
                        0,  42, 42, 21, 0,  42, 42, 42, 21, 21, 21, 21, 21, 63, 21, 63,
                        21, 21, 63, 63, 63, 21, 21, 63, 21, 63, 63, 63, 21, 63, 63, 63})
        vga += static_cast<char>(v);
    EXPECT_EQ(readArt(header(1) + vga + cells, ArtFormat::xbin).problem, "");
    std::string other = vga;
    // Byte 3 is the red of the second colour, so a single changed value is enough to be refused.
    other[3] = 10;
    EXPECT_NE(
        readArt(header(1) + other + cells, ArtFormat::xbin).problem.find("palette of its own"),
        std::string::npos);
    // 256 glyphs of 16 rows make the 4096 bytes that the header's font height calls for.
    EXPECT_NE(readArt(header(2) + std::string(4096, '\0') + cells, ArtFormat::xbin)
                  .problem.find("font of its own"),
              std::string::npos);
    EXPECT_NE(
        readArt(header(0) + cells.substr(0, 100), ArtFormat::xbin).problem.find("ends before"),
        std::string::npos);
}

TEST(ArtFiles, TheKindIsToldByTheBytesBeforeTheName) {
    // In the first four the bytes contradict the name and win: a signature, two records and an
    // escape sequence. The other three have nothing telling in them, so the extension decides, in
    // capitals too.
    const struct {
        std::string bytes, name;
        ArtFormat format;
    } cases[] = {
        {"XBIN\x1A", "picture.ans", ArtFormat::xbin},
        {"AB" + sauceRecord(5, 40, 0, 0), "picture.ans", ArtFormat::binary},
        {"AB" + sauceRecord(1, 1, 80, 1), "picture.bin", ArtFormat::ansi},
        {"\x1B[31mA", "picture.txt", ArtFormat::ansi},
        {"plain text", "PICTURE.ANS", ArtFormat::ansi},
        {"\xDB\x07", "picture.bin", ArtFormat::binary},
        {"glyphs\n", "picture.txt", ArtFormat::source},
    };
    for (const auto& c : cases)
        EXPECT_EQ(artFormatOf(c.bytes, c.name), c.format) << c.name << " " << c.bytes.size();
}
