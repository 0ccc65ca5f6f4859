/*
 * Turns a title in a code page into rows of coloured text cells that show it in large block
 * letters with a drop shadow. Each byte becomes one or more glyphs, some with an accent mark.
 * These are drawn on a grid of pixels, which is then read two pixel rows at a time, since one text
 * cell holds an upper and a lower pixel as a half block. The shadow is never drawn on the grid: it
 * is worked out from the lit pixels while the cells are made. The tables are constant and no state
 * is kept between calls.
 */
#include "tools/docpack/blockletters.h"

#include <algorithm>
#include <string>

#include "data/standins.h"

namespace {

// Both faces share this height, so glyphs of the two can stand in one title. With the shadow's row
// below, five pixel rows make six, which fill three text rows exactly.
constexpr int glyphRows = 5;

// The length of rows[0] is taken as the width of the whole glyph, both when the title is measured
// and when it is drawn. A later row that is longer could light pixels in the gap, in the next
// letter or past the end of the grid, because drawing does not check bounds.
struct Glyph {
    // A Unicode code point, not a byte of the page. Letters a to z have no entries of their own,
    // as glyphIn makes them capitals before it searches.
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
    {U'Б', {"#####", "#....", "####.", "#...#", "####."}},
    {U'Г', {"#####", "#....", "#....", "#....", "#...."}},
    {U'Д', {".###.", ".#.#.", ".#.#.", "#####", "#...#"}},
    {U'Ж', {"#.#.#", "#.#.#", ".###.", "#.#.#", "#.#.#"}},
    {U'З', {".###.", "#...#", "..##.", "#...#", ".###."}},
    {U'И', {"#...#", "#..##", "#.#.#", "##..#", "#...#"}},
    {U'Л', {"..###", ".#..#", ".#..#", ".#..#", "#...#"}},
    {U'П', {"#####", "#...#", "#...#", "#...#", "#...#"}},
    {U'У', {"#...#", "#...#", ".####", "....#", "####."}},
    {U'Ф', {".###.", "#.#.#", "#.#.#", ".###.", "..#.."}},
    {U'Ц', {"#..#.", "#..#.", "#..#.", "#####", "....#"}},
    {U'Ч', {"#...#", "#...#", ".####", "....#", "....#"}},
    {U'Ш', {"#.#.#", "#.#.#", "#.#.#", "#.#.#", "#####"}},
    {U'Щ', {"#.#.#", "#.#.#", "#.#.#", "#####", "....#"}},
    {U'Ъ', {"##...", ".#...", ".###.", ".#..#", ".###."}},
    {U'Ы', {"#...#", "#...#", "##..#", "#.#.#", "##..#"}},
    {U'Ь', {"#....", "#....", "####.", "#...#", "####."}},
    {U'Э', {"####.", "....#", "..###", "....#", "####."}},
    {U'Ю', {"#..#.", "#.#.#", "###.#", "#.#.#", "#..#."}},
    {U'Я', {".####", "#...#", ".####", "..#.#", "##..#"}},
    {U'Є', {".####", "#....", "###..", "#....", ".####"}},
    {U'Δ', {"..#..", ".#.#.", ".#.#.", "#...#", "#####"}},
    {U'Θ', {".###.", "#...#", "#####", "#...#", ".###."}},
    {U'Λ', {"..#..", ".#.#.", ".#.#.", "#...#", "#...#"}},
    {U'Ξ', {"#####", ".....", ".###.", ".....", "#####"}},
    {U'Σ', {"#####", ".#...", "..#..", ".#...", "#####"}},
    {U'Ψ', {"#.#.#", "#.#.#", ".###.", "..#..", "..#.."}},
    {U'Ω', {".###.", "#...#", "#...#", ".#.#.", "##.##"}},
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
    // The order matters: each value is used as an index into markShapes, so a mark added or moved
    // here needs the same change there.
    none, grave, acute, circumflex, tilde, diaeresis, ring, cedilla, caron, dotAbove,
    doubleAcute, breve, macron, ogonek,
};
// Dots leave the grid as it is, so a mark with nothing above or below still has its full rows of
// dots. The shapes are three wide and never widen a title, which holds because the letters that
// carry marks are at least three pixels wide in both faces.
struct MarkShape {
    const char* above[2];
    const char* below;
};
// Indexed by the value of Mark, with one entry for each in the same order. For example caron is
// value 8 and finds the ninth entry, "#.#" over ".#.".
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

// Every letter of the viewers' code pages beyond A to Z, small or capital, as the capital that
// the faces draw (a Cyrillic or Greek letter that looks like a Latin one as that one) and the
// mark it carries, from Unicode's case mappings and canonical decompositions. Greek written in
// capitals drops the tonos (ά, Ά as Α), and keeps the diaeresis (ϊ as Ϊ).
struct DrawnLetter {
    // ch is the character as the title has it; capital is the key to look up in the faces, which
    // may belong to another alphabet, as Greek Γ is drawn with the glyph of Cyrillic Г.
    char32_t ch, capital;
    Mark mark;
};
// Searched only for characters that have no glyph of their own, so Б or Δ needs no entry here
// while б and δ do. Small letters are listed beside their capitals because glyphIn folds only a to
// z. For example й gives the glyph of И with a breve.
constexpr DrawnLetter drawnLetters[] = {
    {U'À', 'A', Mark::grave}, {U'Á', 'A', Mark::acute}, {U'Â', 'A',
    Mark::circumflex}, {U'Ã', 'A', Mark::tilde}, {U'Ä', 'A', Mark::diaeresis}, {U'Å', 'A',
    Mark::ring}, {U'Ç', 'C', Mark::cedilla}, {U'È', 'E', Mark::grave}, {U'É', 'E', Mark::acute},
    {U'Ê', 'E', Mark::circumflex}, {U'Ë', 'E', Mark::diaeresis}, {U'Ì', 'I', Mark::grave},
    {U'Í', 'I', Mark::acute}, {U'Î', 'I', Mark::circumflex}, {U'Ï', 'I', Mark::diaeresis},
    {U'Ñ', 'N', Mark::tilde}, {U'Ò', 'O', Mark::grave}, {U'Ó', 'O', Mark::acute}, {U'Ô', 'O',
    Mark::circumflex}, {U'Õ', 'O', Mark::tilde}, {U'Ö', 'O', Mark::diaeresis}, {U'Ù', 'U',
    Mark::grave}, {U'Ú', 'U', Mark::acute}, {U'Û', 'U', Mark::circumflex}, {U'Ü', 'U',
    Mark::diaeresis}, {U'Ý', 'Y', Mark::acute}, {U'à', 'A', Mark::grave}, {U'á', 'A',
    Mark::acute}, {U'â', 'A', Mark::circumflex}, {U'ã', 'A', Mark::tilde}, {U'ä', 'A',
    Mark::diaeresis}, {U'å', 'A', Mark::ring}, {U'ç', 'C', Mark::cedilla}, {U'è', 'E',
    Mark::grave}, {U'é', 'E', Mark::acute}, {U'ê', 'E', Mark::circumflex}, {U'ë', 'E',
    Mark::diaeresis}, {U'ì', 'I', Mark::grave}, {U'í', 'I', Mark::acute}, {U'î', 'I',
    Mark::circumflex}, {U'ï', 'I', Mark::diaeresis}, {U'ñ', 'N', Mark::tilde}, {U'ò', 'O',
    Mark::grave}, {U'ó', 'O', Mark::acute}, {U'ô', 'O', Mark::circumflex}, {U'õ', 'O',
    Mark::tilde}, {U'ö', 'O', Mark::diaeresis}, {U'ø', U'Ø', Mark::none}, {U'ù', 'U',
    Mark::grave}, {U'ú', 'U', Mark::acute}, {U'û', 'U', Mark::circumflex}, {U'ü', 'U',
    Mark::diaeresis}, {U'ý', 'Y', Mark::acute}, {U'ÿ', 'Y', Mark::diaeresis}, {U'Ă', 'A',
    Mark::breve}, {U'ă', 'A', Mark::breve}, {U'Ą', 'A', Mark::ogonek}, {U'ą', 'A',
    Mark::ogonek}, {U'Ć', 'C', Mark::acute}, {U'ć', 'C', Mark::acute}, {U'Č', 'C', Mark::caron},
    {U'č', 'C', Mark::caron}, {U'Ď', 'D', Mark::caron}, {U'ď', 'D', Mark::caron}, {U'đ', U'Đ',
    Mark::none}, {U'Ę', 'E', Mark::ogonek}, {U'ę', 'E', Mark::ogonek}, {U'Ě', 'E', Mark::caron},
    {U'ě', 'E', Mark::caron}, {U'Ğ', 'G', Mark::breve}, {U'ğ', 'G', Mark::breve}, {U'İ', 'I',
    Mark::dotAbove}, {U'ı', 'I', Mark::none}, {U'Ĺ', 'L', Mark::acute}, {U'ĺ', 'L',
    Mark::acute}, {U'Ľ', 'L', Mark::caron}, {U'ľ', 'L', Mark::caron}, {U'ł', U'Ł', Mark::none},
    {U'Ń', 'N', Mark::acute}, {U'ń', 'N', Mark::acute}, {U'Ň', 'N', Mark::caron}, {U'ň', 'N',
    Mark::caron}, {U'Ő', 'O', Mark::doubleAcute}, {U'ő', 'O', Mark::doubleAcute}, {U'Ŕ', 'R',
    Mark::acute}, {U'ŕ', 'R', Mark::acute}, {U'Ř', 'R', Mark::caron}, {U'ř', 'R', Mark::caron},
    {U'Ś', 'S', Mark::acute}, {U'ś', 'S', Mark::acute}, {U'Ş', 'S', Mark::cedilla}, {U'ş', 'S',
    Mark::cedilla}, {U'Š', 'S', Mark::caron}, {U'š', 'S', Mark::caron}, {U'Ţ', 'T',
    Mark::cedilla}, {U'ţ', 'T', Mark::cedilla}, {U'Ť', 'T', Mark::caron}, {U'ť', 'T',
    Mark::caron}, {U'Ů', 'U', Mark::ring}, {U'ů', 'U', Mark::ring}, {U'Ű', 'U',
    Mark::doubleAcute}, {U'ű', 'U', Mark::doubleAcute}, {U'Ź', 'Z', Mark::acute}, {U'ź', 'Z',
    Mark::acute}, {U'Ż', 'Z', Mark::dotAbove}, {U'ż', 'Z', Mark::dotAbove}, {U'Ž', 'Z',
    Mark::caron}, {U'ž', 'Z', Mark::caron}, {U'Ά', 'A', Mark::none}, {U'Έ', 'E', Mark::none},
    {U'Ή', 'H', Mark::none}, {U'Ί', 'I', Mark::none}, {U'Ό', 'O', Mark::none}, {U'Ύ', 'Y',
    Mark::none}, {U'Ώ', U'Ω', Mark::none}, {U'Α', 'A', Mark::none}, {U'Β', 'B', Mark::none},
    {U'Γ', U'Г', Mark::none}, {U'Ε', 'E', Mark::none}, {U'Ζ', 'Z', Mark::none}, {U'Η', 'H',
    Mark::none}, {U'Ι', 'I', Mark::none}, {U'Κ', 'K', Mark::none}, {U'Μ', 'M', Mark::none},
    {U'Ν', 'N', Mark::none}, {U'Ο', 'O', Mark::none}, {U'Π', U'П', Mark::none}, {U'Ρ', 'P',
    Mark::none}, {U'Τ', 'T', Mark::none}, {U'Υ', 'Y', Mark::none}, {U'Φ', U'Ф', Mark::none},
    {U'Χ', 'X', Mark::none}, {U'Ϊ', 'I', Mark::diaeresis}, {U'Ϋ', 'Y', Mark::diaeresis}, {U'ά',
    'A', Mark::none}, {U'έ', 'E', Mark::none}, {U'ή', 'H', Mark::none}, {U'ί', 'I',
    Mark::none}, {U'α', 'A', Mark::none}, {U'β', 'B', Mark::none}, {U'γ', U'Г', Mark::none},
    {U'δ', U'Δ', Mark::none}, {U'ε', 'E', Mark::none}, {U'ζ', 'Z', Mark::none}, {U'η', 'H',
    Mark::none}, {U'θ', U'Θ', Mark::none}, {U'ι', 'I', Mark::none}, {U'κ', 'K', Mark::none},
    {U'λ', U'Λ', Mark::none}, {U'μ', 'M', Mark::none}, {U'ν', 'N', Mark::none}, {U'ξ', U'Ξ',
    Mark::none}, {U'ο', 'O', Mark::none}, {U'π', U'П', Mark::none}, {U'ρ', 'P', Mark::none},
    {U'ς', U'Σ', Mark::none}, {U'σ', U'Σ', Mark::none}, {U'τ', 'T', Mark::none}, {U'υ', 'Y',
    Mark::none}, {U'φ', U'Ф', Mark::none}, {U'χ', 'X', Mark::none}, {U'ψ', U'Ψ', Mark::none},
    {U'ω', U'Ω', Mark::none}, {U'ϊ', 'I', Mark::diaeresis}, {U'ϋ', 'Y', Mark::diaeresis}, {U'ό',
    'O', Mark::none}, {U'ύ', 'Y', Mark::none}, {U'ώ', U'Ω', Mark::none}, {U'Ё', 'E',
    Mark::diaeresis}, {U'Ї', 'I', Mark::diaeresis}, {U'Ў', U'У', Mark::breve}, {U'А', 'A',
    Mark::none}, {U'В', 'B', Mark::none}, {U'Е', 'E', Mark::none}, {U'Й', U'И', Mark::breve},
    {U'К', 'K', Mark::none}, {U'М', 'M', Mark::none}, {U'Н', 'H', Mark::none}, {U'О', 'O',
    Mark::none}, {U'Р', 'P', Mark::none}, {U'С', 'C', Mark::none}, {U'Т', 'T', Mark::none},
    {U'Х', 'X', Mark::none}, {U'а', 'A', Mark::none}, {U'б', U'Б', Mark::none}, {U'в', 'B',
    Mark::none}, {U'г', U'Г', Mark::none}, {U'д', U'Д', Mark::none}, {U'е', 'E', Mark::none},
    {U'ж', U'Ж', Mark::none}, {U'з', U'З', Mark::none}, {U'и', U'И', Mark::none}, {U'й', U'И',
    Mark::breve}, {U'к', 'K', Mark::none}, {U'л', U'Л', Mark::none}, {U'м', 'M', Mark::none},
    {U'н', 'H', Mark::none}, {U'о', 'O', Mark::none}, {U'п', U'П', Mark::none}, {U'р', 'P',
    Mark::none}, {U'с', 'C', Mark::none}, {U'т', 'T', Mark::none}, {U'у', U'У', Mark::none},
    {U'ф', U'Ф', Mark::none}, {U'х', 'X', Mark::none}, {U'ц', U'Ц', Mark::none}, {U'ч', U'Ч',
    Mark::none}, {U'ш', U'Ш', Mark::none}, {U'щ', U'Щ', Mark::none}, {U'ъ', U'Ъ', Mark::none},
    {U'ы', U'Ы', Mark::none}, {U'ь', U'Ь', Mark::none}, {U'э', U'Э', Mark::none}, {U'ю', U'Ю',
    Mark::none}, {U'я', U'Я', Mark::none}, {U'ё', 'E', Mark::diaeresis}, {U'є', U'Є',
    Mark::none}, {U'ї', 'I', Mark::diaeresis}, {U'ў', U'У', Mark::breve}
};
// clang-format on

const Glyph* glyphIn(BlockFace face, char32_t ch) {
    if (ch >= 'a' && ch <= 'z') ch = ch - 'a' + 'A';
    if (face == BlockFace::narrow)
        for (const Glyph& glyph : narrowFace)
            if (glyph.ch == ch) return &glyph;
    // The narrow face falls through to here for what it lacks, such as '!' or the Cyrillic
    // letters. A narrow title can therefore hold glyphs of mixed widths, and callers must measure
    // each one.
    for (const Glyph& glyph : ordinaryFace)
        if (glyph.ch == ch) return &glyph;
    return nullptr;
}

// A character of the title as a glyph and its mark: its own, its capital's with the mark, or
// the letters that stand in for it (ß as SS, æ as AE, ð as D).
bool glyphsOf(BlockFace face, char32_t ch, std::vector<std::pair<const Glyph*, Mark>>& out) {
    if (const Glyph* glyph = glyphIn(face, ch)) return out.emplace_back(glyph, Mark::none), true;
    // The table is searched from the start for each character and the first match wins, so its
    // entries need no sorting.
    const auto drawn = std::find_if(std::begin(drawnLetters), std::end(drawnLetters),
                                    [&](const DrawnLetter& letter) { return letter.ch == ch; });
    if (drawn != std::end(drawnLetters)) {
        // The glyph is not checked for null: each capital in drawnLetters must have an entry in
        // ordinaryFace, where the narrow face also ends its search. Keep to this when adding a
        // letter, since blockLetters reads through the pointer.
        out.emplace_back(glyphIn(face, drawn->capital), drawn->mark);
        return true;
    }
    // The stand-ins of a page that has no Latin letters beyond ASCII, so that every one has its
    // letters (ß ss, æ ae, ª a).
    const std::optional<std::string> standIn =
        ch >= 0x80 ? standInFor(ch, CodePage::cp866) : std::nullopt;
    if (!standIn || standIn->empty()) return false;
    for (const char letter : *standIn) {
        // The cast keeps a byte above 127 from turning negative where char is signed, which would
        // become a huge code point.
        const Glyph* glyph = glyphIn(face, static_cast<unsigned char>(letter));
        // Glyphs already added for this character stay in out, so after a false result the list is
        // incomplete and the caller has to give it up, as blockLetters does.
        if (glyph == nullptr) return false;
        out.emplace_back(glyph, Mark::none);
    }
    return true;
}

// What one grid position shows. Where a lit pixel and a shadow meet, the letter wins; none is
// drawn as black, colour 0.
enum class Pixel : uint8_t { none, letter, shadow };

// Two pixels of one cell as a half-block glyph and its colours: the letter's colour can only
// be a foreground (it is bright), the shadow's and the black's also a background.
PictureCell cellOf(Pixel top, Pixel bottom, int letter, int shadow) {
    // Gives a colour number from 0 to 15 that still has to be placed: as it is for the foreground,
    // shifted left by four for the background. The shadow colour must stay within 0 to 7, or its
    // shift would set bit 7, which is blink.
    const auto colour = [&](Pixel pixel) {
        return pixel == Pixel::letter ? letter : pixel == Pixel::shadow ? shadow : 0;
    };
    // Equal halves need no half block. Two letter pixels use the full block, so that the bright
    // colour stays in the foreground; two shadow or two empty pixels are a space that shows only
    // its background.
    if (top == bottom)
        return top == Pixel::letter ? PictureCell{0xDB, letter}
                                    : PictureCell{' ', colour(top) << 4};
    // The lower half is shadow or empty here, so it can be the background. With letter 14 and
    // shadow 1, a letter pixel over a shadow gives 14 | 1 << 4, which is 0x1E.
    if (bottom != Pixel::letter) return {0xDF, colour(top) | colour(bottom) << 4};  // ▀
    // Only a letter pixel below something else is left. The lower half block makes it the
    // foreground and puts the shadow or black above it in the background.
    return {0xDC, colour(bottom) | colour(top) << 4};                               // ▄
}

}  // namespace

