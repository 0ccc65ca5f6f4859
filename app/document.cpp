#include "app/document.h"

#include "data/blobcheck.h"
#include "data/documentregion.h"
#include "data/viewerwords.h"
#include "window/fatalerror.h"

int16_t lineCount = 0;
int16_t lastLine = -1;
int16_t pageLines = 0;
const uint8_t* documentBlob = documentRegion.data();

namespace {

const uint8_t* blobStart = nullptr;
const uint8_t* lineTable = nullptr;

// Offsets are 16 bits wide: the upper half of every stored offset is ignored.
uint16_t lowHalf(const uint8_t* field) {
    return static_cast<uint16_t>(field[0] | field[1] << 8);
}

}  // namespace

void useDocument(const uint8_t* blob) {
    blobStart = blob;
    lineTable = blobStart + lowHalf(blobStart);
    lineCount = static_cast<int16_t>(lowHalf(blobStart + 4));
    lastLine = static_cast<int16_t>(lineCount - 1);
    pageLines = lineCount < 22 ? lineCount : 22;
}

void setupDocument() {
    if (!readDocument()) fatalError(wordText(Word::damagedDocument));
}

bool readDocument() {
    const uint8_t* blob = documentBlob;
    // The region is stamped into the built program after linking: hide its compiled-in
    // content from the optimiser so that every read goes to the image.
    __asm__("" : "+r"(blob));
    // A region damaged on disk or by hand must not send the viewer outside it or into a
    // loop; checking it costs a pass over at most 64 KiB.
    if (!blobFault(blob, documentRegionSize).empty()) return false;
    useDocument(blob);
    return true;
}

const char* lineText(int16_t i) {
    return reinterpret_cast<const char*>(blobStart + lowHalf(lineTable + 4 * i));
}
