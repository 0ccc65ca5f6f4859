#pragma once
// F2 in the viewer: the whole document to the printer.

bool printerReady();
void printDocument();
