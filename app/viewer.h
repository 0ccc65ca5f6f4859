#pragma once
// The document viewer: 22 lines in docWindow under the status bar.

#include <array>
#include <cstdint>

#include "input/keys.h"

extern int16_t topLine;  // document line shown on the first row of docWindow

void runViewer();
void showPage(int16_t first);
void lineDown();
void lineUp();
void pageDown();
void pageUp();
void showPercentRead(double figure);
// The last line shown as a percentage of the document's last line, as the viewer computes it.
double percentShown(int16_t lastShown, int16_t lastOfDocument);
// A figure from 0 to 100 as "%3.0f" writes it: rounded to the nearest whole number, halves to
// the even one, right-aligned in three columns.
std::array<char, 4> percentFigure(double figure);
KeyCode readViewerKey();
void saveScreen();
void restoreScreen();
