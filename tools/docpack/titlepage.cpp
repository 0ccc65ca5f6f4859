#include "tools/docpack/titlepage.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "tools/docpack/blockletters.h"
#include "tools/docpack/words.h"

namespace {

// The colours of the page: the large letters white, light cyan and light blue from top to
// bottom over a blue shadow, the rules and frame light blue, the title as text yellow, the
// by-line light grey, the fine print dark grey. Backgrounds are black.
constexpr std::array<int, 3> letterColours = {15, 11, 9};
constexpr int shadowColour = 1;
constexpr int ruleColour = 9, titleColour = 14, plainTitleColour = 15, byLineColour = 7,
              finePrintColour = 8, choiceColour = 12;
constexpr int menuChoiceRow = 17;  // and 18: where the menu paints its selection

struct Canvas {
    Picture picture{};
    // text (code page 437) from 1-based column col of row row.
    void put(int col, int row, std::string_view text, int attribute) {
        for (size_t i = 0; i < text.size() && col + static_cast<int>(i) <= 80; ++i)
            picture[static_cast<size_t>((row - 1) * 80 + col - 1) + i] = {
                static_cast<uint8_t>(text[i]), attribute};
    }
    void centre(int row, std::string_view text, int attribute) {
        put(41 - static_cast<int>(text.size() + 1) / 2, row, text, attribute);
    }
    void place(int col, int row, const PictureCell& cell) {
        picture[static_cast<size_t>((row - 1) * 80 + col - 1)] = cell;
    }
};

// The text cut to width, "..." marking the cut.
std::string fitted(std::string_view text, size_t width) {
    if (text.size() <= width) return std::string(text);
    return std::string(text.substr(0, width - 3)) + "...";
}

// The text in lines of at most width, broken at spaces (a word longer than a line is cut),
// at most lines of them, the last one marked "..." where text is left over.
std::vector<std::string> wrapped(std::string_view text, size_t width, size_t lines) {
    std::vector<std::string> out;
    while (!text.empty() && out.size() < lines) {
        if (text.size() <= width) {
            out.emplace_back(text);
            return out;
        }
        size_t cut = text.rfind(' ', width);
        if (cut == std::string_view::npos || cut == 0) cut = width;
        if (out.size() + 1 == lines) {
            out.push_back(fitted(text, width));
            return out;
        }
        out.emplace_back(text.substr(0, cut));
        text.remove_prefix(cut);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    return out;
}

// The by-line's pattern with the author in it, unless the author's name begins with what the
// pattern puts before it ("By Ann Author").
std::string byLine(std::string_view author, std::string_view pattern) {
    if (author.empty()) return "";
    const size_t at = pattern.find("%s");
    const std::string_view before = pattern.substr(0, at);
    const bool saysIt =
        author.size() > before.size() && !before.empty() &&
        std::equal(before.begin(), before.end(), author.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        });
    return fitted(
        saysIt ? std::string(author)
               : std::string(before) + std::string(author) + std::string(pattern.substr(at + 2)),
        76);
}

// The title in large letters on one row, or on two broken at the space that makes them the
// most even; nothing when it does not fit two rows of the screen or the face lacks one of its
// characters.
std::vector<BlockText> largeTitle(std::string_view title) {
    const auto row = [](std::string_view text) {
        std::optional<BlockText> letters = blockLetters(text, letterColours, shadowColour);
        return letters && letters->width <= 80 ? letters : std::nullopt;
    };
    if (title.empty()) return {};
    if (auto one = row(title)) return {*one};
    std::vector<BlockText> best;
    for (size_t cut = title.find(' '); cut != std::string_view::npos;
         cut = title.find(' ', cut + 1)) {
        auto first = row(title.substr(0, cut)), second = row(title.substr(cut + 1));
        if (!first || !second) continue;
        if (best.empty() ||
            std::max(first->width, second->width) < std::max(best[0].width, best[1].width))
            best = {*first, *second};
    }
    return best;
}

void drawLetters(Canvas& canvas, const BlockText& letters, int top) {
    const int left = 41 - (letters.width + 1) / 2;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < letters.width; ++col)
            canvas.place(left + col, top + row,
                         letters.rows[static_cast<size_t>(row)][static_cast<size_t>(col)]);
}

// The rows 17 and 18 as a choice that is not selected: the shades black on black (the
// selection shows them), the words light red, centred in columns 30 to 51.
void drawChoice(Canvas& canvas, int row, std::string_view words) {
    canvas.put(27, row, "\xB0\xB1\xB2", 0x00);
    canvas.put(30, row, std::string(22, ' '), 0x00);
    canvas.put(30 + static_cast<int>(22 - words.size()) / 2, row, words, choiceColour);
    canvas.put(52, row, "\xB2\xB1\xB0", 0x00);
}

