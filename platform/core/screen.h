#pragma once
// The core's own: what the screen shows (screen.cpp), for its waits and its ending.

#include "platform/core/frame.h"

// Whether the screen was opened: only then is there anything to give back.
bool screenOpened();
// Whether the size notice stands in for the page.
bool sizeNoticeShown();
// Shows the page where it changed since it was last shown, or the size notice.
void showPage();
// The screen has the given size and shows nothing known: drawn again at once.
void screenResized(ScreenSize size);
void resetScreenState();
