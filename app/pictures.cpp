/*
 * Unpacks the picture region into the globals that the menu, the exit screen, the export and the
 * word lookup read.
 */
#include "app/pictures.h"

#include <cstring>

#include "data/pictureregion.h"
#include "data/viewerwords.h"
#include "platform/console.h"
#include "screenimage/screenimage.h"
#include "window/fatalerror.h"

ScreenImage menuScreen{};
ScreenImage exitScreen{};
const char* farewellLine = "";
bool exportsUtf8 = false;
const char* exportName = usualExportName;

void setupPictures() {
    if (!readPictures()) fatalError(wordText(Word::damagedDocument));
}

bool readPictures() {
    const uint8_t* region = pictureRegion.data();
    // Stamped after linking, as the document region is: every read goes to the image.
    __asm__("" : "+r"(region));
    CarriedPictures carried;
    // Nothing global changes before this check passes, so after a failure the export name and the
    // words keep their earlier values.
    if (!readPictureRegion(region, carried)) return false;
    menuScreen = {carried.menu.bytes, carried.menu.length};
    exitScreen = {carried.closing.bytes, carried.closing.length};
    farewellLine = carried.farewell;
    adapterCodePage = carried.codePage;
    exportsUtf8 = carried.exportsUtf8;
    exportName = carried.exportName;
    const char* text = carried.words;
    // The words lie back to back, each ended by a NUL: from "ab" the next begins 3 bytes on. A
    // null pointer leaves viewerWords as it was.
    for (size_t i = 0; text != nullptr && i < wordCount; text += std::strlen(text) + 1, ++i)
        viewerWords[i] = text;
    return true;
}
