#pragma once
// The menu's second choice: the document as the text file ASCII.DOX.

#include <cstdint>

void exportAscii();

// A line of the document as the export writes it and the printer gets it: in the viewer's code
// page, as DOS wrote text, or as UTF-8 where the author asked for it; room holds it.
inline constexpr int exportedLineRoom = 3 * 80 + 1;
const char* exportedLine(int16_t line, char (&room)[exportedLineRoom]);
