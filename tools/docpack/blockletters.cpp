#include "tools/docpack/blockletters.h"

#include <iterator>
#include <string>

namespace {

constexpr int glyphRows = 5, pixelRows = 6;  // the sixth pixel row holds only the shadow

struct Glyph {
    char ch;
    const char* rows[glyphRows];  // '#' a pixel, '.' none; every row as wide as the glyph
};

// clang-format off
constexpr Glyph face[] = {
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
};
// clang-format on

const Glyph* glyphFor(char ch) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    for (const Glyph& glyph : face)
        if (glyph.ch == ch) return &glyph;
    return nullptr;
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

std::optional<BlockText> blockLetters(std::string_view text, const std::array<int, 3>& colours,
                                      int shadow) {
    std::vector<const Glyph*> glyphs;
    int width = 1;  // the shadow of the last letter
    for (const char ch : text) {
        const Glyph* glyph = glyphFor(ch);
        if (glyph == nullptr) return std::nullopt;
        glyphs.push_back(glyph);
        width += static_cast<int>(std::char_traits<char>::length(glyph->rows[0])) + 1;
    }
    if (!glyphs.empty()) --width;  // no space after the last letter
    std::vector<std::string> pixels(pixelRows, std::string(static_cast<size_t>(width), '.'));
    int left = 0;
    for (const Glyph* glyph : glyphs) {
        const auto glyphWidth = static_cast<int>(std::char_traits<char>::length(glyph->rows[0]));
        for (int y = 0; y < glyphRows; ++y)
            for (int x = 0; x < glyphWidth; ++x)
                if (glyph->rows[y][x] == '#') pixels[y][static_cast<size_t>(left + x)] = '#';
        left += glyphWidth + 1;
    }
    const auto at = [&](int x, int y) {
        if (pixels[y][static_cast<size_t>(x)] == '#') return Pixel::letter;
        const bool shaded = x > 0 && y > 0 && pixels[y - 1][static_cast<size_t>(x - 1)] == '#';
        return shaded ? Pixel::shadow : Pixel::none;
    };
    BlockText out;
    out.width = width;
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < width; ++x)
            out.rows[static_cast<size_t>(row)].push_back(cellOf(
                at(x, 2 * row), at(x, 2 * row + 1), colours[static_cast<size_t>(row)], shadow));
    return out;
}
