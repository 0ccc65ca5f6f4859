#include "tools/docpack/blockletters.h"

#include <algorithm>
#include <string>

#include "data/standins.h"

namespace {

constexpr int glyphRows = 5;

struct Glyph {
    char32_t ch;
    const char* rows[glyphRows];  // '#' a pixel, '.' none; every row as wide as the glyph
};

// clang-format off
constexpr Glyph ordinaryFace[] = {
    {'A', {".###.", "#...#", "#####", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "####.", "#...#", "####."}},
    {'C', {".####", "#....", "#....", "#....", ".####"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "####.", "#....", "#####"}},
    {'F', {"#####", "#....", "####.", "#....", "#...."}},
    {'G', {".####", "#....", "#..##", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#####", "#...#", "#...#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}},
    {'J', {"..###", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "###..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "####.", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "####.", "#..#.", "#...#"}},
    {'S', {".####", "#....", ".###.", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
    {'Y', {"#...#", ".#.#.", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "...#.", "..#..", ".#...", "#####"}},
    {'0', {".###.", "#..##", "#.#.#", "##..#", ".###."}},
    {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"####.", "....#", ".###.", "#....", "#####"}},
    {'3', {"####.", "....#", ".###.", "....#", "####."}},
    {'4', {"#..#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "####."}},
    {'6', {".###.", "#....", "####.", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", "..#.."}},
    {'8', {".###.", "#...#", ".###.", "#...#", ".###."}},
    {'9', {".###.", "#...#", ".####", "....#", ".###."}},
    {' ', {"..", "..", "..", "..", ".."}},
    {'!', {"#", "#", "#", ".", "#"}},
    {'?', {"###.", "...#", ".##.", "....", ".#.."}},
    {'.', {".", ".", ".", ".", "#"}},
    {',', {"..", "..", "..", ".#", "#."}},
    {'\'', {"#", "#", ".", ".", "."}},
    {'"', {"#.#", "#.#", "...", "...", "..."}},
    {'-', {"....", "....", "####", "....", "...."}},
    {'+', {"...", ".#.", "###", ".#.", "..."}},
    {':', {".", "#", ".", "#", "."}},
    {'/', {"....#", "...#.", "..#..", ".#...", "#...."}},
    {'(', {".#", "#.", "#.", "#.", ".#"}},
    {')', {"#.", ".#", ".#", ".#", "#."}},
    {'&', {".##..", "#..#.", ".##.#", "#..#.", ".##.#"}},
    {U'Ł', {"#....", "#.#..", "##...", "#....", "#####"}},
    {U'Ø', {".####", "#..##", "#.#.#", "##..#", "####."}},
    {U'Đ', {"####.", "#...#", "###.#", "#...#", "####."}},
};

// Three pixels wide where the ordinary face is five: twenty letters to a row, not thirteen.
constexpr Glyph narrowFace[] = {
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}},
    {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {".##", "#..", "#..", "#..", ".##"}},
    {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}},
    {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}},
    {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}},
    {'J', {"..#", "..#", "..#", "#.#", ".#."}},
    {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}},
    {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#"}},
    {'N', {"#..#", "##.#", "#.##", "#..#", "#..#"}},
    {'O', {".#.", "#.#", "#.#", "#.#", ".#."}},
    {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'Q', {".#.", "#.#", "#.#", "##.", ".##"}},
    {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {".##", "#..", ".#.", "..#", "##."}},
    {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
    {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'W', {"#...#", "#...#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}},
    {'Z', {"###", "..#", ".#.", "#..", "###"}},
    {'0', {"###", "#.#", "#.#", "#.#", "###"}},
    {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"##.", "..#", ".#.", "#..", "###"}},
    {'3', {"##.", "..#", ".#.", "..#", "##."}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}},
    {'5', {"###", "#..", "##.", "..#", "##."}},
    {'6', {".##", "#..", "###", "#.#", "###"}},
    {'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}},
    {'9', {"###", "#.#", "###", "..#", "##."}},
    {' ', {".", ".", ".", ".", "."}},
    {'-', {"...", "...", "###", "...", "..."}},
    {'/', {"..#", "..#", ".#.", "#..", "#.."}},
    {'?', {"##.", "..#", ".#.", "...", ".#."}},
    {'&', {".#.", "#.#", ".#.", "#.#", ".##"}},
};

// The marks that letters of the code pages carry, two pixel rows above the letter or one
// below it, three pixels wide and centred over it.
enum class Mark : uint8_t {
    none, grave, acute, circumflex, tilde, diaeresis, ring, cedilla, caron, dotAbove,
    doubleAcute, breve, macron, ogonek,
};
struct MarkShape {
    const char* above[2];
    const char* below;
};
constexpr MarkShape markShapes[] = {
    {{"...", "..."}, "..."},  // none
    {{"#..", ".#."}, "..."},  // grave
    {{"..#", ".#."}, "..."},  // acute
    {{".#.", "#.#"}, "..."},  // circumflex
    {{".##", "##."}, "..."},  // tilde
    {{"...", "#.#"}, "..."},  // diaeresis
    {{"###", "#.#"}, "..."},  // ring
    {{"...", "..."}, ".#."},  // cedilla
    {{"#.#", ".#."}, "..."},  // caron
    {{"...", ".#."}, "..."},  // dot above
    {{".##", "##."}, "..."},  // double acute
    {{"#.#", "###"}, "..."},  // breve
    {{"...", "###"}, "..."},  // macron
    {{"...", "..."}, "..#"},  // ogonek
};

// Every letter with one mark that the viewers' code pages have, small or capital, as its
// capital and the mark (from Unicode's canonical decompositions).
struct MarkedLetter {
    char32_t ch;
    char base;
    Mark mark;
};
constexpr MarkedLetter markedLetters[] = {
    {0x00C0, 'A', Mark::grave}, {0x00C1, 'A', Mark::acute}, {0x00C2, 'A', Mark::circumflex},
    {0x00C3, 'A', Mark::tilde}, {0x00C4, 'A', Mark::diaeresis}, {0x00C5, 'A', Mark::ring},
    {0x00C7, 'C', Mark::cedilla}, {0x00C8, 'E', Mark::grave}, {0x00C9, 'E', Mark::acute},
    {0x00CA, 'E', Mark::circumflex}, {0x00CB, 'E', Mark::diaeresis}, {0x00CC, 'I', Mark::grave},
    {0x00CD, 'I', Mark::acute}, {0x00CE, 'I', Mark::circumflex}, {0x00CF, 'I', Mark::diaeresis},
    {0x00D1, 'N', Mark::tilde}, {0x00D2, 'O', Mark::grave}, {0x00D3, 'O', Mark::acute}, {0x00D4,
    'O', Mark::circumflex}, {0x00D5, 'O', Mark::tilde}, {0x00D6, 'O', Mark::diaeresis}, {0x00D9,
    'U', Mark::grave}, {0x00DA, 'U', Mark::acute}, {0x00DB, 'U', Mark::circumflex}, {0x00DC,
    'U', Mark::diaeresis}, {0x00DD, 'Y', Mark::acute}, {0x00E0, 'A', Mark::grave}, {0x00E1, 'A',
    Mark::acute}, {0x00E2, 'A', Mark::circumflex}, {0x00E3, 'A', Mark::tilde}, {0x00E4, 'A',
    Mark::diaeresis}, {0x00E5, 'A', Mark::ring}, {0x00E7, 'C', Mark::cedilla}, {0x00E8, 'E',
    Mark::grave}, {0x00E9, 'E', Mark::acute}, {0x00EA, 'E', Mark::circumflex}, {0x00EB, 'E',
    Mark::diaeresis}, {0x00EC, 'I', Mark::grave}, {0x00ED, 'I', Mark::acute}, {0x00EE, 'I',
    Mark::circumflex}, {0x00EF, 'I', Mark::diaeresis}, {0x00F1, 'N', Mark::tilde}, {0x00F2, 'O',
    Mark::grave}, {0x00F3, 'O', Mark::acute}, {0x00F4, 'O', Mark::circumflex}, {0x00F5, 'O',
    Mark::tilde}, {0x00F6, 'O', Mark::diaeresis}, {0x00F9, 'U', Mark::grave}, {0x00FA, 'U',
    Mark::acute}, {0x00FB, 'U', Mark::circumflex}, {0x00FC, 'U', Mark::diaeresis}, {0x00FD, 'Y',
    Mark::acute}, {0x00FF, 'Y', Mark::diaeresis}, {0x0102, 'A', Mark::breve}, {0x0103, 'A',
    Mark::breve}, {0x0104, 'A', Mark::ogonek}, {0x0105, 'A', Mark::ogonek}, {0x0106, 'C',
    Mark::acute}, {0x0107, 'C', Mark::acute}, {0x010C, 'C', Mark::caron}, {0x010D, 'C',
    Mark::caron}, {0x010E, 'D', Mark::caron}, {0x010F, 'D', Mark::caron}, {0x0118, 'E',
    Mark::ogonek}, {0x0119, 'E', Mark::ogonek}, {0x011A, 'E', Mark::caron}, {0x011B, 'E',
    Mark::caron}, {0x011E, 'G', Mark::breve}, {0x011F, 'G', Mark::breve}, {0x0130, 'I',
    Mark::dotAbove}, {0x0139, 'L', Mark::acute}, {0x013A, 'L', Mark::acute}, {0x013D, 'L',
    Mark::caron}, {0x013E, 'L', Mark::caron}, {0x0143, 'N', Mark::acute}, {0x0144, 'N',
    Mark::acute}, {0x0147, 'N', Mark::caron}, {0x0148, 'N', Mark::caron}, {0x0150, 'O',
    Mark::doubleAcute}, {0x0151, 'O', Mark::doubleAcute}, {0x0154, 'R', Mark::acute}, {0x0155,
    'R', Mark::acute}, {0x0158, 'R', Mark::caron}, {0x0159, 'R', Mark::caron}, {0x015A, 'S',
    Mark::acute}, {0x015B, 'S', Mark::acute}, {0x015E, 'S', Mark::cedilla}, {0x015F, 'S',
    Mark::cedilla}, {0x0160, 'S', Mark::caron}, {0x0161, 'S', Mark::caron}, {0x0162, 'T',
    Mark::cedilla}, {0x0163, 'T', Mark::cedilla}, {0x0164, 'T', Mark::caron}, {0x0165, 'T',
    Mark::caron}, {0x016E, 'U', Mark::ring}, {0x016F, 'U', Mark::ring}, {0x0170, 'U',
    Mark::doubleAcute}, {0x0171, 'U', Mark::doubleAcute}, {0x0179, 'Z', Mark::acute}, {0x017A,
    'Z', Mark::acute}, {0x017B, 'Z', Mark::dotAbove}, {0x017C, 'Z', Mark::dotAbove}, {0x017D,
    'Z', Mark::caron}, {0x017E, 'Z', Mark::caron}
};
// clang-format on

const Glyph* glyphIn(BlockFace face, char32_t ch) {
    if (ch >= 'a' && ch <= 'z') ch = ch - 'a' + 'A';
    if (ch == U'ł' || ch == U'ø' || ch == U'đ') ch = ch == U'ł' ? U'Ł' : ch == U'ø' ? U'Ø' : U'Đ';
    if (face == BlockFace::narrow)
        for (const Glyph& glyph : narrowFace)
            if (glyph.ch == ch) return &glyph;
    for (const Glyph& glyph : ordinaryFace)
        if (glyph.ch == ch) return &glyph;
    return nullptr;
}

// A character of the title as a glyph and its mark: its own, its letter's with the mark, or
// the letters that stand in for it (ß as SS, æ as AE).
bool glyphsOf(BlockFace face, char32_t ch, std::vector<std::pair<const Glyph*, Mark>>& out) {
    if (const Glyph* glyph = glyphIn(face, ch)) return out.emplace_back(glyph, Mark::none), true;
    const auto marked = std::find_if(std::begin(markedLetters), std::end(markedLetters),
                                     [&](const MarkedLetter& letter) { return letter.ch == ch; });
    if (marked != std::end(markedLetters)) {
        out.emplace_back(glyphIn(face, static_cast<unsigned char>(marked->base)), marked->mark);
        return true;
    }
    const std::optional<std::string> standIn =
        ch >= 0x80 ? standInFor(ch, CodePage::cp437) : std::nullopt;
    if (!standIn || standIn->empty()) return false;
    for (const char letter : *standIn) {
        const Glyph* glyph = glyphIn(face, static_cast<unsigned char>(letter));
        if (glyph == nullptr) return false;
        out.emplace_back(glyph, Mark::none);
    }
    return true;
}

enum class Pixel : uint8_t { none, letter, shadow };

// Two pixels of one cell as a half-block glyph and its colours: the letter's colour can only
// be a foreground (it is bright), the shadow's and the black's also a background.
PictureCell cellOf(Pixel top, Pixel bottom, int letter, int shadow) {
    const auto colour = [&](Pixel pixel) {
        return pixel == Pixel::letter ? letter : pixel == Pixel::shadow ? shadow : 0;
    };
    if (top == bottom)
        return top == Pixel::letter ? PictureCell{0xDB, letter}
                                    : PictureCell{' ', colour(top) << 4};
    if (bottom != Pixel::letter) return {0xDF, colour(top) | colour(bottom) << 4};  // ▀
    return {0xDC, colour(bottom) | colour(top) << 4};                               // ▄
}

}  // namespace

std::optional<BlockText> blockLetters(std::string_view text, CodePage page, BlockFace face,
                                      const std::array<int, 4>& colours, int shadow) {
    std::vector<std::pair<const Glyph*, Mark>> glyphs;
    for (const char byte : text)
        if (!glyphsOf(face, glyphOf(page, static_cast<uint8_t>(byte)), glyphs)) return std::nullopt;
    const bool marked = std::any_of(glyphs.begin(), glyphs.end(),
                                    [](const auto& glyph) { return glyph.second != Mark::none; });
    // Marked letters take two pixel rows above them and one below: four text rows, not three.
    const int top = marked ? 2 : 0, textRows = marked ? 4 : 3;
    int width = 1;  // the shadow of the last letter
    for (const auto& [glyph, mark] : glyphs)
        width += static_cast<int>(std::char_traits<char>::length(glyph->rows[0])) + 1;
    if (!glyphs.empty()) --width;  // no space after the last letter
    std::vector<std::string> pixels(static_cast<size_t>(2 * textRows),
                                    std::string(static_cast<size_t>(width), '.'));
    const auto draw = [&](int left, int y, std::string_view row) {
        for (size_t x = 0; x < row.size(); ++x)
            if (row[x] == '#') pixels[static_cast<size_t>(y)][static_cast<size_t>(left) + x] = '#';
    };
    int left = 0;
    for (const auto& [glyph, mark] : glyphs) {
        const auto glyphWidth = static_cast<int>(std::char_traits<char>::length(glyph->rows[0]));
        for (int y = 0; y < glyphRows; ++y) draw(left, top + y, glyph->rows[y]);
        const MarkShape& shape = markShapes[static_cast<size_t>(mark)];
        const int markLeft = left + std::max(glyphWidth - 3, 0) / 2;
        if (marked) {
            draw(markLeft, 0, shape.above[0]);
            draw(markLeft, 1, shape.above[1]);
            draw(markLeft, top + glyphRows, shape.below);
        }
        left += glyphWidth + 1;
    }
    const auto at = [&](int x, int y) {
        if (pixels[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#') return Pixel::letter;
        const bool shaded =
            x > 0 && y > 0 && pixels[static_cast<size_t>(y - 1)][static_cast<size_t>(x - 1)] == '#';
        return shaded ? Pixel::shadow : Pixel::none;
    };
    BlockText out;
    out.width = width;
    out.rows.resize(static_cast<size_t>(textRows));
    for (int row = 0; row < textRows; ++row) {
        const int colour = colours[static_cast<size_t>(row + (marked ? 0 : 1))];
        for (int x = 0; x < width; ++x)
            out.rows[static_cast<size_t>(row)].push_back(
                cellOf(at(x, 2 * row), at(x, 2 * row + 1), colour, shadow));
    }
    return out;
}
