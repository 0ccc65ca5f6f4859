#include "tools/docpack/packing.h"

#include "data/codepage437.h"
#include "data/pictureregion.h"
#include "tools/docpack/split.h"
#include "tools/docpack/titlepage.h"
#include "tools/imgpack/imageencoder.h"

namespace {

// A line the author typed (a title, a by-line) in code page 437, with the text's stand-ins.
std::optional<std::string> oneLine(const std::string& utf8, const char* option,
                                   std::string& problem) {
    const ConvertedDocument converted = convertText(utf8);
    if (converted.problemCount > 0) {
        problem = std::string(option) + ": " + converted.problems[0].message;
        return std::nullopt;
    }
    if (converted.lines.size() > 1) {
        problem = std::string(option) + ": one line, please";
        return std::nullopt;
    }
    return converted.lines.empty() ? "" : converted.lines[0];
}

std::string utf8Of(std::string_view cp437) {
    std::string text;
    for (const char byte : cp437) text += glyphUtf8(static_cast<uint8_t>(byte));
    return text;
}

}  // namespace

std::optional<std::vector<ViewerPlan>> planViewers(const ConvertedDocument& text,
                                                   const Authoring& authoring,
                                                   std::string_view fallbackTitle, bool split,
                                                   std::string& problem) {
    const std::vector<std::string>& lines = text.lines;
    std::optional<std::string> title = text.firstLine, author = std::string();
    if (authoring.title && !(title = oneLine(*authoring.title, "--title", problem)))
        return std::nullopt;
    if (authoring.author && !(author = oneLine(*authoring.author, "--author", problem)))
        return std::nullopt;
    *title = titleOf({*title});
    if (title->empty()) *title = fallbackTitle;
    std::optional<std::string> farewell;
    if (authoring.farewell) {
        const FarewellSource coded = parseFarewell(*authoring.farewell);
        if (!coded.problem.empty()) {
            problem = "--farewell: column " + std::to_string(coded.col) + ": " + coded.problem;
            return std::nullopt;
        }
        if (coded.coded.size() > largestFarewell) {
            problem = "--farewell: its colour codes and text take " +
                      std::to_string(coded.coded.size()) + " bytes, and a viewer holds " +
                      std::to_string(largestFarewell);
            return std::nullopt;
        }
        farewell = coded.coded;
    }
    const std::vector<std::vector<std::string>> parts =
        split ? splitLines(lines) : std::vector<std::vector<std::string>>{lines};
    std::vector<ViewerPlan> plans;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string partTitle = parts.size() == 1
                                          ? *title
                                          : *title + " (" + std::to_string(i + 1) + " of " +
                                                std::to_string(parts.size()) + ")";
        const TitlePage made = makeTitlePage(partTitle, *author);
        plans.push_back({parts[i],
                         partTitle,
                         {authoring.menu ? *authoring.menu : encodePicture(made.menu),
                          authoring.closing ? *authoring.closing : encodePicture(made.closing),
                          farewell ? *farewell : made.farewell}});
    }
    return plans;
}

std::vector<uint8_t> stampViewer(ViewerImage base, const ViewerPlan& plan) {
    stampDocument(base.bytes, base.documentRegion, buildBlob(plan.lines));
    // Whatever the sources, both pictures and the farewell are within their limits, and the
    // three together within the region.
    stampPictures(base.bytes, base.pictureRegion, plan.pictures);
    std::string text;
    for (const std::string& line : plan.lines) text.append(utf8Of(line)).append("\n");
    return viewerFile(base, utf8Of(plan.title), text);
}
