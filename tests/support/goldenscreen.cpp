/*
 * Renders 80 by 25 text pages as text and compares them with stored files, or reads single rows
 * and attributes from them. A page holds two bytes a cell, the character and then the attribute,
 * row after row. expectScreen compares what renderScreen returns, while the row and attribute
 * readers take the bytes as they are, from textPage or from a recorded screen.
 */
#include "tests/support/goldenscreen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "data/codepages.h"
#include "platform/console.h"
#include "platform/scripted/scripted.h"

namespace {

constexpr std::string_view symbols =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const char* const colourNames[16] = {"black",     "blue",          "green",       "cyan",
                                     "red",       "magenta",       "brown",       "light grey",
                                     "dark grey", "light blue",    "light green", "light cyan",
                                     "light red", "light magenta", "yellow",      "white"};

}  // namespace

std::string renderScreen(const uint8_t* page) {
    std::string glyphs, attributes;
    std::map<uint8_t, char> symbolOf;
    std::string legend;
    for (int row = 0; row < 25; ++row) {
        glyphs += '|';
        attributes += '|';
        for (int col = 0; col < 80; ++col) {
            const uint8_t* cell = page + 2 * (row * 80 + col);
            // The glyph depends on the global adapterCodePage, so the same page can render
            // differently under another code page.
            glyphs += glyphUtf8(adapterCodePage, cell[0]);
            // Symbols go out in order of first appearance: the first attribute gets a, the second
            // b. From the 62nd on all share 9, though each still gets its own legend line.
            auto [it, added] = symbolOf.try_emplace(
                cell[1], symbols[std::min(symbolOf.size(), symbols.size() - 1)]);
            if (added) {
                char line[80];
                // The low four bits pick the foreground, the next three the background, the top
                // bit blinking: 9E reads "yellow on light blue" nowhere, but "yellow on blue,
                // blinking".
                std::snprintf(line, sizeof line, "%c = %02X %s on %s%s\n", it->second, cell[1],
                              colourNames[cell[1] & 15], colourNames[(cell[1] >> 4) & 7],
                              (cell[1] & 0x80) != 0 ? ", blinking" : "");
                legend += line;
            }
            attributes += it->second;
        }
        glyphs += "|\n";
        attributes += "|\n";
    }
    return glyphs + "\n" + attributes + "\n" + legend;
}

void expectScreen(const std::string& name, const uint8_t* page) {
    const std::string path = std::string(GOLDEN_DIR) + "/" + name + ".txt";
    const std::string actual = renderScreen(page);
    // Any value counts, even an empty one, and nothing is compared in that case.
    if (std::getenv("UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    // A missing file ends this function only; the calling test goes on after it.
    ASSERT_TRUE(in) << "no golden screen " << path << " (run with UPDATE_GOLDEN=1 to write it)";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(expected.str(), actual) << "screen differs from " << path;
}

std::string screenRow(int row) {
    std::string text;
    for (int col = 1; col <= 80; ++col)
        text += static_cast<char>(textPage[2 * ((row - 1) * 80 + col - 1)]);
    return text;
}

uint8_t attributeAt(int col, int row) {
    // Column 80 of row 25 gives 2 * (24 * 80 + 79) + 1 = 3999, the last byte of the page.
    return textPage[2 * ((row - 1) * 80 + col - 1) + 1];
}

std::string recordedRow(const ScreenRecord& screen, int row) {
    std::string text;
    for (int col = 0; col < 80; ++col)
        text += static_cast<char>(screen.page[static_cast<size_t>(2 * ((row - 1) * 80 + col))]);
    return text;
}

uint8_t recordedAttribute(const ScreenRecord& screen, int col, int row) {
    return screen.page[static_cast<size_t>(2 * ((row - 1) * 80 + col - 1) + 1)];
}
