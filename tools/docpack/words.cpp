/*
 * Reads the viewer's texts from a source with one named place a line, checks and pads them for a
 * code page, and writes them out as such a source again. parseWords fills a WordsSource and
 * wordsForViewer makes the word list from it; wordsSourceText goes the other way.
 * wordsNamingExport puts another export file name into a list, and wordsNamingUsualExport takes it
 * out again. A list has one of two forms: empty, which stands for the English texts, or one text
 * per Word in the order of wordPlaces. A newly built list is cleared when none of its texts
 * differs from the English, and wordOf reads both forms.
 */
#include "tools/docpack/words.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <utility>

#include "data/pictureregion.h"
#include "data/standins.h"
#include "tools/docpack/textconverter.h"

namespace {

std::string where(std::string_view file, int line, int col) {
    return std::string(file) + ":" + std::to_string(line) + ":" + std::to_string(col) + ": ";
}

// A Word's value is its index in wordPlaces, and the loops below cast the index back to a Word, so
// the enum and the table must keep the same order.
const WordPlace& placeOf(Word word) {
    return wordPlaces[static_cast<size_t>(word)];
}

// The UTF-8 text in the page's bytes, the pictures of the control bytes among them (a legend
// shows arrows); what the page lacks stands in, told in told; nothing where a character has
// neither form, with the column it is at.
std::optional<std::string> inPage(std::string_view utf8, CodePage page, std::string& told,
                                  std::string_view place, int& badCol) {
    std::string bytes;
    int col = 0;
    for (size_t pos = 0; pos < utf8.size();) {
        // Counts characters, not bytes, so that a column in a problem is the one an editor shows:
        // a two-byte letter moves it on by one.
        ++col;
        char32_t ch = 0;
        if (decodeUtf8(utf8, pos, ch) != Utf8Result::ok) {
            badCol = col;
            return std::nullopt;
        }
        if (const int byte = glyphByteOf(page, ch); byte >= 0) {
            bytes += static_cast<char>(byte);
            continue;
        }
        const std::optional<std::string> standIn = standInFor(ch, page);
        if (!standIn) {
            badCol = col;
            return std::nullopt;
        }
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
        std::string glyph;
        appendUtf8(glyph, ch);
        told += std::string(place) + ": replaced " + code + " '" + glyph + "' with '" +
                utf8Of(page, *standIn) + "'\n";
        bytes += *standIn;
    }
    return bytes;
}

// Strips the spaces that padding would add, so that texts compare by what they say: trailing ones
// unless the fill is asIs, and leading ones too where the text is centred. "  Go  " becomes "Go"
// when centred and "  Go" under another fill. A text of spaces alone becomes empty.
std::string filled(std::string text, const WordPlace& place) {
    if (place.fill == Fill::asIs) return text;
    const size_t last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
    if (place.fill == Fill::centre)
        text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    return text;
}

// Shorter English, for the places a name of up to 12 characters would overflow.
constexpr std::pair<Word, const char*> fewerWords[] = {
    {Word::exportDone, "All done, ASCII.DOX Created."},
    {Word::saveChoice, "Save as ASCII.DOX"},
};

// text with every from in it as to.
std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
    // The search goes on behind the text just put in, so a new name that contains the old one is
    // not replaced again without end. from must not be empty: it would be found at every position.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// How many characters a text in code page bytes takes on the screen, or -1 where a | does not
// begin a valid colour code. "|14Hi" shows 2; "|17Hi" and a closing "|1" give -1. In a place that
// is not coded, | is a character like any other.
int shownLength(std::string_view text, bool coded) {
    if (!coded) return static_cast<int>(text.size());
    int shown = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '|') {
            ++shown;
            continue;
        }
        const bool digits = i + 2 < text.size() &&
                            std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
                            std::isdigit(static_cast<unsigned char>(text[i + 2]));
        if (!digits || (text[i + 1] - '0') * 10 + (text[i + 2] - '0') > 16) return -1;
        // With the loop's own step this passes the | and both digits.
        i += 2;
    }
    return shown;
}

