#pragma once
// The title page docpack makes for a text whose author gives none of their own: a menu
// picture with the title in large letters (or in ordinary ones where it is too long for
// them), the by-line and the two choices; a closing picture with the title, the by-line and
// where the viewer came from; a farewell line that names the title.

#include <string>
#include <string_view>
#include <vector>

#include "tools/imgpack/imageencoder.h"

struct TitlePage {
    Picture menu, closing;
    std::string farewell;  // coded, in the code page of the title
};

// title and author in the viewer's code page, page; an empty author gives no by-line. Every glyph
// of the page's own (rules, frame, shades, blocks) is one that every code page has, at the same
// byte. Its words are the viewer's (tools/docpack/words.h): the author's, or the English ones.
// A part of a split text says in its closing picture where the text goes on (onward: "Continued
// in book-2", or that it is the last part), and a part that others follow in its farewell too
// (continues).
TitlePage makeTitlePage(std::string_view title, std::string_view author,
                        const std::vector<std::string>& words, CodePage page,
                        std::string_view onward = "", bool continues = false);

// The menu's two choices as a choice that is not selected, in columns 27 to 54 of rows 17 and 18,
// where the menu paints its selection.
void drawMenuChoices(Picture& menu, const std::vector<std::string>& words);

// A document's title as a reader would name it: its first line that holds text, with the
// spaces around and inside it squeezed to one; empty when it has no such line.
std::string titleOf(const std::vector<std::string>& lines);
