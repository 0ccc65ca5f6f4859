#pragma once
// The document viewer: 22 lines in docWindow under the status bar.

#include <cstdint>

#include "input/keys.h"

extern int16_t topLine;  // document line shown on the first row of docWindow

// The key legend of the status bar, 80 visible columns.
extern const char statusLegend[];

void runViewer();
void showPage(int16_t first);
void lineDown();
void lineUp();
void pageDown();
void pageUp();
void showPercentRead(double figure);
KeyCode readViewerKey();
void saveScreen();
void restoreScreen();