// Stops at the first problem and returns it with its line and column, both counted from 1; the
// texts read before it stay in the result. Whether a text fits its place is left to
// wordsForViewer, which knows the code page.
WordsSource parseWords(std::string_view text) {
    WordsSource source;
    const auto fail = [&](int line, int col, std::string problem) {
        source.line = line;
        source.col = col;
        source.problem = std::move(problem);
        return source;
    };
    // A byte order mark would otherwise become part of the first line's name or hide its #.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int number = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Only a # in the first column makes a comment. An indented line gets an empty name, as
        // the name ends at the first space.
        if (line.find_first_not_of(' ') == std::string_view::npos || line[0] == '#') continue;
        const std::string_view name = line.substr(0, line.find(' '));
        const auto place = std::find_if(wordPlaces.begin(), wordPlaces.end(),
                                        [&](const WordPlace& p) { return p.name == name; });
        if (place == wordPlaces.end())
            return fail(number, 1,
                        "no place of the viewer's words is named \"" + std::string(name) +
                            "\" (docpack --words writes them all)");
        // What stands between the name and the first quote is skipped, so the width that
        // wordsSourceText writes there has no effect. The text runs to the quote that ends the
        // line, and quotes inside it need no escape.
        const size_t open = line.find('"');
        if (open == std::string_view::npos || line.size() < open + 2 || line.back() != '"')
            return fail(
                number,
                static_cast<int>(open == std::string_view::npos ? line.size() + 1 : open + 1),
                "a place's text stands between quotes, to the end of the line");
        const auto i = static_cast<size_t>(place - wordPlaces.begin());
        if (source.texts[i])
            return fail(number, 1,
                        std::string(name) + " is given twice (first on line " +
                            std::to_string(source.lines[i]) + ")");
        // In the line: go 5 "Hi" the quote is at offset 5, so the text is the 2 characters from
        // offset 6, and its first column is 7.
        source.texts[i] = std::string(line.substr(open + 1, line.size() - open - 2));
        source.lines[i] = number;
        source.cols[i] = static_cast<int>(open) + 2;  // what comes before the quote is ASCII
    }
    return source;
}

std::string wordsSourceText(const std::vector<std::string>& words, CodePage page) {
    std::string out =
        "# The viewer's own words, one place a line: its name, the most characters the place\n"
        "# shows, and its text between quotes. %s stands for the title, the author or the next\n"
        "# part's name where a place has one; colour codes (| and two digits) work where the text\n"
        "# has them. A place left out keeps its English text. Give them back with docpack\n"
        "# --words-from.\n";
    for (size_t i = 0; i < wordCount; ++i) {
        const WordPlace& place = wordPlaces[i];
        // The quotes keep the spaces a padded text ends with, so they survive being read back.
        out += "\n# " + std::string(place.where) + "\n" + std::string(place.name) + " " +
               std::to_string(place.width) + " \"" +
               utf8Of(page, wordOf(words, static_cast<Word>(i))) + "\"\n";
    }
    return out;
}

std::optional<std::vector<std::string>> wordsForViewer(const WordsSource& source,
                                                       std::string_view file, CodePage page,
                                                       std::string& problem, std::string& told) {
    std::vector<std::string> words;
    bool ownWords = false;
    for (size_t i = 0; i < wordCount; ++i) {
        const WordPlace& place = wordPlaces[i];
        if (!source.texts[i]) {
            words.emplace_back(place.english);
            continue;
        }
        const int line = source.lines[i];
        const std::string at = std::string(file) + ":" + std::to_string(line);
        int badCol = 0;
        const std::optional<std::string> bytes = inPage(*source.texts[i], page, told, at, badCol);
        if (!bytes) {
            // badCol counts from 1 within the text: for a text that starts in column 7, its third
            // character is in column 9.
            problem = where(file, line, source.cols[i] + badCol - 1) +
                      "this character has no code page " + std::to_string(static_cast<int>(page)) +
                      " form";
            return std::nullopt;
        }
        std::string text = filled(*bytes, place);
        // The English text given back is the English text, whatever its spaces.
        if (text == filled(place.english, place)) {
            words.emplace_back(place.english);
            continue;
        }
        const size_t patterns = [&] {
            size_t n = 0;
            for (size_t found = text.find("%s"); found != std::string::npos;
                 found = text.find("%s", found + 2))
                ++n;
            return n;
        }();
        if (place.pattern && patterns != 1) {
            problem = where(file, line, 1) + std::string(place.name) +
                      " holds %s once, where the " +
                      (static_cast<Word>(i) == Word::byLine        ? "author"
                       : static_cast<Word>(i) == Word::continuedIn ? "next part's name"
                                                                   : "title") +
                      " goes";
            return std::nullopt;
        }
        // The width is checked without the %s, so the value put there later is not counted. The
        // erase relies on the check above having found exactly one.
        std::string withoutPattern = text;
        if (place.pattern) withoutPattern.erase(withoutPattern.find("%s"), 2);
        const int shown = shownLength(withoutPattern, place.coded);
        if (shown < 0) {
            problem = where(file, line, 1) +
                      "| begins a colour code: two digits, 00 to 15 a colour, 16 blinking";
            return std::nullopt;
        }
        // Colour codes show nothing, but take room in the region: two lines' worth at most.
        constexpr size_t largestWord = 160;
        if (text.size() > largestWord) {
            problem = where(file, line, 1) + "this text takes " + std::to_string(text.size()) +
                      " bytes with its colour codes, and a place holds " +
                      std::to_string(largestWord);
            return std::nullopt;
        }
        if (shown > place.width) {
            problem = where(file, line, 1) + std::string(place.where) + " (" +
                      std::string(place.name) + ") shows at most " + std::to_string(place.width) +
                      " characters; this text shows " + std::to_string(shown);
            return std::nullopt;
        }
        // A pattern may be nothing but its %s, since the value gives it something to show.
        if (shown == 0 && !place.pattern) {
            problem = where(file, line, 1) + std::string(place.name) + " needs a text";
            return std::nullopt;
        }
        // Pads by characters shown, so colour codes make the text longer in bytes than place.size.
        // Centring puts an odd space behind: with size 10 and 5 shown, 2 go before and 3 after. A
        // size of 0 means no padding.
        const int room = place.size - shown;
        if (room > 0) {
            const int before = place.fill == Fill::centre ? room / 2 : 0;
            text.insert(0, static_cast<size_t>(before), ' ');
            text.append(static_cast<size_t>(room - before), ' ');
        }
        ownWords = ownWords || text != place.english;
        words.push_back(std::move(text));
    }
    if (!ownWords) words.clear();
    return words;
}

