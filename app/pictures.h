#pragma once
// The menu picture, the closing picture and the farewell line, carried in the picture region
// of the program image, read once at start-up.

// The farewell line, coded (colour codes of putCodedString).
extern const char* farewellLine;

// Reads the picture region into menuScreen, exitScreen and farewellLine; a damaged region
// ends the program.
void setupPictures();
