#pragma once
// The screen font for each code page a viewer carries: a web viewer carries the one of its page
// alone, which docpack puts in place of code page 437's.

#include <array>
#include <cstdint>

#include "data/codepages.h"

// 256 glyphs of 16 rows in font8x16's layout, in the page's order.
std::array<uint8_t, 4096> fontOfPage(CodePage page);
