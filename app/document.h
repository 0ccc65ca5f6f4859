#pragma once
// The embedded document: a DocumentBlob at the start of documentRegion, read once at start-up.

#include <cstdint>

extern int16_t lineCount;  // number of lines
extern int16_t lastLine;   // lineCount - 1
extern int16_t pageLines;  // lines on one viewer page: lineCount, at most 22

// Reads the header of the blob in documentRegion.
void setupDocument();
// Reads the header of the blob that begins at blob; the blob is trusted as built.
void useDocument(const uint8_t* blob);
// Line i (0 to lastLine), NUL-terminated code page 437, valid for the whole run.
const char* lineText(int16_t i);
