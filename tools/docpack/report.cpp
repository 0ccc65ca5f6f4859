/*
 * Turns what a conversion recorded into lines for the author, each beginning with the file's name.
 * The text is only built and returned here, so the caller decides where it is shown. Replacements
 * and problems are told separately, and both share the helpers that write character codes and
 * counts.
 */
#include "tools/docpack/report.h"

#include <algorithm>
#include <cstdio>

#include "data/codepages.h"

namespace {

std::string codeOf(char32_t ch) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
    return code;
}

// The plural is a bare s, so unit must be a word that takes one: 1 gives "1 time", 1200 gives
// "1,200 times".
std::string times(size_t count, std::string_view unit) {
    return withThousands(count) + " " + std::string(unit) + (count == 1 ? "" : "s");
}

}  // namespace

std::string replacementReport(std::string_view file, const ConvertedDocument& document) {
    return replacementLines(file, document.replacements, document.codePage);
}

std::string replacementLines(std::string_view file, const std::vector<Replacement>& replacements,
                             CodePage page) {
    std::string out;
    for (const Replacement& replacement : replacements) {
        out.append(file).append(": ");
        if (replacement.by.empty()) {
            out += "removed " + codeOf(replacement.ch) + ", which shows nothing of its own";
        } else {
            std::string glyph;
            appendUtf8(glyph, replacement.ch);
            const std::string by = utf8Of(page, replacement.by);
            out.append("replaced ").append(codeOf(replacement.ch)).append(" '").append(glyph);
            out.append("' with '").append(by).append("'");
        }
        out += ", " + times(replacement.count, "time") + "\n";
    }
    return out;
}

std::string problemReport(std::string_view file, const ConvertedDocument& document) {
    std::string out;
    const auto show = [&](const DocumentProblem& problem) {
        out.append(file).append(":" + std::to_string(problem.line) + ":" +
                                std::to_string(problem.col) + ": " + problem.message);
        if (problem.count > 1)
            out += " (" + times(problem.count, problem.perLine ? "line" : "time") +
                   ", the first here)";
        out += "\n";
    };
    const size_t first = std::min(document.problems.size(), problemsKept);
    for (size_t i = 0; i < first; ++i) show(document.problems[i]);
    // Every stored problem is also counted in problemCount, so the difference cannot wrap below
    // zero.
    if (document.problemCount > document.problems.size())
        out.append(file).append(
            ": and " + withThousands(document.problemCount - document.problems.size()) + " more\n");
    // The problem that ended the reading is stored even when the first problemsKept are taken, so
    // it comes last, after the count of those left out.
    for (size_t i = first; i < document.problems.size(); ++i) show(document.problems[i]);
    if (document.problemCount > 0)
        for (const std::string& hint : document.hints) out.append(file).append(": " + hint + "\n");
    return out;
}
