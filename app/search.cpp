#include "app/search.h"

char searchText[33];
char searchPattern[33];
int16_t caseSensitive = 0;
