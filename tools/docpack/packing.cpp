/*
 * Turns a converted text and what its author gave into finished viewer files, in two steps.
 * Planning settles title, by-line, farewell and words once for the whole text, then cuts the lines
 * into parts and gives each part its own numbered title, onward line, export name and encoded
 * pictures. Stamping then writes one plan into a copy of a base viewer. Input that cannot be
 * carried ends planning with nothing returned and the reason in problem, so stamping starts from
 * plans already checked. The title is kept twice, in the code page for the pictures and in UTF-8
 * for the file's own metadata.
 */
#include "tools/docpack/packing.h"

#include <algorithm>

#include "data/codepages.h"
#include "data/pictureregion.h"
#include "platform/pixels/pagefonts.h"
#include "tools/docpack/report.h"
#include "tools/docpack/split.h"
#include "tools/docpack/targets.h"
#include "tools/docpack/titlepage.h"
#include "tools/imgpack/imageencoder.h"

namespace {

// A line the author typed (a title, a by-line) in the code page, with the text's stand-ins,
// told in told.
std::optional<std::string> oneLine(const std::string& utf8, const char* option, CodePage page,
                                   std::string& problem, std::string& told) {
    // Counts UTF-8 characters, not bytes, by skipping continuation bytes (10xxxxxx): é is C3 A9,
    // and only C3 counts.
    const size_t characters =
        static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char byte) {
            return (static_cast<uint8_t>(byte) & 0xC0) != 0x80;
        }));
    if (characters > maxLineLength) {
        problem = std::string(option) + ": " + std::to_string(characters) +
                  " characters; a row of the screen shows " + std::to_string(maxLineLength);
        return std::nullopt;
    }
    // Only a title is refused when empty; an empty --author passes and gives an empty by-line.
    if (utf8.empty() && std::string_view(option) == "--title") {
        problem = "--title is empty: leave it out for the text's own title";
        return std::nullopt;
    }
    ConvertOptions options;
    options.codePage = page;
    const ConvertedDocument converted = convertText(utf8, options);
    if (converted.problemCount > 0) {
        problem = std::string(option) + ": " + converted.problems[0].message;
        return std::nullopt;
    }
    if (converted.lines.size() > 1) {
        problem = std::string(option) + ": one line, please";
        return std::nullopt;
    }
    told += replacementReport(option, converted);
    return converted.lines.empty() ? "" : converted.lines[0];
}

}  // namespace

// The number goes before the suffix: book.html with part 2 gives book-2.html. A dot counts only
// after the last slash and past the name's first character, so dir.d/book gives dir.d/book-2 and
// .profile gives .profile-2.
std::string partName(std::string_view viewerName, size_t part) {
    const size_t slash = viewerName.find_last_of("/\\");
    const size_t dot = viewerName.find_last_of('.');
    // A suffix follows a name of its own: .profile has none.
    const bool hasSuffix =
        dot != std::string_view::npos && dot > (slash == std::string_view::npos ? 0 : slash + 1);
    const size_t end = hasSuffix ? dot : viewerName.size();
    return std::string(viewerName.substr(0, end)) + "-" + std::to_string(part) +
           std::string(viewerName.substr(end));
}