// Takes one byte for one character of the page and gives nullopt if a single one cannot be drawn,
// rather than a title with a letter left out. Otherwise the result has three text rows, or four if
// any letter carries a mark, all of them width cells long. An empty text gives three rows of one
// black cell.
std::optional<BlockText> blockLetters(std::string_view text, CodePage page, BlockFace face,
                                      const std::array<int, 4>& colours, int shadow) {
    // The pointers lead into the constant face tables, so they stay valid however this list grows.
    std::vector<std::pair<const Glyph*, Mark>> glyphs;
    for (const char byte : text)
        if (!glyphsOf(face, glyphOf(page, static_cast<uint8_t>(byte)), glyphs)) return std::nullopt;
    // One marked letter is enough to make the whole title taller, so that all its letters keep a
    // common base line.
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
    // Only lights pixels and never clears them, so a mark and a letter can be drawn in any order.
    // There is no bounds check: each '#' has to fall inside the grid that was sized above.
    const auto draw = [&](int left, int y, std::string_view row) {
        for (size_t x = 0; x < row.size(); ++x)
            if (row[x] == '#') pixels[static_cast<size_t>(y)][static_cast<size_t>(left) + x] = '#';
    };
    int left = 0;
    for (const auto& [glyph, mark] : glyphs) {
        const auto glyphWidth = static_cast<int>(std::char_traits<char>::length(glyph->rows[0]));
        for (int y = 0; y < glyphRows; ++y) draw(left, top + y, glyph->rows[y]);
        const MarkShape& shape = markShapes[static_cast<size_t>(mark)];
        // Centres the three-pixel mark: one column in for a glyph five wide, none for one of four
        // or three. The max keeps the offset from going below zero for narrower glyphs such as
        // '!'.
        const int markLeft = left + std::max(glyphWidth - 3, 0) / 2;
        // Unmarked letters of a marked title pass through here as well, with shapes made of dots.
        // Those may reach past the last column, as after a final '!', which does no harm because
        // dots are not written.
        if (marked) {
            draw(markLeft, 0, shape.above[0]);
            draw(markLeft, 1, shape.above[1]);
            // This is pixel row 7, the last of the eight. The letter's own shadow falls in the
            // same row, and the mark covers it where they meet.
            draw(markLeft, top + glyphRows, shape.below);
        }
        // The one-column gap catches the shadow of the letter before it, which reaches just one
        // pixel to the right, so it never touches the next letter.
        left += glyphWidth + 1;
    }
    // A pixel is shaded if the one up and to the left of it is lit, so light seems to come from
    // the top left. Marks are lit pixels like any other and cast shadows too. The tests for x and
    // y above 0 must come first, or the first row and column would index outside the grid.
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
        // The first colour belongs to the row of marks above the letters, so a title without marks
        // starts at the second. The top two pixel rows of a letter thus get colours[1] in both
        // layouts, and the letters look the same with or without marks in the title.
        const int colour = colours[static_cast<size_t>(row + (marked ? 0 : 1))];
        // For example, the foot of an unmarked L in the last text row starts with a letter pixel
        // over black, goes on with letter over shadow, and ends one column past the letter with
        // black over shadow.
        for (int x = 0; x < width; ++x)
            out.rows[static_cast<size_t>(row)].push_back(
                cellOf(at(x, 2 * row), at(x, 2 * row + 1), colour, shadow));
    }
    return out;
}
