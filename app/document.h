#pragma once
// The embedded document: a DocumentBlob at the start of documentRegion, read once at start-up.

#include <cstdint>

extern int16_t lineCount;  // number of lines
extern int16_t lastLine;   // lineCount - 1
extern int16_t pageLines;  // lines on one viewer page: lineCount, at most 22

// Where setupDocument finds the blob: the program's own document region. Tests point it at
// documents of their own.
extern const uint8_t* documentBlob;

// Reads the header of the blob at documentBlob; a damaged one ends the program.
void setupDocument();
// The same, false where the blob is damaged.
bool readDocument();
// Reads the header of the blob that begins at blob; the blob is trusted as built.
void useDocument(const uint8_t* blob);
// Line i (0 to lastLine), NUL-terminated code page 437, valid for the whole run.
const char* lineText(int16_t i);
