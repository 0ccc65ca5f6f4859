#pragma once
// Screens as readable text: 25 rows of glyphs between | marks, then the same 25 rows with a
// symbol per cell for its attribute, then what each symbol stands for.

#include <cstdint>
#include <string>

std::string renderScreen(const uint8_t* page);
// Compares the page with tests/golden/NAME.txt; UPDATE_GOLDEN=1 rewrites the file instead.
void expectScreen(const std::string& name, const uint8_t* page);

// Row of the visible page as its code page 437 bytes (1-based), and one cell's attribute.
std::string screenRow(int row);
uint8_t attributeAt(int col, int row);

struct ScreenRecord;
// The same for a screen the scripted machine recorded.
std::string recordedRow(const ScreenRecord& screen, int row);
uint8_t recordedAttribute(const ScreenRecord& screen, int col, int row);