// The view points into words when the list is not empty, so it must not outlive that list.
std::string_view wordOf(const std::vector<std::string>& words, Word word) {
    return words.empty() ? std::string_view(placeOf(word).english)
                         : std::string_view(words[static_cast<size_t>(word)]);
}

// Undoes wordsNamingExport, so that a list naming one export can be given another name or compared
// with the English.
std::vector<std::string> wordsNamingUsualExport(const std::vector<std::string>& words,
                                                std::string_view name) {
    if (words.empty() || name == usualExportName) return words;
    std::vector<std::string> usual;
    bool ownWords = false;
    for (size_t i = 0; i < wordCount; ++i) {
        const WordPlace& place = wordPlaces[i];
        // Only places without a fixed size are renamed, as in wordsNamingExport; a padded text
        // would change its length.
        std::string text =
            place.size == 0 ? replacedAll(words[i], name, usualExportName) : words[i];
        // Runs after the renaming, because fewerWords spells the usual name. With BOOK.TXT, "Save
        // as BOOK.TXT" first becomes "Save as ASCII.DOX" and then the full English text.
        for (const auto& [word, fewer] : fewerWords)
            if (word == static_cast<Word>(i) && text == fewer) text = place.english;
        ownWords = ownWords || text != place.english;
        usual.push_back(std::move(text));
    }
    if (!ownWords) usual.clear();
    return usual;
}

// Gives the list with name in place of the usual export name, or nullopt with problem set where a
// text becomes too wide for its place.
std::optional<std::vector<std::string>> wordsNamingExport(const std::vector<std::string>& words,
                                                          std::string_view name,
                                                          std::string& problem) {
    if (name == usualExportName) return words;
    std::vector<std::string> named;
    bool ownWords = false;
    for (size_t i = 0; i < wordCount; ++i) {
        const WordPlace& place = wordPlaces[i];
        const auto naming = [&](std::string text) {
            return place.size == 0 ? replacedAll(std::move(text), usualExportName, name) : text;
        };
        const std::string_view given = wordOf(words, static_cast<Word>(i));
        std::string text = naming(std::string(given));
        const bool english = given == place.english;
        // Only a text that the name has changed is measured. The author's own wording is never
        // exchanged for a shorter one, so there the name is refused.
        if (text != given && shownLength(text, place.coded) > place.width) {
            const auto shorter =
                std::find_if(std::begin(fewerWords), std::end(fewerWords),
                             [i](const auto& f) { return f.first == static_cast<Word>(i); });
            if (!english || shorter == std::end(fewerWords)) {
                problem = std::string(place.where) + " (" + std::string(place.name) +
                          ") shows at most " + std::to_string(place.width) + " characters, and " +
                          "with " + std::string(name) + " for ASCII.DOX this text shows " +
                          std::to_string(shownLength(text, place.coded));
                return std::nullopt;
            }
            // The shorter text is not measured again: it counts on a name of at most 12
            // characters.
            text = naming(shorter->second);
        }
        ownWords = ownWords || text != place.english;
        named.push_back(std::move(text));
    }
    if (!ownWords) named.clear();
    return named;
}

// Fills the first %s only and leaves other percent signs as they are; a %s inside value is not
// filled in turn. A pattern without one comes back unchanged.
std::string filledPattern(std::string_view pattern, std::string_view value) {
    const size_t at = pattern.find("%s");
    if (at == std::string_view::npos) return std::string(pattern);
    return std::string(pattern.substr(0, at)) + std::string(value) +
           std::string(pattern.substr(at + 2));
}
