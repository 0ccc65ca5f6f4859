#include "tools/docpack/titlepage.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "data/menulayout.h"
#include "tools/docpack/blockletters.h"
#include "tools/docpack/words.h"

namespace {

// The colours of the page: the large letters white, light cyan and light blue from top to
// bottom over a blue shadow, the rules and frame light blue, the title as text yellow, the
// by-line light grey, the fine print dark grey. Backgrounds are black.
constexpr std::array<int, 4> letterColours = {15, 15, 11, 9};  // the marks' row, then the three
constexpr int shadowColour = 1;
constexpr int ruleColour = 9, titleColour = 14, plainTitleColour = 15, byLineColour = 7,
              finePrintColour = 8;
constexpr int titleRows = 14;  // the rows above the hint at 15 that the title is centred in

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

struct LargeTitle {
    std::vector<BlockText> rows;
    int gap = 1;  // empty rows between rows of letters
    int height() const {
        int sum = 0;
        for (const BlockText& letters : rows) sum += static_cast<int>(letters.rows.size());
        return sum + gap * (static_cast<int>(rows.size()) - 1);
    }
};

// The title in large letters on one to three rows broken at spaces, the most even break of
// the fewest rows, in the ordinary face where it fits and else in the narrow one; nothing
// where neither fits the screen's width and room rows, or a face lacks one of its characters.
LargeTitle largeTitle(std::string_view title, CodePage page, int room) {
    std::vector<size_t> spaces;  // where a row may end
    for (size_t at = title.find(' '); at != std::string_view::npos; at = title.find(' ', at + 1))
        spaces.push_back(at);
    constexpr size_t longestDrawn = 64;  // three rows of the narrow face hold no more
    if (title.empty() || title.size() > longestDrawn) return {};
    for (const BlockFace face : {BlockFace::ordinary, BlockFace::narrow}) {
        const auto row = [&](size_t from, size_t to) {
            std::optional<BlockText> letters = blockLetters(title.substr(from, to - from), page,
                                                            face, letterColours, shadowColour);
            return letters && letters->width <= 80 ? letters : std::nullopt;
        };
        for (size_t count = 1; count <= 3 && count <= spaces.size() + 1; ++count) {
            LargeTitle best;
            int bestWidth = 81;
            // Every choice of count - 1 spaces to break at, as indices into spaces.
            std::vector<size_t> cut(count - 1);
            for (size_t i = 0; i < cut.size(); ++i) cut[i] = i;
            for (;;) {
                LargeTitle candidate;
                int widest = 0;
                size_t from = 0;
                for (size_t i = 0; i <= cut.size(); ++i) {
                    const size_t to = i < cut.size() ? spaces[cut[i]] : title.size();
                    std::optional<BlockText> letters = row(from, to);
                    if (!letters) {
                        candidate.rows.clear();
                        break;
                    }
                    widest = std::max(widest, letters->width);
                    candidate.rows.push_back(std::move(*letters));
                    from = to + 1;
                }
                if (!candidate.rows.empty() && candidate.height() > room) candidate.gap = 0;
                if (!candidate.rows.empty() && candidate.height() <= room && widest < bestWidth)
                    best = std::move(candidate), bestWidth = widest;
                // The next choice of cuts, in order.
                size_t i = cut.size();
                while (i > 0 && cut[i - 1] == spaces.size() - cut.size() + i - 1) --i;
                if (i == 0) break;
                ++cut[i - 1];
                for (size_t j = i; j < cut.size(); ++j) cut[j] = cut[j - 1] + 1;
            }
            if (!best.rows.empty()) return best;
        }
    }
    return {};
}

void drawLetters(Canvas& canvas, const BlockText& letters, int top) {
    const int left = 41 - (letters.width + 1) / 2;
    for (size_t row = 0; row < letters.rows.size(); ++row)
        for (int col = 0; col < letters.width; ++col)
            canvas.place(left + col, top + static_cast<int>(row),
                         letters.rows[row][static_cast<size_t>(col)]);
}

// A title that no block letters carry, framed: its letters spaced where that fits one line
// (and then the title as text under the frame), else its words on up to three lines. The
// frame is centred in the title's rows with below rows under it; gives the row after it.
int drawFramedTitle(Canvas& canvas, std::string_view title, int below) {
    std::string spaced;
    for (const char ch : title)
        spaced += spaced.empty() ? std::string(1, ch) : std::string{' ', ch};
    constexpr size_t widest = 72;
    const bool isSpaced = spaced.size() <= widest;
    std::vector<std::string> lines =
        isSpaced ? std::vector<std::string>{spaced} : wrapped(title, widest, 3);
    // As even as the lines go: the narrowest width that still takes no more of them.
    for (size_t width = title.size() / lines.size(); !isSpaced && width < widest; ++width) {
        const std::vector<std::string> even = wrapped(title, width, lines.size());
        if (even.size() == lines.size() && even.back().size() <= width &&
            even.back().find("...") == std::string::npos && title.size() <= width * lines.size()) {
            lines = even;
            break;
        }
    }
    size_t width = 0;
    for (const std::string& line : lines) width = std::max(width, line.size());
    const int frameRows = static_cast<int>(lines.size()) + 4;
    const int total = frameRows + (isSpaced ? 2 : 0) + below;
    const int top = 1 + (titleRows - total) / 2;
    const int left = 41 - static_cast<int>(width + 7) / 2,
              right = left + static_cast<int>(width) + 5;
    for (int row = top; row < top + frameRows; ++row) {
        const bool edge = row == top || row == top + frameRows - 1;
        canvas.put(left, row, edge ? (row == top ? "\xC9" : "\xC8") : "\xBA", ruleColour);
        if (edge) canvas.put(left + 1, row, std::string(width + 4, '\xCD'), ruleColour);
        canvas.put(right, row, edge ? (row == top ? "\xBB" : "\xBC") : "\xBA", ruleColour);
    }
    for (size_t i = 0; i < lines.size(); ++i)
        canvas.centre(top + 2 + static_cast<int>(i), lines[i], plainTitleColour);
    int next = top + frameRows;
    if (isSpaced) {
        canvas.centre(next + 1, fitted(title, 78), titleColour);
        next += 2;
    }
    return next;
}

// A choice's bar as the menu shows a choice not selected: the shades in the colours of the
// bar's ends (the selection shows them), the words in the words' colours, centred.
void drawChoice(Canvas& canvas, int row, std::string_view words) {
    canvas.put(menuBar.firstCol, row, "\xB0\xB1\xB2", menuBar.endsOther);
    canvas.put(menuBar.wordsCol, row, std::string(menuBar.wordsWidth, ' '), menuBar.endsOther);
    canvas.put(menuBar.wordsCol + (menuBar.wordsWidth - static_cast<int>(words.size())) / 2, row,
               words, menuBar.wordsOther);
    canvas.put(menuBar.wordsCol + menuBar.wordsWidth, row, "\xB2\xB1\xB0", menuBar.endsOther);
}

Picture menuPicture(std::string_view title, std::string_view author,
                    const std::vector<std::string>& words, CodePage page) {
    Canvas canvas;
    const std::string by = byLine(author, wordOf(words, Word::byLine));
    const int byRows = by.empty() ? 0 : 2;
    // Under the letters: an empty row, the rule and the title as text, for the eye and for
    // screen readers; under those the by-line after an empty row.
    const LargeTitle large = largeTitle(title, page, titleRows - 3 - byRows);
    int next = 0;  // the row after the title
    if (!large.rows.empty()) {
        int row = 1 + (titleRows - large.height() - 3 - byRows) / 2;
        for (const BlockText& letters : large.rows) {
            drawLetters(canvas, letters, row);
            row += static_cast<int>(letters.rows.size()) + large.gap;
        }
        row += 1 - large.gap;
        canvas.centre(row, std::string(60, '\xC4'), ruleColour);
        canvas.centre(row + 1, fitted(title, 78), titleColour);
        next = row + 2;
    } else {
        next = drawFramedTitle(canvas, title, byRows);
    }
    if (!by.empty()) canvas.centre(next + 1, by, byLineColour);
    canvas.centre(15, wordOf(words, Word::chooseHint), byLineColour);
    drawMenuChoices(canvas.picture, words);
    canvas.put(29, 20, "\xC4\xCD ", ruleColour);
    canvas.put(32, 20, wordOf(words, Word::leaveHint), plainTitleColour);
    canvas.put(50, 20, " \xCD\xC4", ruleColour);
    return canvas.picture;
}

// A dialog box of the DOS kind: a white double frame on blue, with its shadow on the black.
Picture closingPicture(std::string_view title, std::string_view author,
                       const std::vector<std::string>& words, std::string_view onward) {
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
    if (!onward.empty()) canvas.centre(15, fitted(onward, 56), inside | titleColour);
    canvas.centre(16, wordOf(words, Word::madeWith), inside | ruleColour);
    return canvas.picture;
}

// Text for a coded line: a | would begin a colour code there, and shows as the box-drawing one.
std::string uncoded(std::string text) {
    for (char& ch : text)
        if (ch == '|') ch = '\xB3';
    return text;
}

// The farewell's pattern with the title in it, then more where the line has room for it beside
// a title of twenty characters; the title cut to what the line leaves it.
std::string farewellLine(std::string_view title, std::string_view pattern, std::string_view more) {
    const size_t at = pattern.find("%s");
    std::string line(pattern);
    if (!more.empty() && shownLength(line, true) - 2 + 1 + static_cast<int>(more.size()) <= 60)
        line += " " + uncoded(std::string(more));
    std::string rest = line;
    rest.erase(at, 2);
    const std::string shown =
        uncoded(fitted(title, static_cast<size_t>(80 - shownLength(rest, true))));
    return line.substr(0, at) + shown + line.substr(at + 2);
}

}  // namespace

TitlePage makeTitlePage(std::string_view title, std::string_view author,
                        const std::vector<std::string>& words, CodePage page,
                        std::string_view onward, bool continues) {
    return {menuPicture(title, author, words, page), closingPicture(title, author, words, onward),
            farewellLine(title, wordOf(words, Word::farewell), continues ? onward : "")};
}

void drawMenuChoices(Picture& menu, const std::vector<std::string>& words) {
    Canvas canvas{menu};
    drawChoice(canvas, menuBar.firstRow, wordOf(words, Word::readChoice));
    drawChoice(canvas, menuBar.firstRow + 1, wordOf(words, Word::saveChoice));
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
