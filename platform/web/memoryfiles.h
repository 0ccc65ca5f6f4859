#pragma once
// The files a web page's program has written (platform/web/files.cpp), for the back-end to hand
// over.

#include <string_view>

// The content of the named file as last completed; empty when there is none.
std::string_view fileContent(const char* name);
