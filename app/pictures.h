#pragma once
// The menu picture, the closing picture and the farewell line, carried in the picture region
// of the program image, read once at start-up.

// The farewell line, coded (colour codes of putCodedString).
extern const char* farewellLine;
// The author's choice of UTF-8 for the export and the printer instead of the code page.
extern bool exportsUtf8;
// The file the export writes, in the current folder: ASCII.DOX, or a part's own name.
extern const char* exportName;

// Reads the picture region into menuScreen, exitScreen and farewellLine, the code page, the
// export's encoding and name and the viewer's words; a damaged region ends the program.
void setupPictures();
// The same, false where the region is damaged.
bool readPictures();