std::optional<std::vector<ViewerPlan>> planViewers(const ConvertedDocument& text,
                                                   const Authoring& authoring,
                                                   std::string_view fallbackTitle, bool split,
                                                   std::string_view viewerName,
                                                   std::string& problem, std::string& told) {
    const std::vector<std::string>& lines = text.lines;
    const CodePage page = text.codePage;
    // Both optionals start filled, so they can be dereferenced below even when the author gave
    // neither; a failed oneLine empties them and returns at once, with problem already set.
    std::optional<std::string> title = text.firstLine, author = std::string();
    std::string asWritten = authoring.title ? *authoring.title : text.firstLineAsWritten;
    if (authoring.title && !(title = oneLine(*authoring.title, "--title", page, problem, told)))
        return std::nullopt;
    if (authoring.author && !(author = oneLine(*authoring.author, "--author", page, problem, told)))
        return std::nullopt;
    *title = titleOf({*title});
    // The UTF-8 title goes through titleOf as well, so that both forms are trimmed by the same
    // rule.
    asWritten = titleOf({asWritten});
    if (title->empty()) {
        // The file's name, which may have any letters: those the page lacks stand in.
        std::string unused, untold;
        title = oneLine(std::string(fallbackTitle), "the file's name", page, unused, untold);
        if (!title || title->empty()) title = "Untitled";
        asWritten = fallbackTitle;
    }
    std::optional<std::string> farewell;
    if (authoring.farewell) {
        const FarewellSource coded = parseFarewell(*authoring.farewell, page);
        if (!coded.problem.empty()) {
            problem = "--farewell: column " + std::to_string(coded.col) + ": " + coded.problem;
            return std::nullopt;
        }
        // The limit is on coded bytes, so colour codes use up room along with the text.
        if (coded.coded.size() > largestFarewell) {
            problem = "--farewell: its colour codes and text take " +
                      std::to_string(coded.coded.size()) + " bytes, and a viewer holds " +
                      std::to_string(largestFarewell);
            return std::nullopt;
        }
        told += replacementLines("--farewell", coded.replacements, page);
        farewell = coded.coded;
    }
    std::vector<std::string> words;
    if (authoring.words) {
        const auto given =
            wordsForViewer(*authoring.words, authoring.wordsFile, page, problem, told);
        if (!given) return std::nullopt;
        words = *given;
    }
    // There is at least one part even for an empty text. When a split yields just one, it is
    // treated as unsplit below: no "(1 of 1)", no onward line and no number in its export name.
    const std::vector<std::vector<std::string>> parts =
        split ? splitLines(lines) : std::vector<std::vector<std::string>>{lines};
    std::vector<ViewerPlan> plans;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string ofParts = parts.size() == 1 ? ""
                                                      : " (" + std::to_string(i + 1) + " of " +
                                                            std::to_string(parts.size()) + ")";
        const std::string partTitle = *title + ofParts;
        // Where the text goes on, in the page: the next part's name, its letters stood in for; a
        // Linux part's as the command that runs it from where it lies (./book-2), since a shell
        // looks for a bare name on its PATH, not beside it.
        std::string onward;
        const bool continues = i + 1 < parts.size();
        if (parts.size() > 1 && !viewerName.empty()) {
            std::string unused, untold;
            // i counts from 0 and part names from 1, so the next part is i + 2: at i = 0,
            // book.html leads on to book-2.html. For the last part this name is worked out but not
            // used.
            const std::string nextName = partName(viewerName, i + 2);
            const std::optional<std::string> next =
                oneLine(targetBySuffix(nextName) == nullptr ? "./" + nextName : nextName,
                        "a part's name", page, unused, untold);
            onward = continues ? filledPattern(wordOf(words, Word::continuedIn), next.value_or(""))
                               : std::string(wordOf(words, Word::lastPart));
        }
        const std::string exportName =
            parts.size() == 1 ? authoring.exportName : partName(authoring.exportName, i + 1);
        // Checked for every part, since the number lengthens the name: ASCII.DOX becomes
        // ASCII-1.DOX, and part 10 takes one character more. One unfit name gives up the whole
        // plan, including the parts already made.
        if (!isExportName(exportName)) {
            problem = "--export-name: part " + std::to_string(i + 1) + " would export to " +
                      exportName + ", which is no " + exportNameRule + "; give a shorter name";
            return std::nullopt;
        }
        // Made anew for each part from the shared words, because each part's export name differs.
        const std::optional<std::vector<std::string>> partWords =
            wordsNamingExport(words, exportName, problem);
        if (!partWords) {
            problem.insert(0, authoring.wordsFile + ": ");
            return std::nullopt;
        }
        // The made page supplies whatever the author did not: menu, closing picture and farewell
        // are each replaced separately. made is a fresh copy in each round, so drawing the choices
        // over the menu leaves the author's picture untouched for the next part.
        TitlePage made = makeTitlePage(partTitle, *author, *partWords, page, onward, continues);
        if (authoring.menu) {
            made.menu = *authoring.menu;
            if (authoring.menuGetsChoices) drawMenuChoices(made.menu, *partWords);
        }
        if (authoring.closing) made.closing = *authoring.closing;
        // The fields follow ViewerPlan's order, and the inner braces that of its pictures. The
        // author's name goes in as typed, not in the code page form drawn on the title page.
        plans.push_back({parts[i],
                         partTitle,
                         asWritten + ofParts,
                         authoring.author.value_or(""),
                         authoring.language,
                         {encodePicture(made.menu), encodePicture(made.closing),
                          farewell ? *farewell : made.farewell, page, authoring.exportsUtf8,
                          *partWords, exportName}});
    }
    return plans;
}

// base is taken by value, so one base can serve all the parts: each call stamps its own copy. The
// regions and the font are written into the bytes first, since viewerFile builds the finished file
// from them at the end.
std::vector<uint8_t> stampViewer(ViewerImage base, const ViewerPlan& plan) {
    stampDocument(base.bytes, base.documentRegion, buildBlob(plan.lines));
    // A page draws its glyphs itself, with the font of its code page alone.
    if (base.font) {
        // The font's 4096 bytes overwrite those at the base's font offset, so the image keeps its
        // size; a base without a font skips this.
        const std::array<uint8_t, 4096> font = fontOfPage(plan.pictures.codePage);
        std::copy(font.begin(), font.end(),
                  base.bytes.begin() + static_cast<ptrdiff_t>(*base.font));
    }
    // Whatever the sources, both pictures and the farewell are within their limits, and the
    // three together within the region.
    stampPictures(base.bytes, base.pictureRegion, plan.pictures);
    stampVersionTexts(base, plan.titleAsWritten, plan.authorAsWritten);
    // The lines are also handed over as UTF-8, decoded by the same code page the pictures were
    // planned with.
    return viewerFile(base, {plan.titleAsWritten, linesAsUtf8(plan.lines, plan.pictures.codePage),
                             plan.language});
}
