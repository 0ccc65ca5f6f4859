#pragma once

#include <cstdint>

extern char searchText[33];     // the text typed in the search dialog
extern char searchPattern[33];  // what the search looks for
extern int16_t caseSensitive;   // 1: case must match
