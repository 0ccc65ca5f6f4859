#pragma once
// What makes a viewer of a converted text, the same for the command line and the web page:
// the title page (the author's own pictures and farewell, or those made for the text), the
// parts of a text too large for one viewer, and the stamping of a base viewer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/docpack/pictures.h"
#include "tools/docpack/textconverter.h"
#include "tools/docpack/viewerimage.h"
#include "tools/docpack/words.h"

// What an author gives besides the text.
struct Authoring {
    std::optional<std::string> title, author, farewell;  // UTF-8, as given
    std::string language = "en";                         // BCP 47: a page's language
    std::optional<Picture> menu, closing;                // the author's own
    bool menuGetsChoices = false;      // an art file's menu: the two choices are drawn over it
    bool exportsUtf8 = false;          // --export-encoding=utf-8
    std::optional<WordsSource> words;  // --words-from, read
    std::string wordsFile;             // its name, for what is told of it
    std::string exportName = usualExportName;  // a split's parts number theirs: ASCII-1.DOX, ...
};

// One viewer to make: its lines, its title (in the text's code page) and what its picture
// region holds.
struct ViewerPlan {
    std::vector<std::string> lines;
    std::string title;
    std::string titleAsWritten;   // UTF-8, before any stand-in: a page's own title
    std::string authorAsWritten;  // UTF-8: a Windows program's CompanyName
    std::string language;         // BCP 47: a page's language
    ViewerPictures pictures;
};

// The name of a split text's part: NAME-1, NAME-2, ... with NAME's suffix kept: book-1.html.
std::string partName(std::string_view viewerName, size_t part);

// The viewers of the text, in its code page: one, or with split one for each part, titled
// "TITLE (1 of N)", whose closing picture and farewell made for it name the next part (by
// partName of viewerName, the file a reader opens; nothing where it is empty) or say that it is
// the last, and whose export writes a name of its own (partName of the author's export name).
// The title is the author's, else the text's first line, else fallbackTitle.
// Nothing, with problem saying what is wrong (in words after "--title: " and the like), when
// what the author gave cannot be carried; told gets what stood in for what in the title and
// the by-line, as the text's report tells it.
std::optional<std::vector<ViewerPlan>> planViewers(const ConvertedDocument& text,
                                                   const Authoring& authoring,
                                                   std::string_view fallbackTitle, bool split,
                                                   std::string_view viewerName,
                                                   std::string& problem, std::string& told);

// The base with the plan stamped into it, as the bytes of a viewer's file.
std::vector<uint8_t> stampViewer(ViewerImage base, const ViewerPlan& plan);
