#pragma once
// How docpack tells what it found in a text, the same on the command line and in the web
// page: each problem as FILE:LINE:COL: what is wrong, once with how often, what stood in for
// what, and what the author could do about it.

#include <string>
#include <string_view>

#include "tools/docpack/textconverter.h"

// One line each, ending in a line feed; empty when there is nothing to tell.
std::string replacementReport(std::string_view file, const ConvertedDocument& document);
// The same for any replacements in the page: a field's, a picture's.
std::string replacementLines(std::string_view file, const std::vector<Replacement>& replacements,
                             CodePage page);
std::string problemReport(std::string_view file, const ConvertedDocument& document);
