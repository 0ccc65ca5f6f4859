#pragma once
// docpack's command line, read in the GNU way: --option=value or --option value, -oFILE or
// -o FILE, -- ending the options, - for standard input or output.

#include <optional>
#include <string>

#include "data/pictureregion.h"
#include "tools/docpack/artfiles.h"
#include "tools/docpack/textconverter.h"

enum class Mode : uint8_t { pack, check, extract, pictures, words, help, version };

struct Arguments {
    Mode mode = Mode::pack;
    std::string input;      // TEXT, or the VIEWER read by --extract and --pictures ("-": stdin)
    std::string output;     // -o ("-": standard output)
    std::string directory;  // --pictures DIR; --words FILE
    std::string base, target;
    std::string menu, closing;        // picture sources or art files
    int menuRow = 0, closingRow = 0;  // FILE:ROW, the first of the 25 rows taken; 0: none given
    ArtFormat picturesFormat = ArtFormat::source;  // --pictures --format=ans|bin|txt
    std::string wordsFrom;                         // the viewer's words, a source (--words-from)
    std::optional<std::string> farewell, title, author;
    ConvertOptions options;
    std::optional<CodePage> codePage;          // --codepage; else docpack chooses
    bool exportsUtf8 = false;                  // --export-encoding=utf-8
    std::string exportName = usualExportName;  // --export-name
    int part = 0;                              // --part: the one part of a split to write; 0: all
    std::string language = "en";               // --language: a web viewer's, BCP 47
    bool force = false;                        // --pictures and --words may overwrite what is there
};

// The arguments, or a usage error: usageProblem says what is wrong, in one line.
Arguments parseArguments(int argc, const char* const* argv, std::string& usageProblem);

extern const char docpackUsage[];
