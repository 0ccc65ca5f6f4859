#pragma once
// The menu's second choice: the document as the text file ASCII.DOX.

void exportAscii();