Picture menuPicture(std::string_view title, std::string_view author,
                    const std::vector<std::string>& words) {
    Canvas canvas;
    const std::vector<BlockText> large = largeTitle(title);
    int next = 0;  // the row after the title
    if (large.size() == 1) {
        drawLetters(canvas, large[0], 4);
        next = 8;
    } else if (large.size() == 2) {
        drawLetters(canvas, large[0], 2);
        drawLetters(canvas, large[1], 6);
        next = 10;
    }
    if (!large.empty()) {
        // The title as text too, for the eye and for screen readers.
        canvas.centre(next + 1, fitted(title, 78), titleColour);
    } else {
        const std::vector<std::string> lines = wrapped(title, 70, 3);
        const int top = 7 - static_cast<int>(lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
            canvas.centre(top + 2 * static_cast<int>(i), lines[i], plainTitleColour);
        next = 9;
    }
    canvas.centre(next, std::string(60, '\xC4'), ruleColour);
    const std::string by = byLine(author, wordOf(words, Word::byLine));
    if (!by.empty()) canvas.centre(next + (large.empty() ? 2 : 3), by, byLineColour);
    canvas.centre(15, wordOf(words, Word::chooseHint), byLineColour);
    drawMenuChoices(canvas.picture, words);
    canvas.put(29, 20, "\xC4\xCD ", ruleColour);
    canvas.put(32, 20, wordOf(words, Word::leaveHint), plainTitleColour);
    canvas.put(50, 20, " \xCD\xC4", ruleColour);
    return canvas.picture;
}

// A dialog box of the DOS kind: a white double frame on blue, with its shadow on the black.
Picture closingPicture(std::string_view title, std::string_view author,
                       const std::vector<std::string>& words) {
    Canvas canvas;
    constexpr int top = 6, bottom = 18, left = 10, right = 71;
    constexpr int frame = 0x1F, inside = 0x10;
    for (int row = top; row <= bottom; ++row) {
        const bool edge = row == top || row == bottom;
        canvas.put(left, row, edge ? (row == top ? "\xC9" : "\xC8") : "\xBA", frame);
        canvas.put(left + 1, row, std::string(right - left - 1, edge ? '\xCD' : ' '),
                   edge ? frame : inside);
        canvas.put(right, row, edge ? (row == top ? "\xBB" : "\xBC") : "\xBA", frame);
        if (row > top) canvas.put(right + 1, row, "\xB1", finePrintColour);
    }
    canvas.put(left + 1, bottom + 1, std::string(right - left + 1, '\xB1'), finePrintColour);
    const std::vector<std::string> lines = wrapped(title, 56, 3);
    for (size_t i = 0; i < lines.size(); ++i)
        canvas.centre(10 - static_cast<int>(lines.size()) + 2 * static_cast<int>(i), lines[i],
                      inside | titleColour);
    const std::string by = byLine(author, wordOf(words, Word::byLine));
    if (!by.empty()) canvas.centre(13, fitted(by, 56), inside | byLineColour);
    canvas.centre(16, wordOf(words, Word::madeWith), inside | ruleColour);
    return canvas.picture;
}

// The farewell's pattern with the title in it, cut to what the line leaves it.
std::string farewellLine(std::string_view title, std::string_view pattern) {
    const size_t at = pattern.find("%s");
    std::string rest(pattern);
    rest.erase(at, 2);
    std::string shown = fitted(title, static_cast<size_t>(80 - shownLength(rest, true)));
    // A | begins a colour code in a coded line: the title shows the box-drawing one instead.
    for (char& ch : shown)
        if (ch == '|') ch = '\xB3';
    return std::string(pattern.substr(0, at)) + shown + std::string(pattern.substr(at + 2));
}

}  // namespace

TitlePage makeTitlePage(std::string_view title, std::string_view author,
                        const std::vector<std::string>& words) {
    return {menuPicture(title, author, words), closingPicture(title, author, words),
            farewellLine(title, wordOf(words, Word::farewell))};
}

void drawMenuChoices(Picture& menu, const std::vector<std::string>& words) {
    Canvas canvas{menu};
    drawChoice(canvas, menuChoiceRow, wordOf(words, Word::readChoice));
    drawChoice(canvas, menuChoiceRow + 1, wordOf(words, Word::saveChoice));
    menu = canvas.picture;
}

std::string titleOf(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        std::string title;
        for (size_t at = 0; (at = line.find_first_not_of(' ', at)) != std::string::npos;) {
            const size_t end = std::min(line.find(' ', at), line.size());
            if (!title.empty()) title += ' ';
            title.append(line, at, end - at);
            at = end;
        }
        if (!title.empty()) return title;
    }
    return "";
}
